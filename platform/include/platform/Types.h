#pragma once
// The integer and handle types the program's code is written in.

#include <climits>
#include <cstdint>

using BOOL = int;
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using ULONGLONG = std::uint64_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using DWORD_PTR = std::uintptr_t;

// The system's path limit, terminator included: the size of the program's
// path buffers. A folder pattern of this length or more is refused by the
// folder enumeration.
inline constexpr int MAX_PATH = PATH_MAX;

// Standard command ids: the OK and Cancel buttons of a dialog.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

inline constexpr WORD MAKEWORD(BYTE low, BYTE high)
{
    return static_cast<WORD>(low | (high << 8));
}
