"""The library's record, TrackerState, as ctypes structures.

Field for field the layout of orvomath.h: names, element types, array
lengths and reserved areas in record order. The tests compare every
offset and size with the header's field table.
"""

from ctypes import Structure, c_double, c_int8, c_int32, c_uint8, c_uint32, sizeof

# Major version of the library whose record this is (its SONAME,
# liborvomath.so.1); another major may lay the record out differently.
ABI_MAJOR = 1

# Size of the record in bytes, alignment padding included.
RECORD_SIZE = 5080


class GyroAxisBlock(Structure):
    """One gyroscope axis block (see orvomath.h)."""

    _fields_ = [
        ("gyro_rate_hist", c_double * 28),
        ("gyro_sign_ref", c_double),
        ("gyro_incr", c_double),
        ("gyro_accum", c_double * 3),
        ("reserved_0", c_uint8 * 8),
        ("gyro_sign_ref_prev", c_double),
        ("reserved_1", c_uint8 * 8),
        ("gyro_incr_prev", c_double),
        ("gyro_incr_prev2", c_double),
    ]


class TrackerState(Structure):
    """The caller-owned record every export takes by pointer."""

    _fields_ = [
        ("gyro_offset", c_double * 3),
        ("reserved_0", c_uint8 * 16),
        ("acc_offset_z", c_double),
        ("reserved_1", c_uint8 * 24),
        ("gyro_sensitivity", c_double * 3),
        ("reserved_2", c_uint8 * 16),
        ("acc_scale_z", c_double),
        ("reserved_3", c_uint8 * 24),
        ("gyro_deadband", c_double * 3),
        ("mag_inclination_deg", c_double),
        ("rate_tolerance_deg", c_double),
        ("comp_gain", c_double),
        ("reserved_4", c_uint8 * 4),
        ("calc_options", c_uint32),
        ("mode_code", c_int32),
        ("comp_calib_request", c_int8),
        ("reserved_5", c_uint8 * 107),
        ("acc_raw_z", c_double),
        ("reserved_6", c_uint8 * 96),
        ("gyro_axis", GyroAxisBlock * 6),
        ("acc_roll_hist", c_double * 28),
        ("acc_pitch_hist", c_double * 28),
        ("acc_spare_hist", c_double * 28),
        ("acc_roll_alt_hist", c_double * 28),
        ("acc_pitch_alt_hist", c_double * 28),
        ("acc_spare_alt_hist", c_double * 28),
        ("mag_heading_hist", c_double * 28),
        ("mag_heading_alt_hist", c_double * 28),
        ("acc_x_hist", c_double * 10),
        ("acc_y_hist", c_double * 10),
        ("acc_z_hist", c_double * 10),
        ("acc_x_avg", c_double),
        ("acc_y_avg", c_double),
        ("acc_z_avg", c_double),
        ("gyro_roll_rate_avg", c_double),
        ("gyro_pitch_rate_avg", c_double),
        ("gyro_yaw_rate_avg", c_double),
        ("acc_roll_rate", c_double),
        ("acc_pitch_rate", c_double),
        ("mag_heading_rate", c_double),
        ("gyro_roll_rate_alt_avg", c_double),
        ("gyro_pitch_rate_alt_avg", c_double),
        ("gyro_yaw_rate_alt_avg", c_double),
        ("acc_roll_alt_rate", c_double),
        ("acc_pitch_alt_rate", c_double),
        ("mag_heading_alt_rate", c_double),
        ("acc_roll_avg", c_double),
        ("acc_pitch_avg", c_double),
        ("mag_heading_avg", c_double),
        ("acc_roll_alt_avg", c_double),
        ("acc_pitch_alt_avg", c_double),
        ("mag_heading_alt_avg", c_double),
        ("loc_acc_x", c_double),
        ("loc_acc_y", c_double),
        ("loc_acc_z", c_double),
        ("reserved_7", c_uint8 * 48),
        ("acc_roll", c_double),
        ("acc_pitch", c_double),
        ("mag_heading", c_double),
        ("orient_roll", c_double),
        ("orient_pitch", c_double),
        ("orient_yaw", c_double),
        ("gyro_yaw_rate", c_double),
        ("gyro_pitch_rate", c_double),
        ("gyro_roll_rate", c_double),
        ("gyro_yaw_rate_alt", c_double),
        ("gyro_pitch_rate_alt", c_double),
        ("gyro_roll_rate_alt", c_double),
        ("acc_roll_alt", c_double),
        ("acc_pitch_alt", c_double),
        ("mag_heading_alt", c_double),
        ("orient_roll_alt", c_double),
        ("orient_pitch_alt", c_double),
        ("orient_yaw_alt", c_double),
        ("euler_heading_abs", c_double),
        ("mag_heading_offset", c_double),
        ("mag_field_strength", c_double),
        ("mag_z_sign_limit", c_double),
        ("gyro_rate_norm", c_double),
        ("handle_band_hi", c_double * 6),
        ("handle_band_lo", c_double * 6),
        ("handle_offset", c_double * 6),
        ("reserved_8", c_uint8 * 3),
        ("status_bits", c_uint8),
        ("gyro_still_count", c_uint8 * 6),
        ("euler_alt_frame", c_uint8),
        ("reserved_9", c_uint8 * 5),
        ("acc_x", c_double),
        ("acc_y", c_double),
        ("acc_z", c_double),
        ("mag_x", c_double),
        ("mag_y", c_double),
        ("mag_z", c_double),
        ("reserved_10", c_uint8 * 168),
        ("comp_still_count", c_int8),
        ("comp_rest_count", c_int8),
    ]


if sizeof(TrackerState) != RECORD_SIZE:
    raise ImportError("orvomath: TrackerState is %d bytes here, the library's is %d" % (sizeof(TrackerState), RECORD_SIZE))
