// Records on separate threads through one library, built with
// ThreadSanitizer: the library's result caches are per thread, and the
// window counters (shared by design) are atomic, so the run is free of
// data races; the counters still tie the records' results together.
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "orvomath.h"
#include "two_devices.h"

int main() {
    constexpr int kThreads = 4;
    constexpr int kCalls = 2000;
    std::vector<TrackerState> records(kThreads, orvo_test::two_device_record());
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &records] {
            TrackerState& s = records[t];
            for (int n = 0; n < kCalls; ++n) {
                if (t % 2 == 0) {
                    orvo_test::device_a_inputs(s, n + 97 * t);
                } else {
                    orvo_test::device_b_inputs(s, n);
                }
                // Every stage, both frames: the alternate frame leads in turns.
                if (n % 500 == 250) s.euler_alt_frame = 1;
                All_Calc_Orvo(&s);
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (const TrackerState& s : records) {
        if (!(std::isfinite(s.orient_roll) && std::isfinite(s.orient_pitch) && std::isfinite(s.orient_yaw))) {
            std::puts("a non-finite orientation");
            return 1;
        }
    }
    std::puts("records on four threads: done");
    return 0;
}
