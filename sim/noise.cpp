/*
 * Steps a 64-bit state and mixes it into repeatable numbers, from which uniform and normal draws
 * and separate stream seeds are built.
 */
#include "noise.h"

namespace rig {

std::uint64_t Random::next_u64() {
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Random::uniform() { return static_cast<double>(next_u64() >> 11) * (1.0 / 9007199254740992.0); }

// Each call uses up twelve uniforms, and the result cannot leave [-6, 6).
double Random::normal() {
    double sum = 0.0;
    for (int i = 0; i < 12; ++i) sum += uniform();
    return sum - 6.0;
}

std::uint64_t stream_seed(std::uint64_t run_seed, std::uint64_t source) {
    Random mix(run_seed ^ (source * 0xD1B54A32D192ED03ull));
    return mix.next_u64();
}

}  // namespace rig
