/*
 * Feeds made-up command lines to ApplyOptionArguments and RequestedInfo and compares the keys, the
 * console choice and the requested text. Parameterised rows cover the first function, and two
 * plain tests cover the program path and the information switches. Arguments are wide strings
 * while keys come out as bytes, so several rows deal with that narrowing and its length limit.
 */
#include "option_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct OptionCase {
    const char* what;
    std::vector<std::wstring> arguments;  // without the program path
    std::vector<std::string> keys;
    bool console;
};

std::wstring Repeat(const std::wstring& part, size_t times) {
    std::wstring text;
    for (size_t i = 0; i < times; ++i) text += part;
    return text;
}

// A key of 300 characters with wide character c at index i.
std::wstring LongKeyWith(size_t i, wchar_t c) {
    // Thirty copies of ten letters make the 300 characters, so i must stay below 300. It counts
    // from 0: index 255 is the 256th character.
    std::wstring key = Repeat(L"abcdefghij", 30);
    key[i] = c;
    return key;
}

// The first 255 characters of that key, as bytes.
std::string First255() {
    std::string text;
    // Follows the same ten-letter cycle as LongKeyWith; the last character, at i = 254, is 'e'.
    // Change both patterns together.
    for (int i = 0; i < 255; ++i) text.push_back(static_cast<char>('a' + i % 10));
    return text;
}

class OptionRules : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionRules, GiveKeysAndConsoleChoice) {
    const OptionCase& c = GetParam();
    std::vector<const wchar_t*> argv = {L"C:\\FSX\\Nodair.exe"};
    // The pointers borrow the text of the strings in c. That works because c refers to the stored
    // parameter, which outlives the call.
    for (const std::wstring& a : c.arguments) argv.push_back(a.c_str());
    std::vector<std::string> keys;
    // Starts true because rows without the switch expect it to be true still after the call.
    bool console = true;
    ApplyOptionArguments(static_cast<int>(argv.size()), argv.data(), keys, console);
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(console, c.console);
}

const std::string Kept255 = First255();

// An expected {""} means one key with empty text, while {} means no key at all. The long rows fix
// where the cut falls: a character above U+00FF at index 255 still empties the key, though only
// 255 characters are kept, while at index 256 it has no effect. U+212A is the Kelvin sign, which
// Unicode case mapping turns into k, so a comparison that folds more than ASCII would wrongly
// accept that row.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionRules,
    ::testing::Values(
        OptionCase{"nothing", {}, {}, true},
        OptionCase{"prefix in any case, key in its own case", {L"/KEYCENTER:shift+r"}, {"shift+r"}, true},
        OptionCase{"empty key definition kept", {L"/keyCenter:"}, {""}, true},
        OptionCase{"no colon, and a longer switch, ignored", {L"/keyCenter", L"/noConsoleX"}, {}, true},
        OptionCase{"shorter than the prefix", {L"/keyCent", L"/", L""}, {}, true},
        OptionCase{"noConsole lower case", {L"/noconsole"}, {}, false},
        OptionCase{"noConsole upper case", {L"/NOCONSOLE"}, {}, false},
        OptionCase{"noConsole mixed case", {L"/nOcOnSoLe"}, {}, false},
        OptionCase{"prefix must start the argument", {L"x/keyCenter:a", L" /noConsole"}, {}, true},
        OptionCase{"three keys in order, duplicates kept",
                   {L"/keyCenter:a", L"/keyCenter:shift+r", L"/keyCenter:a"},
                   {"a", "shift+r", "a"},
                   true},
        OptionCase{
            "keys and switch mixed", {L"/keyCenter:x", L"/noConsole", L"other", L"/keycenter:y"}, {"x", "y"}, false},
        OptionCase{"blanks inside a key stay", {L"/keyCenter:ctrl+a b"}, {"ctrl+a b"}, true},
        OptionCase{"a key of 300 characters keeps its first 255",
                   {L"/keyCenter:" + Repeat(L"abcdefghij", 30)},
                   {Kept255},
                   true},
        OptionCase{"exactly 255 characters kept whole",
                   {L"/keyCenter:" + std::wstring(255, L'k')},
                   {std::string(255, 'k')},
                   true},
        OptionCase{"above U+00FF at the start empties the key", {L"/keyCenter:\u0100abc"}, {""}, true},
        OptionCase{"above U+00FF as the 256th character empties the key",
                   {L"/keyCenter:" + LongKeyWith(255, L'\u20AC')},
                   {""},
                   true},
        OptionCase{"above U+00FF as the 257th character is cut off",
                   {L"/keyCenter:" + LongKeyWith(256, L'\u20AC')},
                   {Kept255},
                   true},
        OptionCase{"Latin-1 characters become their byte", {L"/keyCenter:\u00E9\u00FF\u0001"}, {"\xE9\xFF\x01"}, true},
        OptionCase{"only ASCII letters fold", {L"/\u212AeyCenter:a", L"/noConsol\u0130"}, {}, true}));

TEST(OptionRules, ProgramPathIsNeverAnOption) {
    const wchar_t* argv[] = {L"/noConsole"};
    std::vector<std::string> keys;
    bool console = true;
    ApplyOptionArguments(1, argv, keys, console);
    EXPECT_TRUE(console);

    const wchar_t* argv2[] = {L"/keyCenter:a", L"/keyCenter:b"};
    // keys carries over from the first call, so an entry added from either program path would show
    // up beside "b".
    ApplyOptionArguments(2, argv2, keys, console);
    EXPECT_EQ(keys, std::vector<std::string>{"b"});
}

// /? and /version ask for a text instead of tracking; the first one wins.
TEST(OptionRules, InfoRequests) {
    struct Case {
        const char* what;
        std::vector<const wchar_t*> arguments;
        InfoRequest expected;
    };
    // Among the near misses, "/keyCenter:/?" is a key definition whose text happens to be a
    // switch, so only a match of the whole argument may count.
    const Case cases[] = {
        {"none", {L"/keyCenter:a", L"/noConsole"}, InfoRequest::none},
        {"usage", {L"/?"}, InfoRequest::usage},
        {"usage among other options", {L"/keyCenter:a", L"/?", L"/noConsole"}, InfoRequest::usage},
        {"version in any case", {L"/VERSION"}, InfoRequest::version},
        {"the first one wins", {L"/version", L"/?"}, InfoRequest::version},
        {"near misses", {L"/??", L"/?x", L"?", L"/versions", L"/keyCenter:/?", L"-?", L"--version"}, InfoRequest::none},
        {"the program path is not an option", {}, InfoRequest::none},
    };
    for (const Case& c : cases) {
        // With a usage switch in the program path's place, reading argv[0] would break the rows
        // that expect none, and also those that expect version, as the first request wins.
        std::vector<const wchar_t*> argv = {L"/?"};  // as the program path
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(RequestedInfo(static_cast<int>(argv.size()), argv.data()), c.expected) << c.what;
    }
}

}  // namespace
