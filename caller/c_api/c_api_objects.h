// What the C interface's handles hold, and how a call leaves its message.
#ifndef ORVO_CALLER_C_API_OBJECTS_H
#define ORVO_CALLER_C_API_OBJECTS_H

#include <cstdarg>

#include "caller.h"
#include "caller_config.h"
#include "log_timing.h"
#include "orvo_caller_c.h"
#include "recentre.h"

// Room for any message, a setting's value quoted in it included.
constexpr int kErrorSize = 512;

struct OrvoCallerSettings {
    orvocall::CallerConfig config;
    bool any_mode = false;
    char error[kErrorSize] = "";
};

struct OrvoCaller {
    explicit OrvoCaller(const orvocall::CallerConfig& config) : caller(config) {}
    orvocall::Caller caller;
    orvocall::Recentre centre;
    bool has_sample = false;
    orvocall::Orientation last;  // before re-centring
    char error[kErrorSize] = "";
};

namespace orvocall_c {

// Writes the message (printf-style) and returns status.
#if defined(__GNUC__)
__attribute__((format(printf, 3, 4)))
#endif
int fail(char (&error)[kErrorSize], int status, const char* format, ...);

inline int ok(char (&error)[kErrorSize]) {
    error[0] = '\0';
    return ORVO_CALLER_OK;
}

// The orientation as the interface gives it: re-centred, with the bias.
OrvoCallerOrientation output_of(OrvoCaller& c, const orvocall::Orientation& o);
bool is_finite(const OrvoCallerOrientation& o);

// The message for a reading that orvocall::within_limits refuses; row is
// "" or "row N".
int reading_error(char (&error)[kErrorSize], const orvocall::Reading& r, const char* row);

}  // namespace orvocall_c

#endif
