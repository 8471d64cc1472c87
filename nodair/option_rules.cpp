#include "option_rules.h"

#include <cstddef>

#include "ascii_case.h"

namespace {

const wchar_t KEY_CENTER_PREFIX[] = L"/keyCenter:";
const size_t KEY_CENTER_PREFIX_LENGTH = 11;
const wchar_t NO_CONSOLE[] = L"/noConsole";
const wchar_t USAGE[] = L"/?";
const wchar_t VERSION[] = L"/version";

// Only the first 256 characters of a key definition are examined and at
// most 255 of them are kept.
const size_t KEY_EXAMINED = 256;
const size_t KEY_KEPT = 255;

// True when the first n characters of text equal those of pattern, ASCII
// letters compared without regard to case. A shorter text never matches,
// since its terminator differs from the pattern's character.
bool StartsWithNoCase(const wchar_t* text, const wchar_t* pattern, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == L'\0' || FoldAsciiCase(text[i]) != FoldAsciiCase(pattern[i])) {
            return false;
        }
    }
    return true;
}

std::string KeyDefinition(const wchar_t* text) {
    size_t length = 0;
    while (length < KEY_EXAMINED && text[length] != L'\0') {
        if (static_cast<unsigned long>(text[length]) > 0xFFu) {
            return std::string();
        }
        ++length;
    }
    if (length > KEY_KEPT) {
        length = KEY_KEPT;
    }
    std::string key;
    key.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        key.push_back(static_cast<char>(static_cast<unsigned char>(text[i])));
    }
    return key;
}

}  // namespace

void ApplyOptionArguments(int argc, const wchar_t* const* argv, std::vector<std::string>& keys, bool& console) {
    for (int i = 1; i < argc; ++i) {
        const wchar_t* argument = argv[i];
        if (StartsWithNoCase(argument, KEY_CENTER_PREFIX, KEY_CENTER_PREFIX_LENGTH)) {
            keys.push_back(KeyDefinition(argument + KEY_CENTER_PREFIX_LENGTH));
        } else if (EqualsIgnoringAsciiCase(argument, NO_CONSOLE)) {
            console = false;
        }
    }
}

InfoRequest RequestedInfo(int argc, const wchar_t* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (EqualsIgnoringAsciiCase(argv[i], USAGE)) {
            return InfoRequest::usage;
        }
        if (EqualsIgnoringAsciiCase(argv[i], VERSION)) {
            return InfoRequest::version;
        }
    }
    return InfoRequest::none;
}
