// Euler_Conv: the two Euler frames describe one rotation, the lead passes
// over beyond 60 degrees, and the absolute heading.
#include <gtest/gtest.h>

#include <cmath>

#include "constants.h"
#include "orvomath.h"
#include "test_support.h"

namespace {

using orvo_test::make_state;
using orvo_test::same_bits;

using orvo::kPi;
using orvo::kTwoPi;

// Entries are indexed m[row][column] and act on column vectors, so in a product the rightmost
// factor turns first.
struct Mat {
    double m[3][3];
};

// The braces zero the result, which the += sums below depend on.
Mat mul(const Mat& a, const Mat& b) {
    Mat r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}
Mat rx(double a) { return {{{1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)}}}; }
// The minus sign sits in the lower left, unlike in rx and rz. That keeps the turn right-handed:
// ry(90 degrees) carries z to x and x to -z.
Mat ry(double a) { return {{{std::cos(a), 0, std::sin(a)}, {0, 1, 0}, {-std::sin(a), 0, std::cos(a)}}}; }
Mat rz(double a) { return {{{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}}}; }

// Roll about x comes first, then pitch about y, then yaw about z.
Mat primary_matrix(double roll, double pitch, double yaw) { return mul(rz(yaw), mul(ry(pitch), rx(roll))); }
// The axes of the first two angles are swapped here: the alternate roll turns about y and the
// alternate pitch about x. A pure primary pitch of 0.5 is therefore an alternate roll of 0.5, as
// the first known-value case lists.
Mat alternate_matrix(double roll, double pitch, double yaw) { return mul(rz(yaw), mul(rx(pitch), ry(roll))); }

// The first angle comes from an arccosine, which near 0 and pi resolves
// only to about 1e-8; a wrong branch shows up far above that.
void expect_same_rotation(const Mat& a, const Mat& b, const char* what, double tol = 1e-7) {
    // Comparing matrices instead of angles accepts any triple that gives the same rotation, for
    // instance a yaw that differs by a full turn.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << what << " m" << i << j;
}

// Holds roll, pitch, yaw in that order for either frame; a1 is the middle angle, whose size
// decides the hand-over.
struct Triple {
    double a0, a1, a2;
};

// Runs one call with the primary frame leading.
TrackerState from_primary(Triple a) {
    // euler_alt_frame is left as make_state sets it, and the tests count on that being 0.
    TrackerState s = make_state(ORVO_MODE_1023, orvo_test::kAllOptions);
    s.orient_roll = a.a0;
    s.orient_pitch = a.a1;
    s.orient_yaw = a.a2;
    Euler_Conv(&s);
    return s;
}

// Runs one call with the alternate frame leading.
TrackerState from_alternate(Triple b) {
    TrackerState s = make_state(ORVO_MODE_1023, orvo_test::kAllOptions);
    // Must be set before the call, since the flag selects which triple is read and which is
    // overwritten.
    s.euler_alt_frame = 1;
    s.orient_roll_alt = b.a0;
    s.orient_pitch_alt = b.a1;
    s.orient_yaw_alt = b.a2;
    Euler_Conv(&s);
    return s;
}

TEST(EulerConv, KnownValuesPrimaryToAlternate) {
    struct Case {
        Triple primary, alternate;
        double tol;  // the listed values are rounded
    } cases[] = {
        {{0, 0.5, 0}, {0.5, 0, 0}, 1e-15},
        {{0.3, 0, 0}, {0, 0.3, 0}, 1e-15},
        {{0, 0, 0.7}, {0, 0, 0.7}, 1e-15},
        {{0.2, 0.4, 0.6}, {0.407272537722, 0.184023461927, 0.521224349643}, 5e-13},
        {{-1.0, 0.3, 3.0}, {0.51997180504, -0.933803395306, -2.851843999796}, 5e-12},
    };
    for (const Case& c : cases) {
        const TrackerState s = from_primary(c.primary);
        EXPECT_NEAR(s.orient_roll_alt, c.alternate.a0, c.tol) << c.primary.a0;
        EXPECT_NEAR(s.orient_pitch_alt, c.alternate.a1, c.tol) << c.primary.a0;
        EXPECT_NEAR(s.orient_yaw_alt, c.alternate.a2, c.tol) << c.primary.a0;
        // The leading frame is read, not rewritten.
        EXPECT_TRUE(same_bits(s.orient_roll, c.primary.a0));
        EXPECT_TRUE(same_bits(s.orient_pitch, c.primary.a1));
        EXPECT_TRUE(same_bits(s.orient_yaw, c.primary.a2));
        // The middle angles listed stay at or below 0.5 rad, well under 60 degrees, so the lead
        // must not move.
        EXPECT_EQ(s.euler_alt_frame, 0);
    }
}

TEST(EulerConv, KnownValuesAlternateToPrimary) {
    // The listed alternate of (0.2, 0.4, 0.6), rounded to 12 decimals.
    const TrackerState s = from_alternate({0.407272537722, 0.184023461927, 0.521224349643});
    // The tolerance leaves room for the inputs' own rounding, up to 5e-13 each.
    EXPECT_NEAR(s.orient_roll, 0.2, 2e-12);
    EXPECT_NEAR(s.orient_pitch, 0.4, 2e-12);
    EXPECT_NEAR(s.orient_yaw, 0.6, 2e-12);
    EXPECT_EQ(s.orient_roll_alt, 0.407272537722);
    EXPECT_EQ(s.euler_alt_frame, 1);
}

// The second call starts from a fresh state, so only the derived triple carries over. Angles can
// be compared directly because each middle angle lies inside +-90 degrees and the outer ones
// inside +-180, where a rotation has just one such triple.
TEST(EulerConv, RoundTripsToTwelveDecimals) {
    const Triple cases[] = {{0.2, 0.4, 0.6}, {-1.0, 0.3, 3.0}, {2.5, -0.9, -2.0}, {-2.9, 1.0, 1.7}, {0.0, -0.7, -3.1}};
    for (const Triple& a : cases) {
        const TrackerState fwd = from_primary(a);
        const TrackerState back = from_alternate({fwd.orient_roll_alt, fwd.orient_pitch_alt, fwd.orient_yaw_alt});
        EXPECT_NEAR(back.orient_roll, a.a0, 1e-12) << a.a0 << " " << a.a1 << " " << a.a2;
        EXPECT_NEAR(back.orient_pitch, a.a1, 1e-12) << a.a0 << " " << a.a1 << " " << a.a2;
        EXPECT_NEAR(back.orient_yaw, a.a2, 1e-12) << a.a0 << " " << a.a1 << " " << a.a2;
    }
}

// Over a grid covering every quadrant of the outer angles and the middle
// angle up to 85 degrees, the derived triple gives the same rotation matrix.
TEST(EulerConv, DerivedFrameDescribesTheSameRotation) {
    // Nine values per angle give 729 triples, each tried with either frame leading. The middle
    // values +-1.05 lie just past the 60 degree limit.
    const double outer[] = {-3.0, -2.2, -1.2, -0.4, 0.0, 0.3, 1.1, 1.9, 2.8};
    const double middle[] = {-1.48, -1.05, -0.6, -0.1, 0.0, 0.25, 0.9, 1.2, 1.48};
    for (double first : outer)
        for (double mid : middle)
            for (double heading : outer) {
                // For middle angles past 60 degrees the flag changes during this call, yet the
                // alternate triple is still derived from the primary one, so the comparison holds
                // there too.
                const TrackerState p = from_primary({first, mid, heading});
                expect_same_rotation(alternate_matrix(p.orient_roll_alt, p.orient_pitch_alt, p.orient_yaw_alt),
                                     primary_matrix(first, mid, heading), "primary leads");
                // The bound is a hair above pi/2, so a result of exactly 90 degrees passes.
                EXPECT_LE(std::fabs(p.orient_pitch_alt), 1.570796326794897);

                const TrackerState a = from_alternate({first, mid, heading});
                expect_same_rotation(primary_matrix(a.orient_roll, a.orient_pitch, a.orient_yaw),
                                     alternate_matrix(first, mid, heading), "alternate leads");
                EXPECT_LE(std::fabs(a.orient_pitch), 1.570796326794897);
                // The checks above do not stop the test by themselves. FAIL returns from the test
                // body, which ends all three loops at the first bad triple and prints it.
                if (HasFailure()) {
                    FAIL() << first << " " << mid << " " << heading;
                }
            }
}

// 1.05 rad is about 60.2 degrees; the negative rows show that the magnitude counts.
TEST(EulerConv, LeadPassesBeyondSixtyDegreesFromTheNextCall) {
    struct Case {
        bool alt_leads;
        double middle;
        int flag_after;
    } cases[] = {
        {false, 1.0471975511965967, 0},  // exactly 60 deg: no hand-over
        {false, 1.05, 1},
        {false, -1.05, 1},
        {true, 1.0471975511965967, 1},
        {true, 1.05, 0},
        {true, -1.05, 0},
    };
    for (const Case& c : cases) {
        const TrackerState s = c.alt_leads ? from_alternate({0.3, c.middle, 0.2}) : from_primary({0.3, c.middle, 0.2});
        EXPECT_EQ(s.euler_alt_frame, c.flag_after) << c.alt_leads << " " << c.middle;
        // This call still derived the following frame from the old leader.
        if (c.alt_leads) {
            EXPECT_EQ(s.orient_pitch_alt, c.middle);
            expect_same_rotation(primary_matrix(s.orient_roll, s.orient_pitch, s.orient_yaw),
                                 alternate_matrix(0.3, c.middle, 0.2), "alt");
            // The sine of the derived middle angle is cos(leading middle) * sin(leading first).
            // Past 60 degrees the cosine is below 0.5, so the new leader starts under 30 degrees
            // and does not hand straight back. Here 0.498 * 0.296 gives about 0.148 rad.
            if (c.flag_after != 1) {
                EXPECT_LT(std::fabs(s.orient_pitch), kPi / 6);
            }
        } else {
            EXPECT_EQ(s.orient_pitch, c.middle);
            expect_same_rotation(alternate_matrix(s.orient_roll_alt, s.orient_pitch_alt, s.orient_yaw_alt),
                                 primary_matrix(0.3, c.middle, 0.2), "primary");
            if (c.flag_after != 0) {
                EXPECT_LT(std::fabs(s.orient_pitch_alt), kPi / 6);
            }
        }
    }
}

TEST(EulerConv, NextCallConvertsFromTheNewLeader) {
    TrackerState s = from_primary({0.2, 1.2, -0.5});
    // The rest only makes sense once the lead has passed, so the test stops here otherwise.
    ASSERT_EQ(s.euler_alt_frame, 1);
    const double b0 = s.orient_roll_alt, b1 = s.orient_pitch_alt, b2 = s.orient_yaw_alt;
    s.orient_pitch = 0.0;  // the primary frame now follows: overwritten
    Euler_Conv(&s);
    // The alternate middle angle is only about 0.07 rad, so the lead stays where it is.
    EXPECT_EQ(s.euler_alt_frame, 1);
    EXPECT_TRUE(same_bits(s.orient_roll_alt, b0));
    EXPECT_TRUE(same_bits(s.orient_pitch_alt, b1));
    EXPECT_TRUE(same_bits(s.orient_yaw_alt, b2));
    EXPECT_NEAR(s.orient_roll, 0.2, 1e-12);
    // Getting 1.2 back, not the 0.0 written above, proves that the primary triple was rebuilt from
    // the alternate one.
    EXPECT_NEAR(s.orient_pitch, 1.2, 1e-12);
    EXPECT_NEAR(s.orient_yaw, -0.5, 1e-12);
}

// A yaw and an offset within +-pi sum to at most a full turn either way, so one correction is
// enough: 3.0 + 0.5 = 3.5 becomes about -2.783. The two rows just inside +-pi must come through
// unchanged.
TEST(EulerConv, AbsoluteHeadingIsYawPlusOffsetWrappedOnce) {
    struct Case {
        double yaw, offset, expected;
    } cases[] = {
        {3.0, 0.5, 3.5 - kTwoPi},
        {-3.0, -0.5, -3.5 + kTwoPi},
        {3.14159265358979, 0.0, 3.14159265358979},
        {-3.14159265358979, 0.0, -3.14159265358979},
        {0.4, 0.25, 0.25 + 0.4},
    };
    for (const Case& c : cases) {
        TrackerState s = make_state(ORVO_MODE_1023, orvo_test::kAllOptions);
        s.orient_yaw = c.yaw;
        s.mag_heading_offset = c.offset;
        Euler_Conv(&s);
        EXPECT_TRUE(same_bits(s.euler_heading_abs, c.expected)) << c.yaw;
    }
}

TEST(EulerConv, AbsoluteHeadingUsesTheDerivedPrimaryYaw) {
    TrackerState s = make_state(ORVO_MODE_1023, orvo_test::kAllOptions);
    s.euler_alt_frame = 1;
    s.orient_yaw_alt = 2.9;
    s.mag_heading_offset = 0.4;
    // Using this value would give a heading of -0.6, while the derived yaw gives 3.3 - 2 pi, about
    // -2.983.
    s.orient_yaw = -1.0;  // stale, replaced before the heading is formed
    Euler_Conv(&s);
    EXPECT_NEAR(s.orient_yaw, 2.9, 1e-15);
    // Built from the yaw actually derived, not from 2.9, because the two may differ in the last
    // bits and this comparison is exact.
    EXPECT_TRUE(same_bits(s.euler_heading_abs, 0.4 + s.orient_yaw - kTwoPi));
}

}  // namespace
