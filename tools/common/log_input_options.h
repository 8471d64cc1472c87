// The options that orvo_replay and orvo_stream share: the log's sample
// rate, the gap limit, axis signs and the driver options.
#ifndef RIG_LOG_INPUT_OPTIONS_H
#define RIG_LOG_INPUT_OPTIONS_H

#include <string>

#include "cli_options.h"
#include "replay.h"

namespace rig {

class LogInputOptions {
public:
    // The caller settings start from `start` (see starting_defaults).
    explicit LogInputOptions(const CallerConfig& start = CallerConfig{}) : caller_(start) {}
    // Consumes one of the options; false if it is none of them.
    bool take(const std::string& option, ArgList& args);
    // After the last option: applies --signs to the sensors not set one by
    // one and checks the driver options. Throws UsageError.
    void finish();

    ReplayOptions options;

private:
    CallerOptions caller_;
    Vec3 all_{1, 1, 1};
    bool gyro_set_ = false, acc_set_ = false, mag_set_ = false;
};

// Help text for those options (without the driver options).
extern const char* const kLogInputOptionsHelp;

}  // namespace rig

#endif
