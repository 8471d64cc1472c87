// Where the Windows loader finds a library that a program imports: the
// program's folder, the system folder, the 16-bit system folder, the
// Windows folder, the current folder, then each folder on PATH (the
// standard search order with safe DLL search mode, the default).
#ifndef NODAIR_CHECK_LIBRARY_SEARCH_H
#define NODAIR_CHECK_LIBRARY_SEARCH_H

#include <string>

enum LibraryPlace {
    PLACE_PROGRAM_FOLDER,
    PLACE_SYSTEM_FOLDER,
    PLACE_16BIT_SYSTEM_FOLDER,
    PLACE_WINDOWS_FOLDER,
    PLACE_CURRENT_FOLDER,
    PLACE_PATH,
    PLACE_NONE,
};

struct FoundLibrary {
    LibraryPlace place;
    std::wstring path;  // the file found; empty for PLACE_NONE
};

// programFolder ends in a backslash; name is a file name such as
// L"KestoDevice_DLL.dll".
FoundLibrary FindImportedLibrary(const wchar_t* name, const std::wstring& programFolder);

// "the system folder", "a folder on PATH", ... for messages.
const wchar_t* PlaceName(LibraryPlace place);

#endif
