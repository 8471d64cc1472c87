// Paths of any length for the file functions: a path of MAX_PATH
// characters or more gets the \\?\ form, which they take up to 32767.
#ifndef NODAIR_CHECK_LONG_PATH_H
#define NODAIR_CHECK_LONG_PATH_H

#include <string>

// The path as the file functions (CreateFileW, GetFileAttributesW) take it.
std::wstring FileApiPath(const std::wstring& path);

// True when a file (not a folder) is at path.
bool FileExists(const std::wstring& path);

// The full path of this program's file, or empty when it cannot be read.
std::wstring ProgramPath();

// The folder of a file's path, ending in a backslash; empty when the path
// holds no folder.
std::wstring FolderOf(const std::wstring& path);

#endif
