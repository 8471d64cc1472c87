// Comparison of wide-character texts with ASCII letters taken without
// regard to case; every other character must match exactly.
#ifndef NODAIR_ASCII_CASE_H
#define NODAIR_ASCII_CASE_H

// 'A'..'Z' become 'a'..'z'; every other character is returned unchanged.
wchar_t FoldAsciiCase(wchar_t c);

// True when the two zero-terminated texts are equal after FoldAsciiCase.
bool EqualsIgnoringAsciiCase(const wchar_t* a, const wchar_t* b);

#endif
