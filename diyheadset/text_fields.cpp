/*
 * Converts settings and sensor text to numbers without allocating; SplitNumbers passes each
 * comma-separated field to ParseNumber, which, like ParseWhole, writes its output only on success.
 */
#include "text_fields.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace diy {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

// Edits the caller's buffer and returns a pointer into it, possibly past its start.
char* Trim(char* text) {
    while (IsBlank(*text)) ++text;
    char* end = text + std::strlen(text);
    while (end > text && IsBlank(end[-1])) --end;
    *end = '\0';
    return text;
}

bool ParseNumber(const char* text, double& value) {
    while (IsBlank(*text)) ++text;
    // Without this check strtod would stop at the NUL and blank text would pass as 0.
    if (*text == '\0') return false;
    char* end = nullptr;
    // A stale ERANGE would make a plain "0" look like an underflow.
    errno = 0;
    const double v = std::strtod(text, &end);
    // A number too small for a double is not read as 0.
    const bool underflow = errno == ERANGE && v == 0.0;
    while (IsBlank(*end)) ++end;
    if (*end != '\0' || !std::isfinite(v) || underflow) return false;
    value = v;
    return true;
}

bool ParseWhole(const char* text, long& value) {
    while (IsBlank(*text)) ++text;
    if (*text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    while (IsBlank(*end)) ++end;
    // strtol clamps on overflow, so only errno tells; "12.5" fails at the point.
    if (*end != '\0' || errno == ERANGE) return false;
    value = v;
    return true;
}

int SplitNumbers(const char* text, double* values, int max_count) {
    char field[64];
    int count = 0;
    const char* p = text;
    while (true) {
        const char* comma = std::strchr(p, ',');
        const size_t n = comma != nullptr ? static_cast<size_t>(comma - p) : std::strlen(p);
        // Tested before values[count] is written; 63 characters leave room for the NUL.
        if (count >= max_count || n >= sizeof field) return -1;
        std::memcpy(field, p, n);
        field[n] = '\0';
        // Empty fields fail too: "1,,2" gives -1 with values[0] already set to 1.
        if (!ParseNumber(field, values[count])) return -1;
        ++count;
        if (comma == nullptr) return count;
        p = comma + 1;
    }
}

}  // namespace diy
