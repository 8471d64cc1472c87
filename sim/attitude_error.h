// RMS and maximum of attitude errors per Euler angle and of the total
// rotation angle between true and tracked attitude.
#ifndef RIG_ATTITUDE_ERROR_H
#define RIG_ATTITUDE_ERROR_H

#include <cstddef>

#include "rotation.h"

namespace rig {

struct AxisError {
    double rms = 0.0;  // radians
    double max = 0.0;  // radians, largest absolute error
};

struct AttitudeErrorReport {
    std::size_t samples = 0;
    AxisError yaw, pitch, roll, total;
};

class AttitudeErrorStats {
public:
    // Per-angle differences are wrapped into [-pi, pi].
    void add(const Attitude& truth, const Attitude& tracked);
    AttitudeErrorReport report() const;

private:
    struct Sum {
        double squares = 0.0;
        double max = 0.0;
        void add(double e);
    };
    std::size_t n_ = 0;
    Sum yaw_, pitch_, roll_, total_;
};

}  // namespace rig

#endif
