/*
 * Reads the kernel's figures for this process's resident memory and resets its peak, so that a
 * caller can reset, do the work and then read how far it rose.
 */
#include "memory.h"

#include <fstream>
#include <string>

namespace dialog_bench {
namespace {

// -1 when no such field is found.
long StatusField(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field + ":"))
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

} // namespace

long ResidentKiB()
{
    return StatusField("VmRSS");
}

long PeakResidentKiB()
{
    return StatusField("VmHWM");
}

bool ResetPeak()
{
    // "5" resets the high-water mark of the resident set (Linux 4.0 on).
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

} // namespace dialog_bench
