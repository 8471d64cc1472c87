/*
 * Compares wide texts pairwise after folding, stopping at the first difference or the common end.
 */
#include "ascii_case.h"

wchar_t FoldAsciiCase(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool EqualsIgnoringAsciiCase(const wchar_t* a, const wchar_t* b) {
    for (;; ++a, ++b) {
        if (FoldAsciiCase(*a) != FoldAsciiCase(*b)) {
            return false;
        }
        // The folded characters matched and only zero folds to zero, so b ends here too.
        if (*a == L'\0') {
            return true;
        }
    }
}
