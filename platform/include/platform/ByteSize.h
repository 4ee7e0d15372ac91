#pragma once
// File sizes as the desktop shows them: a short form for a column and the
// exact count for a closer look.

#include "platform/String.h"
#include "platform/Types.h"

namespace platform {

// Decimal units with one decimal, as the desktop's file managers write
// them: "0 bytes", "1 byte", "999 bytes", "1.0 kB", "7.4 MB", "1.2 GB".
CString ShortByteSize(ULONGLONG bytes);

// Every byte, thousands grouped: "7,412,345 bytes".
CString ExactByteSize(ULONGLONG bytes);

} // namespace platform
