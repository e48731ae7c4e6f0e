// Pages of their own: VirtualAlloc and VirtualFree for memory a caller keeps
// as a whole (a buffer reused from one use to the next, a table filled once).
// Only what such a caller needs: a new region, committed and reserved at
// once, readable and writable, and its release. Committed pages are made
// present in one call rather than by a fault on each first touch, which
// costs a process far more on some machines (tens of microseconds a page on
// a virtual machine).
#pragma once

#include "platform/types.h"

inline constexpr DWORD MEM_COMMIT = 0x00001000;
inline constexpr DWORD MEM_RESERVE = 0x00002000;
inline constexpr DWORD MEM_RELEASE = 0x00008000;
inline constexpr DWORD PAGE_READWRITE = 0x04;

// address must be null, type MEM_COMMIT | MEM_RESERVE and protect
// PAGE_READWRITE; the pages are zero. Null with ERROR_INVALID_PARAMETER for
// anything else, or ERROR_NOT_ENOUGH_MEMORY.
VEXL_API LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protect);
// Releases a whole region VirtualAlloc answered: size 0, type MEM_RELEASE.
// FALSE with ERROR_INVALID_PARAMETER for other arguments, ERROR_INVALID_ADDRESS
// for an address that is no such region.
VEXL_API BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD type);
