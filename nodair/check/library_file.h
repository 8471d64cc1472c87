// Reads a library file as Windows would map it, from the file's own bytes:
// its machine and its export names. Every read is bounded by the file and
// by the image the headers describe; nothing of the file runs.
#ifndef NODAIR_CHECK_LIBRARY_FILE_H
#define NODAIR_CHECK_LIBRARY_FILE_H

#include <stddef.h>

enum LibraryFileKind {
    LIBRARY_X86,            // a 32-bit x86 library, export names read
    LIBRARY_64BIT,          // a 64-bit image (PE32+ or a 64-bit machine)
    LIBRARY_OTHER_MACHINE,  // a 32-bit image for another processor
    LIBRARY_EMPTY,          // zero bytes
    LIBRARY_NOT_PE,         // no Windows program headers
    LIBRARY_DAMAGED,        // headers or tables out of bounds; see problem
    LIBRARY_UNREADABLE,     // cannot be opened or read; see error
};

struct LibraryFile {
    LibraryFileKind kind;
    unsigned short machine;  // the header's machine field, when there is one
    unsigned long error;     // LIBRARY_UNREADABLE: the system's error code
    const wchar_t* problem;  // LIBRARY_DAMAGED: what lies out of bounds
};

// Called with each export name, a NUL-terminated string inside the file.
typedef void (*ExportNameVisitor)(const char* name, void* context);

// Reads the file at path (any length). For a 32-bit x86 library, calls
// visit (when not null) with each name of its export name table.
LibraryFile ReadLibraryFile(const wchar_t* path, ExportNameVisitor visit, void* context);

// Reports a file that is not a 32-bit x86 library as a failed check:
// "NAME is empty (0 bytes)", "NAME is a 64-bit library ...", "NAME is not
// a valid library: ...", with the location as a detail line.
void ReportLibraryFileProblem(const wchar_t* name, const wchar_t* path, const LibraryFile& file);

#endif
