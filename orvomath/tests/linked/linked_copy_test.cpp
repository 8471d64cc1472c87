// A program linked against liborvomath.so that also loads copies of the
// library file: each copy runs its own stages and keeps its own counters,
// so a device on the linked library and one on a copy stay apart.
#include <gtest/gtest.h>

#include "orvomath.h"
#include "two_devices.h"

namespace {

using orvo_test::LibraryCopy;
using orvo_test::run_device_a;
using orvo_test::same_record;

// Each run puts A on a freshly loaded copy, whose counters start at 28.
TEST(LinkedLibrary, ACopyBesideTheLinkedLibraryRunsItsOwnStages) {
    const LibraryCopy first(ORVO_SHARED_LIBRARY_FILE, 1), second(ORVO_SHARED_LIBRARY_FILE, 2),
        third(ORVO_SHARED_LIBRARY_FILE, 3), fourth(ORVO_SHARED_LIBRARY_FILE, 4);
    for (const LibraryCopy* c : {&first, &second, &third, &fourth}) ASSERT_NE(c->run(), nullptr) << dlerror();
    const TrackerState alone = run_device_a(first.run(), nullptr);
    // B on the linked library, then on another copy.
    EXPECT_TRUE(same_record(run_device_a(second.run(), All_Calc_Orvo), alone));
    EXPECT_TRUE(same_record(run_device_a(third.run(), fourth.run()), alone));
    // The linked library's own counters are its own: B's shaking moved them.
    EXPECT_FALSE(same_record(run_device_a(All_Calc_Orvo, nullptr), alone));
}

}  // namespace
