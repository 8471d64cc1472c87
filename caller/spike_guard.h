// Holds off a jump of Orvomath's attitude that the gyroscope cannot explain.
//
// The library pulls its primary roll toward the gravity roll by the raw
// difference of the two angles, so where they lie on either side of +-180
// degrees the pull runs the long way round: the roll sweeps a whole turn in a
// few dozen samples. Each sample the guard carries the last output on with
// the gyroscope's increments; where the library's attitude is further from
// that than the gyroscope's own turn and the largest pull the shorter way
// toward a reference allow, the carried attitude is the output and is written
// back into the record's two frames (the record then goes on from it).
// Constant time; allocates nothing.
#ifndef ORVO_CALLER_SPIKE_GUARD_H
#define ORVO_CALLER_SPIKE_GUARD_H

#include <cstddef>

#include "caller_types.h"
#include "euler_matrix.h"
#include "orvomath.h"

namespace orvocall {

// Samples after the start-up alignment before the guard checks: the
// library's 28-sample histories and the means over them settle meanwhile,
// and its attitude moves from the first readings to their means.
constexpr long kSpikeGuardSettle = 56;

class SpikeGuard {
public:
    // After a call of the library, with o read from the record. check false
    // (the start-up) only takes o as the last output. Returns true where o
    // and the record were replaced by the carried attitude.
    bool apply(TrackerState& s, Orientation& o, bool check);
    // Samples replaced.
    std::size_t spikes() const { return spikes_; }

private:
    bool have_last_ = false;
    orvo_euler::Mat3 last_{};
    std::size_t spikes_ = 0;
};

}  // namespace orvocall

#endif
