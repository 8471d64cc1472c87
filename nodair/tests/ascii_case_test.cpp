#include "ascii_case.h"

#include <gtest/gtest.h>

namespace {

struct CaseFoldCase {
    const wchar_t* a;
    const wchar_t* b;
    bool equal;
};

// Only 'A'..'Z' fold: the neighbours of the letter ranges, and letters
// beyond ASCII, must match exactly.
const CaseFoldCase CASES[] = {
    {L"Halvex.exe", L"Halvex.exe", true},
    {L"HALVEX.EXE", L"Halvex.exe", true},
    {L"halvex.exe", L"HALVEX.EXE", true},
    {L"Halvex.exe.old", L"Halvex.exe", false},
    {L"Halvex.ex", L"Halvex.exe", false},
    {L"", L"", true},
    {L"", L"a", false},
    {L"@", L"`", false},            // 0x40 and 0x60: one bit apart, not letters
    {L"[", L"{", false},            // 0x5B and 0x7B
    {L"^", L"~", false},            // 0x5E and 0x7E
    {L"\u00C9", L"\u00E9", false},  // E and e with acute accent
    {L"\u0130", L"i", false},       // dotted capital I
    {L"/NOCONSOLE", L"/noConsole", true},
    {L"AZ", L"az", true},  // both ends of the range
};

TEST(AsciiCase, EqualityIgnoresOnlyAsciiLetterCase) {
    for (const CaseFoldCase& c : CASES) {
        EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal) << "a and b in row " << (&c - CASES);
        EXPECT_EQ(EqualsIgnoringAsciiCase(c.b, c.a), c.equal) << "b and a in row " << (&c - CASES);
    }
}

}  // namespace
