// The live stream's parts: the pose datagram, the UDP target, and a
// session fed in pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "live_stream.h"
#include "udp_pose.h"

namespace rig {
namespace {

TEST(UdpPose, DatagramIsSixLittleEndianDoubles) {
    Pose p;
    p.yaw_deg = 1.5;
    p.pitch_deg = -2.0;
    p.roll_deg = 90.25;
    const auto d = encode_pose(p);
    ASSERT_EQ(d.size(), 48u);
    const std::uint8_t one_and_half[8] = {0, 0, 0, 0, 0, 0, 0xF8, 0x3F};  // 1.5
    EXPECT_EQ(std::memcmp(d.data() + 24, one_and_half, 8), 0);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(d[i], 0) << i;
    EXPECT_EQ(d[47], 0x40);  // 90.25 = 0x4056900000000000
    EXPECT_EQ(d[46], 0x56);
    EXPECT_EQ(d[39], 0xC0);  // -2.0
}

TEST(UdpPose, TargetsAreParsed) {
    EXPECT_EQ(parse_udp_target("127.0.0.1").port, 4242);
    EXPECT_EQ(parse_udp_target("localhost:5555").host, "localhost");
    EXPECT_EQ(parse_udp_target("localhost:5555").port, 5555);
    EXPECT_EQ(parse_udp_target("[::1]:7").host, "::1");
    EXPECT_EQ(parse_udp_target("[::1]").port, 4242);
    for (const char* bad : {"", ":1", "host:", "host:0", "host:65536", "host:x", "::1", "[::1"})
        EXPECT_THROW(parse_udp_target(bad), std::invalid_argument) << bad;
}

TEST(LiveSession, PiecesOfLinesMakeTheSameSamplesAndBadLinesAreCounted) {
    const std::string text =
        "t,gx,gy,gz,ax,ay,az,mx,my,mz\n0,0,0,0,0,0,-1,20,0,40\n0.01,0,0,bad,0,0,-1,20,0,40\n"
        "0.02,0,0,0,0,0,-1,20,0,40\n0.03,0,0,0,0,0,-1,20,0,40";
    std::vector<double> times;
    std::vector<std::string> reports;
    StreamOptions o;
    LiveSession s(
        o, [&](const ReplaySample& r) { times.push_back(r.time); },
        [&](const std::string& m) { reports.push_back(m); });
    for (const char c : text) s.feed(&c, 1, 0.0);
    EXPECT_EQ(times.size(), 3u);  // 0, 0.008, 0.016; the last line has no end yet
    s.finish(0.0);
    EXPECT_EQ(times.size(), 4u);  // 0.024
    EXPECT_EQ(s.counts().samples_in, 3u);
    EXPECT_EQ(s.counts().samples_out, 4u);
    EXPECT_EQ(s.counts().lines_skipped, 1u);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "line 3: column 4 (gyroscope z): 'bad' is not a finite number (skipped)");
}

TEST(LiveSession, ClockStampsArrivalTimesThatAlwaysRise) {
    std::vector<double> times;
    StreamOptions o;
    o.clock = true;
    LiveSession s(
        o, [&](const ReplaySample& r) { times.push_back(r.time); }, [](const std::string&) {});
    const std::string row = "0,0,0,0,0,-1,20,0,40\n";
    s.feed(row.data(), row.size(), 100.0);
    const std::string two = row + row;  // two lines in one read
    s.feed(two.data(), two.size(), 100.5);
    s.feed(row.data(), row.size(), 100.508);
    EXPECT_EQ(s.counts().samples_in, 4u);
    // Rows at 0, 0.4 and 0.5 (the two of one read, at most 0.1 s apart) and
    // 0.508 s: samples at 0, 0.008 ... 0.496, then 0.504.
    ASSERT_EQ(times.size(), 1u + 62u + 1u);
    EXPECT_EQ(times[0], 0.0);
    EXPECT_NEAR(times.back(), 0.504, 1e-9);
}

TEST(LiveSession, ClockGivesTheSameStreamHoweverTheLinesAreGrouped) {
    // A 100 Hz board turning at 90 deg/s about z for a second, between rests;
    // line i is sent at 50 + i / 100 s, and read in groups of `group` lines
    // (the bytes of a group arrive with its last line).
    std::string lines[250];
    for (int i = 0; i < 250; ++i)
        lines[i] = std::string("0,0,") + (i >= 100 && i < 200 ? "90" : "0") + ",0,0,-1,20,0,40\n";
    const auto run = [&](int group) {
        std::vector<ReplaySample> out;
        StreamOptions o;
        o.clock = true;
        LiveSession s(
            o, [&](const ReplaySample& r) { out.push_back(r); }, [](const std::string&) {});
        for (int i = 0; i < 250; i += group) {
            std::string bytes;
            for (int j = i; j < i + group && j < 250; ++j) bytes += lines[j];
            s.feed(bytes.data(), bytes.size(), 50.0 + (std::min(i + group, 250) - 1) / 100.0);
        }
        s.finish(53.0);
        return out;
    };
    const std::vector<ReplaySample> one_by_one = run(1);
    ASSERT_EQ(one_by_one.size(), 312u);  // 0 to 2.488 s
    EXPECT_NEAR(one_by_one.back().time, 2.488, 1e-9);
    const double turn = (one_by_one.back().orientation.yaw - one_by_one[50].orientation.yaw) * kRadToDeg;
    EXPECT_GT(std::fabs(turn), 5.0);
    for (const int group : {2, 25, 50, 250}) {
        SCOPED_TRACE(group);
        const std::vector<ReplaySample> grouped = run(group);
        ASSERT_EQ(grouped.size(), one_by_one.size());
        for (std::size_t k = 0; k < grouped.size(); k += 10) {
            EXPECT_NEAR(grouped[k].time, one_by_one[k].time, 1e-9);
            EXPECT_NEAR(grouped[k].orientation.yaw, one_by_one[k].orientation.yaw, 1e-6) << k;
        }
    }
}

TEST(LiveSession, FileStopsAtTheFirstBadLine) {
    StreamOptions o;
    o.live = false;
    LiveSession s(
        o, [](const ReplaySample&) {}, [](const std::string&) {});
    const std::string text = "0,0,0,0,0,0,-1,20,0,40\n0.01,0,0\n";
    try {
        s.feed(text.data(), text.size(), 0.0);
        ADD_FAILURE() << "no error";
    } catch (const CsvError& e) {
        EXPECT_EQ(e.line(), 2u);
    }
}

// The line rules of every reader: UTF-16 text is named as such, not taken
// for a row of odd numbers.
TEST(LiveSession, Utf16TextIsNamedAsSuch) {
    StreamOptions o;
    o.live = false;
    LiveSession s(
        o, [](const ReplaySample&) {}, [](const std::string&) {});
    std::string text = "\xff\xfe";
    for (const char c : std::string("0,0,0,0,0,0,-1,20,0,40\n")) text += std::string(1, c) + '\0';
    try {
        s.feed(text.data(), text.size(), 0.0);
        ADD_FAILURE() << "no error";
    } catch (const CsvError& e) {
        EXPECT_EQ(e.line(), 1u);
        EXPECT_EQ(e.detail().rfind("a NUL byte: binary data or UTF-16 text", 0), 0u) << e.detail();
    }
}

// A board stamping milliseconds, as the headset library reads one: after a
// few lines its column is read as milliseconds and the lines fill the
// 125 Hz grid, instead of a new grid (one sample) at every line.
TEST(LiveSession, MillisecondTimeColumnIsNoticed) {
    std::vector<std::string> reports;
    LiveSession s(
        StreamOptions{}, [](const ReplaySample&) {}, [&](const std::string& m) { reports.push_back(m); });
    for (int i = 0; i < 201; ++i) {  // 2 s at 100 Hz
        const std::string line = std::to_string(5000 + 10 * i) + ",0,0,0,0,0,-1,20,0,40\n";
        s.feed(line.data(), line.size(), 50.0 + 0.01 * i);
    }
    EXPECT_GT(s.counts().samples_out, 235u);
    EXPECT_LE(s.restarts(), static_cast<std::size_t>(orvocall::MillisecondWatch::kMillisecondRuns + 1));
    EXPECT_NE(std::find(reports.begin(), reports.end(),
                        "line 9: the time column counts milliseconds; reading it as such"),
              reports.end());
}

}  // namespace
}  // namespace rig
