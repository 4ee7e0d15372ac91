#pragma once
// The process's resident memory, from /proc/self/status, in KiB.

namespace dialog_bench {

long ResidentKiB();
long PeakResidentKiB();
// Makes the peak start over from the current resident size.
bool ResetPeak();

} // namespace dialog_bench
