// Option values: every number range-checked before it is stored, no value
// wraps or is cast out of range, the mode code checked against the four.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_options.h"
#include "log_input_options.h"

namespace rig {
namespace {

// Parses the arguments as orvo_replay and orvo_stream do.
ReplayOptions parse(std::vector<std::string> words) {
    words.insert(words.begin(), "prog");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    ArgList args(static_cast<int>(argv.size()), argv.data());
    LogInputOptions o;
    while (!args.done()) {
        const std::string opt = args.take_option();
        if (!o.take(opt, args)) throw UsageError("unknown option " + opt);
    }
    o.finish();
    return o.options;
}

TEST(CliOptions, OutOfRangeValuesAreRefusedWithTheRange) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--mode", "12345"}, "--mode: 12345 is not one of 222, 223, 511, 1023"},
        {{"--mode", "0"}, "--mode: 0 is not one of"},
        {{"--mode", "-1"}, "--mode: -1 is not one of"},
        {{"--mode", "2147483648"}, "--mode: '2147483648' is out of range (-2147483648 to 2147483647)"},
        {{"--mode", "99999999999999999999"}, "--mode: '99999999999999999999' is out of range"},
        {{"--mode", "1023.5"}, "--mode: '1023.5' is not a whole number"},
        {{"--options", "4294967296"}, "--options: '4294967296' is out of range (0 to 15)"},
        {{"--options", "16"}, "--options: '16' is out of range (0 to 15)"},
        {{"--options", "-1"}, "--options: '-1' is out of range (0 to 15)"},
        {{"--align", "1e10"}, "--align: '1e10' is not a whole number"},
        {{"--align", "9223372036854775808"}, "--align: '9223372036854775808' is out of range (0 to 11)"},
        {{"--align", "12"}, "--align: '12' is out of range (0 to 11)"},
        {{"--gain", "100"}, "--gain: '100' is out of range (0 to 1)"},
        {{"--gain", "-0.1"}, "--gain: '-0.1' is out of range (0 to 1)"},
        {{"--gain", "nan"}, "--gain: 'nan' is not a number"},
        {{"--tolerance", "11"}, "--tolerance: '11' is out of range (0 to 10)"},
        {{"--deadband", "1e300"}, "--deadband: '1e300' is out of range (0 to 100)"},
        {{"--inclination", "90"}, "--inclination: '90' is out of range (-89 to 89)"},
        {{"--rate", "1e9"}, "--rate: '1e9' is out of range (1 to 10000)"},
        {{"--rate", "1e-9"}, "--rate: '1e-9' is out of range (1 to 10000)"},
        {{"--max-gap", "0"}, "--max-gap: '0' is out of range (above 0, at most 86400)"},
        {{"--max-gap", "1e308"}, "--max-gap: '1e308' is out of range"},
        {{"--signs", "1,-1,2"}, "--signs: expected three signs"},
        {{"--any-mode=1"}, "--any-mode takes no value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        try {
            parse(c.args);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(CliOptions, ValuesWithinTheRangesAreStored) {
    const ReplayOptions o =
        parse({"--mode",        "222",       "--options=0", "--gain",  "1",       "--tolerance", "0",
               "--inclination", "-89",       "--deadband",  "100",     "--align", "11",          "--rate",
               "10000",         "--max-gap", "86400",       "--signs", "1,-1,-1", "--mag-signs", "+1,1,1"});
    EXPECT_EQ(o.caller.mode_code, 222);
    EXPECT_EQ(o.caller.calc_options, 0u);
    EXPECT_EQ(o.caller.comp_gain, 1.0);
    EXPECT_EQ(o.caller.mag_inclination_deg, -89.0);
    EXPECT_EQ(o.caller.gyro_deadband[2], 100.0);
    EXPECT_EQ(o.caller.align_samples, 11);
    EXPECT_EQ(o.rate_hz, 10000.0);
    EXPECT_EQ(o.max_gap_s, 86400.0);
    EXPECT_EQ(o.acc_signs.z, -1.0);
    EXPECT_EQ(o.mag_signs.z, 1.0);
    // Any 32-bit mode with --any-mode, before or after it.
    EXPECT_EQ(parse({"--mode", "12345", "--any-mode"}).caller.mode_code, 12345);
    EXPECT_EQ(parse({"--any-mode", "--mode", "-2147483648"}).caller.mode_code, INT32_MIN);
}

TEST(CliOptions, SeedTakesEverySixtyFourBitValueAndNoOther) {
    EXPECT_EQ(parse_uint64_arg("--seed", "18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(parse_uint64_arg("--seed", "+7"), 7u);
    for (const char* bad : {"18446744073709551616", "-1", "1e3", "", "0x10"})
        EXPECT_THROW(parse_uint64_arg("--seed", bad), UsageError) << bad;
}

}  // namespace
}  // namespace rig
