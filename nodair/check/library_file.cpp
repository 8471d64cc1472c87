/*
 * Classifies a library file and lists its export names by parsing the PE headers in a private copy
 * of the bytes. ReadLibraryFile loads the file and passes it to Survey, which checks the headers
 * from the outside in and hands a 32-bit x86 image to VisitExports. All offsets come from the file
 * itself, so each one is tested with Bytes::Has or Image::Offset before it is followed. Offsets
 * are 64-bit, which keeps sums and products of 32-bit fields from wrapping.
 */
#include "library_file.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "check_report.h"
#include "long_path.h"

namespace {

// Also keeps the size within a DWORD, which ReadLibraryFile relies on when it narrows it.
const uint64_t kMaxLibraryBytes = 64u << 20;  // far more than any library Nodair loads
const unsigned short kMachineI386 = 0x014C;
const unsigned short kMachineAmd64 = 0x8664;
const unsigned short kMachineArm64 = 0xAA64;
const unsigned short kMachineIa64 = 0x0200;
const unsigned short kMagicPe32 = 0x10B;
const unsigned short kMagicPe32Plus = 0x20B;
// Offsets in the PE32 optional header.
const uint64_t kSizeOfImageAt = 56;
const uint64_t kDirectoryCountAt = 92;
// Each directory entry is 8 bytes, address then size, and the export directory is the first.
const uint64_t kDirectoriesAt = 96;
const uint64_t kSectionBytes = 40;
const uint64_t kExportDirectoryBytes = 40;

// The file's bytes; every read checks its range first.
struct Bytes {
    const unsigned char* data;
    uint64_t size;

    // Subtracts instead of adding, so a huge count cannot wrap around. With size 100, at 90 and
    // count 20, 20 <= 10 is false.
    bool Has(uint64_t at, uint64_t count) const { return at <= size && count <= size - at; }
    // U16 and U32 do no checking of their own; the caller must have covered the range with Has or
    // Offset.
    uint32_t U16(uint64_t at) const { return data[at] | (data[at + 1] << 8); }
    uint32_t U32(uint64_t at) const {
        // The top byte is widened to unsigned first, because a value of 0x80 or more shifted by 24
        // does not fit an int.
        return data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) | (static_cast<uint32_t>(data[at + 3]) << 24);
    }
};

// The section table must be known to lie inside the file before Offset is called, because Offset
// reads it unchecked; Survey sees to that.
struct Image {
    Bytes file;
    uint64_t sizeOfImage;
    uint64_t sections;  // file offset of the section table
    uint32_t sectionCount;

    // File offset of count bytes at rva, all inside the image and inside
    // one section's bytes in the file; false when they are not.
    bool Offset(uint64_t rva, uint64_t count, uint64_t* at, uint64_t* sectionEnd) const {
        if (rva > sizeOfImage || count > sizeOfImage - rva) return false;
        for (uint32_t i = 0; i < sectionCount; ++i) {
            const uint64_t s = sections + kSectionBytes * i;
            // In a section header, 12 holds the address in memory, 16 the size in the file and 20
            // the position in the file. With address 0x1000, size 0x200 and position 0x400, rva
            // 0x1010 gives file offset 0x410 and section end 0x600.
            const uint64_t address = file.U32(s + 12);
            const uint64_t rawSize = file.U32(s + 16);
            const uint64_t rawAt = file.U32(s + 20);
            // Compares with the size in the file, so an address in a section's zero-filled tail,
            // which has no bytes in the file, matches no section.
            if (rva < address || rva - address >= rawSize) continue;
            if (!file.Has(rawAt, rawSize) || count > rawSize - (rva - address)) return false;
            *at = rawAt + (rva - address);
            *sectionEnd = rawAt + rawSize;
            return true;
        }
        return false;
    }
};

LibraryFile Result(LibraryFileKind kind, unsigned short machine = 0, const wchar_t* problem = nullptr) {
    LibraryFile result = {kind, machine, 0, problem};
    return result;
}

LibraryFile Damaged(unsigned short machine, const wchar_t* problem) {
    return Result(LIBRARY_DAMAGED, machine, problem);
}

// Walks the export name table; a name must end inside its section.
LibraryFile VisitExports(const Image& image, uint64_t directory, unsigned short machine, ExportNameVisitor visit,
                         void* context) {
    uint64_t at = 0;
    uint64_t end = 0;
    if (!image.Offset(directory, kExportDirectoryBytes, &at, &end))
        return Damaged(machine, L"its export directory lies outside the image");
    // Offset 24 holds the number of names and 32 the address of the table of name addresses.
    const uint64_t nameCount = image.file.U32(at + 24);
    const uint64_t namesRva = image.file.U32(at + 32);
    // Returns before the table is located, because without names its address may be 0, which would
    // look like damage.
    if (nameCount == 0) return Result(LIBRARY_X86, machine);
    uint64_t names = 0;
    // Each entry is a 4-byte address. The product is 64-bit: in 32 bits, a count of 0x40000000
    // would give 0 and pass.
    if (!image.Offset(namesRva, 4 * nameCount, &names, &end))
        return Damaged(machine, L"its export-name table lies outside the image");
    for (uint64_t i = 0; i < nameCount; ++i) {
        uint64_t name = 0;
        // Asks for one byte only, as the length is not known yet. end now marks the end of the
        // section holding this name and bounds the search for its NUL.
        if (!image.Offset(image.file.U32(names + 4 * i), 1, &name, &end))
            return Damaged(machine, L"an export name lies outside the image");
        const void* nul = std::memchr(image.file.data + name, 0, static_cast<size_t>(end - name));
        if (nul == nullptr) return Damaged(machine, L"an export name runs past the end of its section");
        // Called as the walk goes on, so names before a damaged entry have already been delivered;
        // the caller must look at the returned kind before using them.
        if (visit != nullptr) visit(reinterpret_cast<const char*>(image.file.data + name), context);
    }
    return Result(LIBRARY_X86, machine);
}

LibraryFile Survey(const Bytes& file, ExportNameVisitor visit, void* context) {
    if (file.size == 0) return Result(LIBRARY_EMPTY);
    if (!file.Has(0, 64) || file.data[0] != 'M' || file.data[1] != 'Z') return Result(LIBRARY_NOT_PE);
    // The four bytes at 0x3C give the position of the PE header; they are the last of the 64
    // checked above.
    const uint64_t pe = file.U32(0x3C);
    // 24 bytes are the 4-byte signature and the 20-byte file header, which holds the machine at 4,
    // the section count at 6 and the optional header's size at 20.
    if (!file.Has(pe, 24) || std::memcmp(file.data + pe, "PE\0\0", 4) != 0) return Result(LIBRARY_NOT_PE);
    const unsigned short machine = static_cast<unsigned short>(file.U16(pe + 4));
    // Decided before the optional header is looked at, so a 64-bit file is named as such even when
    // the rest of it is damaged.
    if (machine == kMachineAmd64 || machine == kMachineArm64 || machine == kMachineIa64)
        return Result(LIBRARY_64BIT, machine);
    const uint64_t optional = pe + 24;
    const uint64_t optionalSize = file.U16(pe + 20);
    if (!file.Has(optional, 2)) return Damaged(machine, L"its headers lie outside the file");
    const unsigned magic = file.U16(optional);
    if (magic == kMagicPe32Plus) return Result(LIBRARY_64BIT, machine);
    if (magic != kMagicPe32) return Damaged(machine, L"its optional header is of no known kind");
    if (machine != kMachineI386) return Result(LIBRARY_OTHER_MACHINE, machine);
    // The fixed part of a PE32 optional header is 96 bytes, and the directory count is its last
    // field, at 92.
    if (optionalSize < kDirectoriesAt || !file.Has(optional, optionalSize))
        return Damaged(machine, L"its headers lie outside the file");
    uint64_t directoryCount = file.U32(optional + kDirectoryCountAt);
    // The format defines 16 directories, so a larger count is cut. With all 16, the optional
    // header needs 96 + 8 * 16 = 224 bytes.
    if (directoryCount > 16) directoryCount = 16;
    if (kDirectoriesAt + 8 * directoryCount > optionalSize)
        return Damaged(machine, L"its data directories lie outside its headers");

    // The section table starts right after the optional header, at the size the file header
    // states.
    Image image = {file, file.U32(optional + kSizeOfImageAt), optional + optionalSize, file.U16(pe + 6)};
    if (!file.Has(image.sections, kSectionBytes * image.sectionCount))
        return Damaged(machine, L"its section table lies outside the file");
    if (directoryCount == 0) return Result(LIBRARY_X86, machine);
    const uint64_t exports = file.U32(optional + kDirectoriesAt);
    // Address 0 means that the library exports nothing. It is still a proper x86 library, and the
    // visitor is simply not called.
    if (exports == 0) return Result(LIBRARY_X86, machine);
    return VisitExports(image, exports, machine, visit, context);
}

LibraryFile Unreadable(DWORD error) {
    LibraryFile result = Result(LIBRARY_UNREADABLE);
    result.error = error;
    return result;
}

}  // namespace

LibraryFile ReadLibraryFile(const wchar_t* path, ExportNameVisitor visit, void* context) {
    HANDLE file = CreateFileW(FileApiPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Unreadable(GetLastError());
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file, &size)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        return Unreadable(error);
    }
    if (static_cast<uint64_t>(size.QuadPart) > kMaxLibraryBytes) {
        CloseHandle(file);
        return Damaged(0, L"it is larger than 64 MiB");
    }
    const DWORD length = static_cast<DWORD>(size.QuadPart);
    // An empty file gets a one-byte block, skips the read loop and is reported as LIBRARY_EMPTY by
    // Survey.
    unsigned char* data = static_cast<unsigned char*>(HeapAlloc(GetProcessHeap(), 0, length > 0 ? length : 1));
    if (data == nullptr) {
        CloseHandle(file);
        return Unreadable(ERROR_NOT_ENOUGH_MEMORY);
    }
    DWORD done = 0;
    while (done < length) {
        DWORD got = 0;
        // A read may deliver less than asked, hence the loop. Zero bytes mean that the file became
        // shorter after its size was taken.
        if (!ReadFile(file, data + done, length - done, &got, nullptr) || got == 0) break;
        done += got;
    }
    // Fetched before CloseHandle, which may change the last error.
    const DWORD error = done < length ? GetLastError() : 0;
    CloseHandle(file);
    LibraryFile result =
        done < length ? Unreadable(error != 0 ? error : ERROR_HANDLE_EOF) : Survey(Bytes{data, length}, visit, context);
    // The names given to visit point into this block, so a visitor must copy what it wants to
    // keep. result.problem points to a string literal and stays valid.
    HeapFree(GetProcessHeap(), 0, data);
    return result;
}

void ReportLibraryFileProblem(const wchar_t* name, const wchar_t* path, const LibraryFile& file) {
    switch (file.kind) {
    case LIBRARY_X86:
        // A good file prints nothing, not even the location line that follows every failure.
        return;
    case LIBRARY_EMPTY:
        Report(CHECK_FAILED, L"%ls is empty (0 bytes): a copy or download of it did not finish", name);
        break;
    case LIBRARY_64BIT:
        Report(CHECK_FAILED, L"%ls is a 64-bit library; Nodair is a 32-bit program and needs the 32-bit one", name);
        break;
    case LIBRARY_OTHER_MACHINE:
        Report(CHECK_FAILED, L"%ls is not a 32-bit x86 library (machine 0x%04x); Nodair needs the 32-bit one", name,
               file.machine);
        break;
    case LIBRARY_NOT_PE:
        Report(CHECK_FAILED, L"%ls is not a valid library: it is not a Windows program file", name);
        break;
    case LIBRARY_DAMAGED:
        Report(CHECK_FAILED, L"%ls is not a valid library: %ls", name, file.problem);
        break;
    case LIBRARY_UNREADABLE:
        Report(CHECK_FAILED, L"%ls cannot be read (error %lu)", name, file.error);
        break;
    }
    ReportDetail(L"File: %ls", path);
}
