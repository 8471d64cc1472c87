/*
 * Replays runs of dispatch results against the rule that a connection is lost once dispatches have
 * kept failing for 10000 ms. Each row feeds a fresh DispatchStreak in order and checks the verdict
 * after each step, so a report that comes too early fails as well as one that comes too late.
 */
#include "connection_watch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Dispatch {
    bool failed;
    // Used only for failures; NoteDispatchSucceeded takes no time.
    std::uint32_t tick;  // ms
    bool lost;           // expected result after noting this dispatch
};

struct StreakCase {
    const char* what;
    std::vector<Dispatch> dispatches;
};

// 4096 ms before the 32-bit tick wraps. NEAR_WRAP + 9999 comes out as 5903, yet the unsigned
// difference is still 9999.
const std::uint32_t NEAR_WRAP = 0xFFFFF000u;

// In the row where a success ends the run, the failure at 1000 no longer counts after 9000. The
// new run starts at 9020, so 19019 is 9999 ms into it and 19020 is exactly 10000.
const StreakCase CASES[] = {
    {"one failure", {{false, 500, false}, {true, 1000, false}}},
    {"failing 9999 ms", {{true, 1000, false}, {true, 5000, false}, {true, 10999, false}}},
    {"failing exactly 10000 ms", {{true, 1000, false}, {true, 10999, false}, {true, 11000, true}}},
    {"still lost after that", {{true, 1000, false}, {true, 11000, true}, {true, 11020, true}}},
    {"a success ends the run",
     {{true, 1000, false}, {false, 9000, false}, {true, 9020, false}, {true, 19019, false}, {true, 19020, true}}},
    {"successes between failures",
     {{true, 0, false}, {false, 20, false}, {true, 40, false}, {false, 60, false}, {true, 20000, false}}},
    {"long success, then one failure", {{false, 1000, false}, {false, 900000, false}, {true, 900020, false}}},
    {"run across the tick wrap, 9999 ms", {{true, NEAR_WRAP, false}, {true, NEAR_WRAP + 9999u, false}}},
    {"run across the tick wrap, 10000 ms", {{true, NEAR_WRAP, false}, {true, NEAR_WRAP + 10000u, true}}},
};

TEST(ConnectionWatch, LostOnlyAfterTenSecondsOfFailures) {
    for (const StreakCase& c : CASES) {
        DispatchStreak streak;
        for (size_t i = 0; i < c.dispatches.size(); ++i) {
            const Dispatch& d = c.dispatches[i];
            bool lost = false;
            if (d.failed) {
                lost = NoteDispatchFailed(streak, d.tick);
            } else {
                NoteDispatchSucceeded(streak);
            }
            EXPECT_EQ(lost, d.lost) << c.what << ", dispatch " << i;
        }
    }
}

}  // namespace
