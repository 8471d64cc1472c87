/*
 * Orvomath: orientation math for a gyroscope + accelerometer + magnetometer
 * head tracker.
 *
 * The caller owns one TrackerState per device, writes each sample's inputs
 * into it and calls All_Calc_Orvo once per sample (125 samples per second).
 * The record layout is a binary interface: field order, widths and reserved
 * areas are fixed and checked at compile time below.
 */
#ifndef ORVOMATH_H
#define ORVOMATH_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define ORVO_CALL __cdecl
#else
#define ORVO_CALL
#endif

#if defined(_WIN32)
#define ORVO_API /* exported through orvomath.def */
#elif defined(__GNUC__)
#define ORVO_API __attribute__((visibility("default")))
#else
#define ORVO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Mode codes (TrackerState.mode_code). */
#define ORVO_MODE_222 222
#define ORVO_MODE_223 223
#define ORVO_MODE_511 511
#define ORVO_MODE_1023 1023

/* Option bits (TrackerState.calc_options). */
#define ORVO_OPT_MAG 1u        /* magnetic heading in use */
#define ORVO_OPT_ACC 2u        /* gravity tilt in use */
#define ORVO_OPT_GYRO 4u       /* gyroscope integration in use */
#define ORVO_OPT_HANDLE 8u     /* with ORVO_OPT_GYRO: run Handle_Calc */

/* Correction bits (TrackerState.status_bits). */
#define ORVO_BIT_YAW 1u
#define ORVO_BIT_PITCH 2u
#define ORVO_BIT_ROLL 4u

/* One gyroscope axis block: 38 doubles. */
typedef struct GyroAxisBlock {
    double gyro_rate_hist[28];
    double gyro_sign_ref;
    double gyro_incr;
    double gyro_accum[3];
    uint8_t reserved_0[8];
    double gyro_sign_ref_prev;
    uint8_t reserved_1[8];
    double gyro_incr_prev;
    double gyro_incr_prev2;
} GyroAxisBlock;

/* Carries state from one sample to the next (histories, learned field, stillness bands), so a
   device's record must be kept between calls. The stages dereference the pointer at once; it must
   not be null. */
typedef struct TrackerState {
    double gyro_offset[3];
    uint8_t reserved_0[16];
    double acc_offset_z;
    uint8_t reserved_1[24];
    double gyro_sensitivity[3];
    uint8_t reserved_2[16];
    double acc_scale_z;
    uint8_t reserved_3[24];
    double gyro_deadband[3];
    double mag_inclination_deg;
    /* Degrees per sample, not per second: Mag_Calc converts it to radians and compares it with a
       difference of per-sample rates. At 125 samples per second, 0.1 here means 12.5 degrees per
       second. */
    double rate_tolerance_deg;
    double comp_gain;
    uint8_t reserved_4[4];
    uint32_t calc_options;
    int32_t mode_code;
    int8_t comp_calib_request;
    uint8_t reserved_5[107];
    double acc_raw_z;
    uint8_t reserved_6[96];
    GyroAxisBlock gyro_axis[6];
    double acc_roll_hist[28];
    double acc_pitch_hist[28];
    double acc_spare_hist[28];
    double acc_roll_alt_hist[28];
    double acc_pitch_alt_hist[28];
    double acc_spare_alt_hist[28];
    /* Elements may lie beyond +-pi, because each push moves older headings by 2 pi to stay near
       the newest. With -3.1 stored and 3.1 arriving, the old one becomes about 3.183, so their
       mean lies near pi and not at 0. */
    double mag_heading_hist[28];
    double mag_heading_alt_hist[28];
    double acc_x_hist[10];
    double acc_y_hist[10];
    double acc_z_hist[10];
    double acc_x_avg;
    double acc_y_avg;
    double acc_z_avg;
    double gyro_roll_rate_avg;
    double gyro_pitch_rate_avg;
    double gyro_yaw_rate_avg;
    double acc_roll_rate;
    double acc_pitch_rate;
    /* Radians per sample: the newest 14 headings minus the 14 before them, over 196. A steady turn
       of 0.01 per sample gives 14 pairs differing by 0.14, a sum of 1.96, and so 0.01. */
    double mag_heading_rate;
    double gyro_roll_rate_alt_avg;
    double gyro_pitch_rate_alt_avg;
    double gyro_yaw_rate_alt_avg;
    double acc_roll_alt_rate;
    double acc_pitch_alt_rate;
    double mag_heading_alt_rate;
    double acc_roll_avg;
    double acc_pitch_avg;
    double mag_heading_avg;
    double acc_roll_alt_avg;
    double acc_pitch_alt_avg;
    double mag_heading_alt_avg;
    double loc_acc_x;
    double loc_acc_y;
    /* Written only by the full rotation of the two-frame modes; the arcsine modes leave the old
       value. Level and at rest, acc_z = -1 gives 0. */
    double loc_acc_z;
    uint8_t reserved_7[48];
    double acc_roll;
    double acc_pitch;
    double mag_heading;
    double orient_roll;
    double orient_pitch;
    double orient_yaw;
    double gyro_yaw_rate;
    double gyro_pitch_rate;
    double gyro_roll_rate;
    double gyro_yaw_rate_alt;
    double gyro_pitch_rate_alt;
    double gyro_roll_rate_alt;
    double acc_roll_alt;
    double acc_pitch_alt;
    double mag_heading_alt;
    double orient_roll_alt;
    double orient_pitch_alt;
    double orient_yaw_alt;
    double euler_heading_abs;
    /* Mag_Calc subtracts this from the measured heading and Mz_Calc adds it back to orient_yaw, so
       its sign convention must change in both or neither. */
    double mag_heading_offset;
    /* Mz_Calc moves this 2 percent of the way to each new estimate while pitch and roll are under
       3 degrees, then derives mag_z by Pythagoras: strength 50 and horizontal 30 give a magnitude
       of 40. */
    double mag_field_strength;
    /* Radians, compared with an arcsine: strictly above the limit mag_z is taken positive, at or
       below it negative. */
    double mag_z_sign_limit;
    double gyro_rate_norm;
    /* Entries 0 to 2 are primary roll, pitch and yaw, 3 to 5 the alternate ones. On roll and yaw
       the upper edge can be below the lower: capture at 3.14 gives hi near -3.126 and lo near
       3.123, a band across pi. */
    double handle_band_hi[6];
    double handle_band_lo[6];
    /* Angle minus measurement at capture: 0.50 and 0.45 give 0.05. A measurement of 0.46 then
       yields 0.51, inside the band, and the angle holds; 0.48 yields 0.53 and drags the angle to
       about 0.5125. */
    double handle_offset[6];
    uint8_t reserved_8[3];
    uint8_t status_bits;
    /* Handle_Calc ignores an axis below 12, captures at exactly 12 and follows above it, so a
       count that stays at 12 captures anew on each call. */
    uint8_t gyro_still_count[6];
    uint8_t euler_alt_frame;
    uint8_t reserved_9[5];
    double acc_x;
    double acc_y;
    double acc_z;
    double mag_x;
    double mag_y;
    /* In the arcsine modes Mz_Calc overwrites this before Mag_Calc reads it, so a caller's value
       counts only in the other modes. */
    double mag_z;
    uint8_t reserved_10[168];
    int8_t comp_still_count;
    int8_t comp_rest_count;
} TrackerState;

/* Runs the whole pipeline for one sample; returns its argument. */
ORVO_API TrackerState* ORVO_CALL All_Calc_Orvo(TrackerState* state);
ORVO_API void ORVO_CALL Gyro_Calc(TrackerState* state);
ORVO_API void ORVO_CALL Acc_Calc(TrackerState* state);
/* Uses the averaged tilt and, in the arcsine modes, the averaged gyro yaw rate, so both must
   already be up to date for this sample. */
ORVO_API void ORVO_CALL Mag_Calc(TrackerState* state);
/* Mag_Calc calls this itself in the arcsine modes; a further call on the same level sample takes a
   second learning step. */
ORVO_API void ORVO_CALL Mz_Calc(TrackerState* state);
ORVO_API void ORVO_CALL Comp_Calc(TrackerState* state);
ORVO_API void ORVO_CALL Handle_Calc(TrackerState* state);
ORVO_API void ORVO_CALL Euler_Conv(TrackerState* state);
/* Returns its argument. */
ORVO_API TrackerState* ORVO_CALL Locate_Calc(TrackerState* state);

#ifdef __cplusplus
}
#endif

/* Layout checks: the offsets are the binary interface. */
#ifdef __cplusplus
#define ORVO_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define ORVO_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif
/* The stringized field name joins the literal before it, so a failed check names the field that
   moved. */
#define ORVO_CHECK_BLOCK(field, off) \
    ORVO_STATIC_ASSERT(offsetof(GyroAxisBlock, field) == (off), "GyroAxisBlock." #field)
#define ORVO_CHECK(field, off) \
    ORVO_STATIC_ASSERT(offsetof(TrackerState, field) == (off), "TrackerState." #field)

ORVO_CHECK_BLOCK(gyro_rate_hist, 0);
ORVO_CHECK_BLOCK(gyro_sign_ref, 224);
ORVO_CHECK_BLOCK(gyro_incr, 232);
ORVO_CHECK_BLOCK(gyro_accum, 240);
ORVO_CHECK_BLOCK(reserved_0, 264);
ORVO_CHECK_BLOCK(gyro_sign_ref_prev, 272);
ORVO_CHECK_BLOCK(reserved_1, 280);
ORVO_CHECK_BLOCK(gyro_incr_prev, 288);
ORVO_CHECK_BLOCK(gyro_incr_prev2, 296);
ORVO_STATIC_ASSERT(sizeof(GyroAxisBlock) == 304, "GyroAxisBlock size");

ORVO_CHECK(gyro_offset, 0);
ORVO_CHECK(reserved_0, 24);
ORVO_CHECK(acc_offset_z, 40);
ORVO_CHECK(reserved_1, 48);
ORVO_CHECK(gyro_sensitivity, 72);
ORVO_CHECK(reserved_2, 96);
ORVO_CHECK(acc_scale_z, 112);
ORVO_CHECK(reserved_3, 120);
ORVO_CHECK(gyro_deadband, 144);
ORVO_CHECK(mag_inclination_deg, 168);
ORVO_CHECK(rate_tolerance_deg, 176);
ORVO_CHECK(comp_gain, 184);
ORVO_CHECK(reserved_4, 192);
ORVO_CHECK(calc_options, 196);
ORVO_CHECK(mode_code, 200);
ORVO_CHECK(comp_calib_request, 204);
ORVO_CHECK(reserved_5, 205);
ORVO_CHECK(acc_raw_z, 312);
ORVO_CHECK(reserved_6, 320);
ORVO_CHECK(gyro_axis, 416);
/* 416 + 6 * 304 = 2240: a change in the axis block's size would move everything from here on. */
ORVO_CHECK(acc_roll_hist, 2240);
ORVO_CHECK(acc_pitch_hist, 2464);
ORVO_CHECK(acc_spare_hist, 2688);
ORVO_CHECK(acc_roll_alt_hist, 2912);
ORVO_CHECK(acc_pitch_alt_hist, 3136);
ORVO_CHECK(acc_spare_alt_hist, 3360);
ORVO_CHECK(mag_heading_hist, 3584);
ORVO_CHECK(mag_heading_alt_hist, 3808);
ORVO_CHECK(acc_x_hist, 4032);
ORVO_CHECK(acc_y_hist, 4112);
ORVO_CHECK(acc_z_hist, 4192);
ORVO_CHECK(acc_x_avg, 4272);
ORVO_CHECK(acc_y_avg, 4280);
ORVO_CHECK(acc_z_avg, 4288);
ORVO_CHECK(gyro_roll_rate_avg, 4296);
ORVO_CHECK(gyro_pitch_rate_avg, 4304);
ORVO_CHECK(gyro_yaw_rate_avg, 4312);
ORVO_CHECK(acc_roll_rate, 4320);
ORVO_CHECK(acc_pitch_rate, 4328);
ORVO_CHECK(mag_heading_rate, 4336);
ORVO_CHECK(gyro_roll_rate_alt_avg, 4344);
ORVO_CHECK(gyro_pitch_rate_alt_avg, 4352);
ORVO_CHECK(gyro_yaw_rate_alt_avg, 4360);
ORVO_CHECK(acc_roll_alt_rate, 4368);
ORVO_CHECK(acc_pitch_alt_rate, 4376);
ORVO_CHECK(mag_heading_alt_rate, 4384);
ORVO_CHECK(acc_roll_avg, 4392);
ORVO_CHECK(acc_pitch_avg, 4400);
ORVO_CHECK(mag_heading_avg, 4408);
ORVO_CHECK(acc_roll_alt_avg, 4416);
ORVO_CHECK(acc_pitch_alt_avg, 4424);
ORVO_CHECK(mag_heading_alt_avg, 4432);
ORVO_CHECK(loc_acc_x, 4440);
ORVO_CHECK(loc_acc_y, 4448);
ORVO_CHECK(loc_acc_z, 4456);
ORVO_CHECK(reserved_7, 4464);
ORVO_CHECK(acc_roll, 4512);
ORVO_CHECK(acc_pitch, 4520);
ORVO_CHECK(mag_heading, 4528);
ORVO_CHECK(orient_roll, 4536);
ORVO_CHECK(orient_pitch, 4544);
ORVO_CHECK(orient_yaw, 4552);
ORVO_CHECK(gyro_yaw_rate, 4560);
ORVO_CHECK(gyro_pitch_rate, 4568);
ORVO_CHECK(gyro_roll_rate, 4576);
ORVO_CHECK(gyro_yaw_rate_alt, 4584);
ORVO_CHECK(gyro_pitch_rate_alt, 4592);
ORVO_CHECK(gyro_roll_rate_alt, 4600);
ORVO_CHECK(acc_roll_alt, 4608);
ORVO_CHECK(acc_pitch_alt, 4616);
ORVO_CHECK(mag_heading_alt, 4624);
ORVO_CHECK(orient_roll_alt, 4632);
ORVO_CHECK(orient_pitch_alt, 4640);
ORVO_CHECK(orient_yaw_alt, 4648);
ORVO_CHECK(euler_heading_abs, 4656);
ORVO_CHECK(mag_heading_offset, 4664);
ORVO_CHECK(mag_field_strength, 4672);
ORVO_CHECK(mag_z_sign_limit, 4680);
ORVO_CHECK(gyro_rate_norm, 4688);
ORVO_CHECK(handle_band_hi, 4696);
ORVO_CHECK(handle_band_lo, 4744);
ORVO_CHECK(handle_offset, 4792);
ORVO_CHECK(reserved_8, 4840);
ORVO_CHECK(status_bits, 4843);
ORVO_CHECK(gyro_still_count, 4844);
ORVO_CHECK(euler_alt_frame, 4850);
ORVO_CHECK(reserved_9, 4851);
/* The 5 reserved bytes end at 4856, a multiple of 8, so these doubles need no hidden padding. */
ORVO_CHECK(acc_x, 4856);
ORVO_CHECK(acc_y, 4864);
ORVO_CHECK(acc_z, 4872);
ORVO_CHECK(mag_x, 4880);
ORVO_CHECK(mag_y, 4888);
ORVO_CHECK(mag_z, 4896);
ORVO_CHECK(reserved_10, 4904);
ORVO_CHECK(comp_still_count, 5072);
ORVO_CHECK(comp_rest_count, 5073);
/* The record ends after comp_rest_count (5074 bytes); natural alignment pads it to 5080. */
ORVO_STATIC_ASSERT(sizeof(TrackerState) == 5080, "TrackerState size");

#undef ORVO_CHECK
#undef ORVO_CHECK_BLOCK

#endif /* ORVOMATH_H */
