// The caller core's names in the tools' namespace.
#ifndef TOOLS_CALLER_NAMES_H
#define TOOLS_CALLER_NAMES_H

#include "caller.h"
#include "gyro_increment.h"
#include "rotation.h"

namespace rig {

using orvocall::Caller;
using orvocall::CallerConfig;
using orvocall::increment_from_reading;
using orvocall::Orientation;
using orvocall::reading_for_rate;

}  // namespace rig

#endif
