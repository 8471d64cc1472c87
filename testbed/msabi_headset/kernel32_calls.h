// The few kernel32 functions the Microsoft-ABI headset stand-in calls,
// declared here so that it needs neither a C runtime nor platform headers.
// Their import library is made from kernel32.def.
#ifndef MSABI_KERNEL32_CALLS_H
#define MSABI_KERNEL32_CALLS_H

typedef unsigned long DWORD;
typedef int BOOL;
typedef void* HANDLE;

// Each declaration must keep the exact parameter sizes: on 32-bit x86 a __stdcall callee pops its
// own arguments, and their byte count is part of the linked name.
#define K32_API extern "C" __declspec(dllimport)

K32_API DWORD __stdcall GetEnvironmentVariableA(const char* name, char* buffer, DWORD size);
K32_API HANDLE __stdcall CreateFileA(const char* path, DWORD access, DWORD share, void* security, DWORD disposition,
                                     DWORD attributes, HANDLE templateFile);
K32_API BOOL __stdcall ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* got, void* overlapped);
K32_API BOOL __stdcall WriteFile(HANDLE file, const void* buffer, DWORD size, DWORD* written, void* overlapped);
K32_API DWORD __stdcall SetFilePointer(HANDLE file, long distance, long* distanceHigh, DWORD method);
K32_API BOOL __stdcall CloseHandle(HANDLE handle);
K32_API HANDLE __stdcall GetProcessHeap();
// The size is pointer-sized in the Windows API, so unsigned int fits 32-bit targets only.
K32_API void* __stdcall HeapAlloc(HANDLE heap, DWORD flags, unsigned int size);
K32_API BOOL __stdcall HeapFree(HANDLE heap, DWORD flags, void* memory);

const DWORD K32_GENERIC_READ = 0x80000000u;
const DWORD K32_GENERIC_WRITE = 0x40000000u;
// Opened with this right and not the general write right, a file takes every write at its current
// end.
const DWORD K32_FILE_APPEND_DATA = 0x0004u;
const DWORD K32_FILE_SHARE_READ_WRITE = 0x1u | 0x2u;
const DWORD K32_OPEN_EXISTING = 3;
const DWORD K32_OPEN_ALWAYS = 4;
const DWORD K32_FILE_ATTRIBUTE_NORMAL = 0x80;
const DWORD K32_FILE_END = 2;
const DWORD K32_HEAP_ZERO_MEMORY = 0x8;
// What CreateFileA returns on failure. It is not null, so a null test would miss it.
#define K32_INVALID_HANDLE ((HANDLE)(long)-1)

#endif
