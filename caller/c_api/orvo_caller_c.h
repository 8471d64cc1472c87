/* The caller core behind a plain C interface (liborvocaller.so.1): the
 * settings of its one table by name, one sample at a time or a whole log
 * through the timing onto 125 Hz, re-centring. For callers that cannot
 * take C++ (Python through ctypes, other languages' foreign calls).
 *
 * Every call that can fail returns an OrvoCallerStatus; the message is then
 * in orvo_caller_settings_error() or orvo_caller_error() until the next
 * call on that object. Only the settings and the caller allocate, when
 * created; stepping and replaying allocate nothing. An object is used from
 * one thread at a time; separate objects may run on separate threads (at
 * most one of them with the orvomath filter, see orvo_caller_new). */
#ifndef ORVO_CALLER_C_H
#define ORVO_CALLER_C_H

#include <stddef.h>

#if defined(__GNUC__)
#define ORVO_CALLER_API __attribute__((visibility("default")))
#else
#define ORVO_CALLER_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The SONAME's number: liborvocaller.so.1. */
#define ORVO_CALLER_ABI 1

typedef enum OrvoCallerStatus {
    ORVO_CALLER_OK = 0,
    ORVO_CALLER_UNKNOWN_SETTING = 1, /* no setting of that name */
    ORVO_CALLER_BAD_VALUE = 2,       /* a value the setting does not take */
    ORVO_CALLER_BAD_READING = 3,     /* a reading not finite or beyond its sensor's limit */
    ORVO_CALLER_BAD_TIME = 4,        /* a time that does not rise, or a gap too long */
    ORVO_CALLER_NOT_FINITE = 5,      /* the estimator gave a non-finite orientation */
    ORVO_CALLER_BAD_ARGUMENT = 6,    /* a null pointer, a bad count, rate, gap or sign */
    ORVO_CALLER_NO_MEMORY = 7,
    ORVO_CALLER_SMALL_BUFFER = 8, /* the output holds fewer samples than the log gives */
    ORVO_CALLER_STOPPED = 9,      /* the sink asked to stop */
    ORVO_CALLER_NO_SAMPLE = 10,   /* re-centring before the first sample */
    ORVO_CALLER_BAD_LINE = 11     /* a line of a log's text that is no row, header or blank */
} OrvoCallerStatus;

/* ---- The settings table ---- */

/* One row of the table, for help texts and checks. The strings live as
 * long as the library. */
typedef struct OrvoCallerSettingInfo {
    const char* name;    /* "gain" */
    const char* alias;   /* the record's own name ("comp_gain"), or "" */
    const char* kind;    /* whole, number, per_axis, vector3, matrix9 or choice */
    const char* choices; /* choice: the words, '|' between them; else "" */
    const char* unit;    /* "deg", "s", ... or "" */
    const char* help;    /* one line */
    char expected[96];   /* what it takes: "a number from 0 to 1" */
} OrvoCallerSettingInfo;

ORVO_CALLER_API size_t orvo_caller_setting_count(void);
/* Row `index` of the table; ORVO_CALLER_BAD_ARGUMENT past the end. */
ORVO_CALLER_API int orvo_caller_setting_info(size_t index, OrvoCallerSettingInfo* info);

/* ---- Settings: what a caller is made from ---- */

typedef struct OrvoCallerSettings OrvoCallerSettings;

/* The exact defaults (the rig's simulated sensor); NULL without memory. */
ORVO_CALLER_API OrvoCallerSettings* orvo_caller_settings_new(void);
ORVO_CALLER_API void orvo_caller_settings_free(OrvoCallerSettings* settings);
/* Every setting back to a set of defaults: "exact", or "real" (chosen on
 * real sensors with ground truth). */
ORVO_CALLER_API int orvo_caller_settings_reset(OrvoCallerSettings* settings, const char* defaults);
/* One setting by its name or the record's name ('-' and '_' alike), the
 * value as text: a word for a choice, else numbers with commas between. */
ORVO_CALLER_API int orvo_caller_settings_set(OrvoCallerSettings* settings, const char* name, const char* value);
/* The same from one "name = value" line. */
ORVO_CALLER_API int orvo_caller_settings_set_line(OrvoCallerSettings* settings, const char* line);
/* The same from numbers: count 1 (also for every axis of a per-axis
 * setting), 3 or 9 as the setting takes. */
ORVO_CALLER_API int orvo_caller_settings_set_numbers(OrvoCallerSettings* settings, const char* name,
                                                     const double* values, size_t count);
/* Non-zero: the mode may be any 32-bit value, not only 222, 223, 511, 1023. */
ORVO_CALLER_API int orvo_caller_settings_allow_any_mode(OrvoCallerSettings* settings, int allow);
/* The last failure's message, "" after a success. */
ORVO_CALLER_API const char* orvo_caller_settings_error(const OrvoCallerSettings* settings);

/* ---- The caller ---- */

typedef struct OrvoCaller OrvoCaller;
struct TrackerState;

/* What the caller reads back after a sample. Primary frame: x forward,
 * y right, z down; R = Rz(yaw) Ry(pitch) Rx(roll). */
typedef struct OrvoCallerOrientation {
    double roll_rad, pitch_rad, yaw_rad; /* relative to the centre once re-centred */
    double heading_abs_rad;              /* absolute magnetic heading */
    double loc_acc_g[3];                 /* world-frame linear acceleration */
    double gyro_bias_dps[3];             /* the bias the estimator takes off the gyroscope */
} OrvoCallerOrientation;

/* One sample of a replayed log. */
typedef struct OrvoCallerSample {
    double time_s;
    OrvoCallerOrientation orientation;
} OrvoCallerSample;

/* A caller from the settings (copied; they may be freed after). NULL on a
 * mode the settings do not allow, without memory, or with the orvomath
 * filter while another caller with it lives in this process: the message
 * is then in orvo_caller_settings_error(settings).
 *
 * One orvomath caller per process: the library keeps the averaging windows
 * of its accelerometer and magnetometer stages in two counters per process,
 * not per record, so two such callers (on one thread or several) would
 * change each other's results. Run one process per device, or use the
 * orvoahrs filter, of which any number may live side by side. Once the
 * first is freed a new one may be made; it restarts the counters and gives
 * what it gives alone in a fresh process. */
ORVO_CALLER_API OrvoCaller* orvo_caller_new(OrvoCallerSettings* settings);
ORVO_CALLER_API void orvo_caller_free(OrvoCaller* caller);
ORVO_CALLER_API const char* orvo_caller_error(const OrvoCaller* caller);

/* One sample: gyroscope rates (deg/s, as logged: the estimator takes its
 * own bias off), accelerometer (g; a level device reads 0, 0, -1),
 * magnetometer (any unit); period_scale is the sample's length in units of
 * 1/125 s, above 0 and at most 10,800,000 (a day, a log's longest gap). A
 * refused sample changes nothing. A non-finite orientation
 * (ORVO_CALLER_NOT_FINITE) is never the last sample that
 * orvo_caller_recentre() centres on. */
ORVO_CALLER_API int orvo_caller_step(OrvoCaller* caller, const double gyro_dps[3], const double acc_g[3],
                                     const double mag[3], double period_scale, OrvoCallerOrientation* out);
/* Samples taken so far. */
ORVO_CALLER_API long orvo_caller_samples(const OrvoCaller* caller);

/* A recorded log. Its rows are taken as orvo_replay takes a log's lines:
 * each axis times its sign, then onto the library's 125 samples per second
 * by the caller's timing setting (resample or scale). */
typedef struct OrvoCallerLog {
    size_t rows;
    const double* time_s;   /* rows times, strictly rising; unused (may be NULL) with rate_hz */
    const double* gyro_dps; /* rows x 3: x, y, z of each row */
    const double* acc_g;    /* rows x 3 */
    const double* mag;      /* rows x 3, any unit */
    double rate_hz;         /* 0: the times; else row i is taken at i / rate_hz s, 1 to 10000 */
    double max_gap_s;       /* longest interval between rows, above 0, at most 86400 */
    double gyro_signs[3];   /* each 1 or -1 */
    double acc_signs[3];
    double mag_signs[3];
} OrvoCallerLog;

/* What a replay did. */
typedef struct OrvoCallerReplaySummary {
    size_t rows;         /* rows taken */
    size_t samples;      /* library samples made */
    size_t restarts;     /* gaps over 10 s not filled: the grid started anew */
    size_t acc_replaced; /* samples whose reading the conditioning replaced, since creation */
    size_t mag_replaced;
} OrvoCallerReplaySummary;

/* No rows, the times used, the longest gap 1 s, every sign 1. */
ORVO_CALLER_API void orvo_caller_log_init(OrvoCallerLog* log);
/* The samples the log gives with this caller's timing, and every check of
 * orvo_caller_replay but the estimator's output; nothing is run. */
ORVO_CALLER_API int orvo_caller_log_samples(OrvoCaller* caller, const OrvoCallerLog* log, size_t* samples);
/* Runs the log through the caller (going on from its state: a new caller
 * gives what orvo_replay gives) into out[0..capacity). On a failure the
 * samples before it are in out and summary. summary may be NULL. */
ORVO_CALLER_API int orvo_caller_replay(OrvoCaller* caller, const OrvoCallerLog* log, OrvoCallerSample* out,
                                       size_t capacity, OrvoCallerReplaySummary* summary);
/* The same, each sample to sink; a non-zero return stops the replay
 * (ORVO_CALLER_STOPPED). */
typedef int (*OrvoCallerSink)(const OrvoCallerSample* sample, void* user);
ORVO_CALLER_API int orvo_caller_replay_each(OrvoCaller* caller, const OrvoCallerLog* log, OrvoCallerSink sink,
                                            void* user, OrvoCallerReplaySummary* summary);

/* A sensor log's text (a whole CSV file in memory) read as orvo_replay
 * reads its lines: ten columns (time s, gyroscope x y z deg/s,
 * accelerometer x y z g, magnetometer x y z), an optional first line
 * naming them, blank lines skipped; LF, CR or CR LF ends a line. Row i's
 * ten numbers, in that order, go to out[10 * i] on while capacity rows fit;
 * *rows is the rows read. With out NULL the rows are only counted. A bad
 * line gives ORVO_CALLER_BAD_LINE (UTF-16 text, binary data and text that
 * is not UTF-8 among them), too many rows ORVO_CALLER_SMALL_BUFFER; the
 * message, "line N: ..." for a line, goes to error (error_size bytes; 400
 * hold any). Allocates nothing. */
ORVO_CALLER_API int orvo_caller_read_log_text(const char* text, size_t size, double* out, size_t capacity, size_t* rows,
                                              char* error, size_t error_size);

/* Re-centring: from now on roll, pitch and yaw are relative to the
 * orientation of the last sample (ORVO_CALLER_NO_SAMPLE before one). */
ORVO_CALLER_API int orvo_caller_recentre(OrvoCaller* caller);
ORVO_CALLER_API void orvo_caller_clear_centre(OrvoCaller* caller);

/* The Orvomath record behind the caller (orvomath.h), or NULL with
 * another estimator. */
ORVO_CALLER_API struct TrackerState* orvo_caller_record(OrvoCaller* caller);

#ifdef __cplusplus
}
#endif

#endif
