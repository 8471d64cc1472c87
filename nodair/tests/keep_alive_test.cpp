/*
 * Pins down when KeepAliveDue calls for another keep-alive, from two ticks in milliseconds and a
 * period in seconds. By these rows a negative period is due at once; otherwise the elapsed time
 * must exceed half the period, and equality is not enough.
 */
#include "keep_alive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

struct KeepAliveCase {
    const char* what;
    std::uint32_t now;
    std::uint32_t last;
    std::int32_t period;
    bool due;
};

// 256 ms before the tick wraps, so NEAR_WRAP + 15000 comes out as 14744 and only unsigned
// subtraction gives back 15000.
const std::uint32_t NEAR_WRAP = 0xFFFFFF00u;

// The threshold in milliseconds is the period times 500. 4294967 gives 2147483500, which fits a
// signed 32-bit value; 4294968 gives 2147484000, which does not. The largest period gives about
// 1.07e12, more than a 32-bit tick difference can reach.
const KeepAliveCase CASES[] = {
    {"unknown period: every cycle", 0, 0, -1, true},
    {"unknown period, just sent", 5000, 5000, -1, true},
    {"most negative period", 1, 1, std::numeric_limits<std::int32_t>::min(), true},
    {"30 s period, nothing elapsed", 50000, 50000, 30, false},
    {"30 s period, 14999 ms", 64999, 50000, 30, false},
    {"30 s period, exactly 15000 ms does not trigger", 65000, 50000, 30, false},
    {"30 s period, 15001 ms", 65001, 50000, 30, true},
    {"tick wrapped, exactly 15000 ms", NEAR_WRAP + 15000u, NEAR_WRAP, 30, false},
    {"tick wrapped, 15001 ms", NEAR_WRAP + 15001u, NEAR_WRAP, 30, true},
    {"first keep-alive from tick 0 on a machine up long enough", 1000000, 0, 30, true},
    {"machine up for less than the threshold", 10000, 0, 30, false},
    {"zero period, same tick", 7, 7, 0, false},
    {"zero period, one ms later", 8, 7, 0, true},
    {"threshold just fitting 32 bits", 2147483500u + 1u, 0, 4294967, true},
    {"threshold past 2^31, below it", 2147483647u, 0, 4294968, false},
    {"threshold past 2^31, above it", 2147484001u, 0, 4294968, true},
    {"threshold past 2^32 is never reached", 0xFFFFFFFFu, 0, std::numeric_limits<std::int32_t>::max(), false},
};

TEST(KeepAliveDue, Table) {
    for (const KeepAliveCase& c : CASES) {
        EXPECT_EQ(KeepAliveDue(c.now, c.last, c.period), c.due) << c.what;
    }
}

}  // namespace
