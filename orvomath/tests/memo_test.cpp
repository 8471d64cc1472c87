// The result caches give exactly the math library's results, whatever the
// order in which the sites sharing an entry ask for them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "memo.h"
#include "test_support.h"

namespace {

using orvo_test::same_bits;

// One site's request of an angle shared with others, and what it must get.
enum class Ask { sin_cos, cos_tan };

void expect_library_results(orvo::AngleTrigMemo& m, Ask ask, double x) {
    SCOPED_TRACE(testing::Message() << (ask == Ask::sin_cos ? "sin and cos of " : "cos and tan of ") << x);
    if (ask == Ask::sin_cos) {
        const orvo::SinCos r = orvo::memo_sin_cos(m, x);
        EXPECT_TRUE(same_bits(r.sin, std::sin(x)));
        EXPECT_TRUE(same_bits(r.cos, std::cos(x)));
    } else {
        double c, t;
        orvo::memo_cos_tan(m, x, c, t);
        EXPECT_TRUE(same_bits(c, std::cos(x)));
        EXPECT_TRUE(same_bits(t, std::tan(x)));
    }
}

TEST(AngleTrigMemo, SharedEntryGivesTheLibraryResultsInAnyOrder) {
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    // Each row is one sequence of requests on a fresh entry.
    const struct {
        Ask ask;
        double x;
    } sequences[][5] = {
        {{Ask::cos_tan, 0.3}, {Ask::sin_cos, 0.3}, {Ask::cos_tan, 0.3}, {Ask::sin_cos, 0.4}, {Ask::cos_tan, 0.4}},
        {{Ask::sin_cos, 0.3}, {Ask::cos_tan, 0.3}, {Ask::cos_tan, -0.3}, {Ask::sin_cos, -0.3}, {Ask::sin_cos, 0.3}},
        {{Ask::cos_tan, 0.0}, {Ask::sin_cos, -0.0}, {Ask::cos_tan, -0.0}, {Ask::sin_cos, 0.0}, {Ask::cos_tan, 0.0}},
        {{Ask::sin_cos, kNaN}, {Ask::cos_tan, kNaN}, {Ask::sin_cos, 1e300}, {Ask::cos_tan, 1e300}, {Ask::sin_cos, 2}},
    };
    for (const bool off : {false, true}) {
        orvo::turn_memos_off(off);
        for (const auto& sequence : sequences) {
            orvo::AngleTrigMemo m;
            for (const auto& request : sequence) expect_library_results(m, request.ask, request.x);
        }
    }
    orvo::turn_memos_off(false);
}

}  // namespace
