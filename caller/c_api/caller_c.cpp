// The caller half of the C interface: creation from the settings, one
// sample at a time, re-centring, the record.
#include <cmath>
#include <cstdio>
#include <new>

#include "c_api_objects.h"
#include "caller_settings.h"
#include "gyro_increment.h"
#include "reading_limits.h"

using orvocall_c::fail;
using orvocall_c::ok;

namespace {

// The longest sample a log may give (its longest gap, max_gap_s at most a
// day), in units of 1/125 s.
constexpr double kMaxPeriodScale = orvocall::kMaxGapLimit * orvocall::kLibraryRate;

}  // namespace

namespace orvocall_c {

// Builds the outgoing values from the re-centred orientation but remembers the raw one, so a later
// re-centring starts from the estimator's own attitude and does not stack on the current centre.
OrvoCallerOrientation output_of(OrvoCaller& c, const orvocall::Orientation& raw) {
    const orvocall::Orientation o = c.centre.apply(raw);
    const orvocall::Vec3 bias = c.caller.gyro_bias_dps();
    OrvoCallerOrientation out;
    out.roll_rad = o.roll;
    out.pitch_rad = o.pitch;
    out.yaw_rad = o.yaw;
    out.heading_abs_rad = o.heading_abs;
    out.loc_acc_g[0] = o.loc_acc.x;
    out.loc_acc_g[1] = o.loc_acc.y;
    out.loc_acc_g[2] = o.loc_acc.z;
    out.gyro_bias_dps[0] = bias.x;
    out.gyro_bias_dps[1] = bias.y;
    out.gyro_bias_dps[2] = bias.z;
    // A refused (non-finite) attitude never becomes the one to re-centre on.
    if (is_finite(out)) {
        c.last = raw;
        c.has_sample = true;
    }
    return out;
}

// Reads the struct as an array of doubles starting at roll_rad. That holds only while roll_rad is
// the first member and every member is a double; a member added later must also be filled in
// output_of, or this reads an unset value.
bool is_finite(const OrvoCallerOrientation& o) {
    const double* v = &o.roll_rad;
    for (std::size_t i = 0; i < sizeof o / sizeof(double); ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// Reports the first offending value, in the order time, gyroscope, accelerometer, magnetometer.
// With row "row 7" the text begins "gyro row 7, x is"; with an empty row it begins "gyro x is".
int reading_error(char (&error)[kErrorSize], const orvocall::Reading& r, const char* row) {
    struct Sensor {
        const char* name;
        const orvocall::Vec3* v;
        double limit;
    };
    const Sensor sensors[] = {{"gyro", &r.gyro_dps, orvocall::kMaxGyroDps},
                              {"acc", &r.acc_g, orvocall::kMaxAccG},
                              {"mag", &r.mag, orvocall::kMaxMagUnits}};
    const char* sep = row[0] != '\0' ? ", " : "";
    if (!std::isfinite(r.time))
        return fail(error, ORVO_CALLER_BAD_READING, "time %s is %g: every time must be finite", row, r.time);
    for (const Sensor& s : sensors) {
        const double axes[3] = {s.v->x, s.v->y, s.v->z};
        for (int i = 0; i < 3; ++i) {
            // Checked before the limit, so a NaN or infinity is reported as non-finite and not as
            // beyond a range.
            if (!std::isfinite(axes[i]))
                return fail(error, ORVO_CALLER_BAD_READING, "%s %s%s%c is %g: every reading must be finite", s.name,
                            row, sep, "xyz"[i], axes[i]);
            if (!(std::fabs(axes[i]) <= s.limit))
                return fail(error, ORVO_CALLER_BAD_READING, "%s %s%s%c is %g, beyond +-%g", s.name, row, sep, "xyz"[i],
                            axes[i], s.limit);
        }
    }
    // Reached when the checks above find nothing to name, so a refused reading still ends in an
    // error status.
    return fail(error, ORVO_CALLER_BAD_READING, "%s: a reading beyond its limits", row);
}

}  // namespace orvocall_c

extern "C" {

// Returns null on failure and leaves the reason in the settings' error text, as there is no caller
// yet to hold it. A null settings pointer gives null with no message.
OrvoCaller* orvo_caller_new(OrvoCallerSettings* s) {
    if (s == nullptr) return nullptr;
    if (!s->any_mode) {
        // The table's own check of the mode, on a copy.
        orvocall::CallerConfig scratch = s->config;
        const double mode = s->config.mode_code;
        const orvocall::SettingRow* entry = orvocall::find_caller_setting("mode");
        // The setter writes into scratch, so the check leaves the user's settings unchanged.
        if (orvocall::set_caller_setting(*entry, &mode, 1, scratch) != orvocall::SettingError::none) {
            char expected[96];
            orvocall::describe_setting(*entry, expected, sizeof expected);
            fail(s->error, ORVO_CALLER_BAD_VALUE, "mode: expected %s, got %d (allow any mode for another 32-bit value)",
                 expected, static_cast<int>(s->config.mode_code));
            return nullptr;
        }
    }
    // C code cannot catch C++ exceptions, so standard ones are turned into a message and a null
    // result here. bad_alloc comes first because it also derives from std::exception.
    try {
        OrvoCaller* c = new OrvoCaller(s->config);
        ok(s->error);
        return c;
    } catch (const std::bad_alloc&) {
        fail(s->error, ORVO_CALLER_NO_MEMORY, "out of memory");
    } catch (const std::exception& e) {
        fail(s->error, ORVO_CALLER_BAD_VALUE, "%s", e.what());
    }
    return nullptr;
}

void orvo_caller_free(OrvoCaller* caller) { delete caller; }

// The text lives inside the caller: it is overwritten by later calls that set or clear the
// message, and is gone after orvo_caller_free.
const char* orvo_caller_error(const OrvoCaller* c) { return c != nullptr ? c->error : "no caller"; }

// All arguments are checked before the estimator runs, so a refused call does not advance it. out
// may be null when only the status matters.
int orvo_caller_step(OrvoCaller* c, const double gyro_dps[3], const double acc_g[3], const double mag[3],
                     double period_scale, OrvoCallerOrientation* out) {
    if (c == nullptr) return ORVO_CALLER_BAD_ARGUMENT;
    if (gyro_dps == nullptr || acc_g == nullptr || mag == nullptr)
        return fail(c->error, ORVO_CALLER_BAD_ARGUMENT, "no gyroscope, accelerometer or magnetometer reading");
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
    // unit is 1/125 s: a 10 ms sample is 1.25.
    if (!(period_scale > 0.0 && period_scale <= kMaxPeriodScale))
        return fail(c->error, ORVO_CALLER_BAD_ARGUMENT, "period_scale: expected a number above 0, at most %g, got %g",
                    kMaxPeriodScale, period_scale);
    // A single sample has no time of its own here; 0.0 is finite and so passes the time check.
    const orvocall::Reading r{0.0,
                              {gyro_dps[0], gyro_dps[1], gyro_dps[2]},
                              {acc_g[0], acc_g[1], acc_g[2]},
                              {mag[0], mag[1], mag[2]}};
    if (!orvocall::within_limits(r)) return orvocall_c::reading_error(c->error, r, "");
    const OrvoCallerOrientation o =
        orvocall_c::output_of(*c, c->caller.step_rates(r.gyro_dps, r.acc_g, r.mag, period_scale));
    // Copied before the finiteness check, so the values reach the user even when the status is
    // ORVO_CALLER_NOT_FINITE. By then the sample has been through the estimator.
    if (out != nullptr) *out = o;
    if (!orvocall_c::is_finite(o))
        return fail(c->error, ORVO_CALLER_NOT_FINITE, "the estimator gave a non-finite orientation");
    return ok(c->error);
}

long orvo_caller_samples(const OrvoCaller* c) { return c != nullptr ? c->caller.samples() : 0; }

// Centres on the last sample whose output was finite, and is refused until there has been one.
// Only later outputs change; the estimator is not touched.
int orvo_caller_recentre(OrvoCaller* c) {
    if (c == nullptr) return ORVO_CALLER_BAD_ARGUMENT;
    if (!c->has_sample) return fail(c->error, ORVO_CALLER_NO_SAMPLE, "no sample to centre on yet");
    c->centre.set_centre(c->last);
    return ok(c->error);
}

// Keeps last and has_sample, so re-centring works again at once without a new sample.
void orvo_caller_clear_centre(OrvoCaller* c) {
    if (c != nullptr) c->centre.clear();
}

struct TrackerState* orvo_caller_record(OrvoCaller* c) {
    return c != nullptr ? c->caller.orvo_state() : nullptr;
}

}  // extern "C"
