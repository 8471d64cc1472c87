// When the headset is due for a keep-alive.
#ifndef NODAIR_KEEP_ALIVE_H
#define NODAIR_KEEP_ALIVE_H

#include <cstdint>

// period is in seconds, negative while unknown; ticks are milliseconds of a
// 32-bit counter that wraps. Due when the period is unknown or more than
// half of it has passed since lastTick.
inline bool KeepAliveDue(std::uint32_t now, std::uint32_t lastTick, std::int32_t period) {
    const std::int64_t threshold = static_cast<std::int64_t>(period) * 500;  // cannot overflow
    if (threshold < 0) {
        return true;
    }
    const std::uint32_t elapsed = now - lastTick;  // wraps with the counter
    return static_cast<std::int64_t>(elapsed) > threshold;
}

#endif
