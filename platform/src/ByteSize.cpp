#include "platform/ByteSize.h"

#include <iterator>
#include <string>

namespace platform {

CString ShortByteSize(ULONGLONG bytes)
{
    if (bytes < 1000)
        return CString(std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes"));
    static const char* const units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    // The figure in tenths of the unit, rounded half up; the unit grows
    // while it would show four digits before the point.
    const auto tenths = [bytes](ULONGLONG divisor) { return (bytes / (divisor / 100) + 5) / 10; };
    ULONGLONG divisor = 1000;
    size_t unit = 0;
    while (unit + 1 < std::size(units) && tenths(divisor) >= 10000) {
        divisor *= 1000;
        ++unit;
    }
    CString text;
    const ULONGLONG shown = tenths(divisor);
    text.Format("%llu.%llu %s", static_cast<unsigned long long>(shown / 10),
        static_cast<unsigned long long>(shown % 10), units[unit]);
    return text;
}

CString ExactByteSize(ULONGLONG bytes)
{
    std::string digits = std::to_string(bytes);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), 1, ',');
    return CString(digits + (bytes == 1 ? " byte" : " bytes"));
}

} // namespace platform
