// Repeatable pseudo-random numbers for the simulated sensors.
#ifndef RIG_NOISE_H
#define RIG_NOISE_H

#include <cstdint>

namespace rig {

// splitmix64: the same sequence for the same seed on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next_u64();
    // Uniform in [0, 1), 53 random bits.
    double uniform();
    // Zero mean, unit variance: sum of twelve uniforms minus 6 (plain
    // arithmetic, so it does not depend on the math library).
    double normal();

private:
    std::uint64_t state_;
};

// An independent stream for one noise source of a run.
std::uint64_t stream_seed(std::uint64_t run_seed, std::uint64_t source);

}  // namespace rig

#endif
