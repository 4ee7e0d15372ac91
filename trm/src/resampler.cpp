#include "resampler.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace trm {
namespace {

constexpr int kLanes = 8; // partial sums per output sample, for SIMD

std::vector<float> buildTable(double step, int halfTaps, int phases)
{
    // When shrinking, the cut-off follows the new Nyquist rate and the kernel
    // widens with it; a little below Nyquist so the transition band does not
    // alias into the top of the output.
    const double shrink = std::max(1.0, step);
    const double cutoff = 0.5 * 0.9 / shrink; // cycles per source sample
    const int taps = 2 * halfTaps;
    std::vector<float> table(static_cast<std::size_t>(phases + 1) * taps);
    for (int p = 0; p <= phases; ++p) {
        const double frac = static_cast<double>(p) / phases;
        double sum = 0;
        float *row = &table[static_cast<std::size_t>(p) * taps];
        for (int k = 0; k < taps; ++k) {
            const double x = (k - halfTaps + 1) - frac;
            const double u = x / halfTaps;
            const double window = std::abs(u) >= 1 ? 0
                : 0.42 + 0.5 * std::cos(M_PI * u) + 0.08 * std::cos(2 * M_PI * u);
            const double arg = 2 * cutoff * x;
            const double sinc = arg == 0 ? 1 : std::sin(M_PI * arg) / (M_PI * arg);
            row[k] = static_cast<float>(window * sinc);
            sum += row[k];
        }
        // Unity gain at DC for every phase, so the level does not ripple.
        for (int k = 0; k < taps; ++k)
            row[k] = static_cast<float>(row[k] / sum);
    }
    return table;
}

// Building a table costs more than converting a window, and a folder mostly
// holds one rate, so the last table built is kept.
std::shared_ptr<const std::vector<float>> tableFor(long from, long to, double step, int halfTaps, int phases)
{
    static std::mutex mutex;
    static long lastFrom = 0, lastTo = 0;
    static std::shared_ptr<const std::vector<float>> last;
    const std::lock_guard<std::mutex> lock(mutex);
    if (!last || from != lastFrom || to != lastTo) {
        last = std::make_shared<const std::vector<float>>(buildTable(step, halfTaps, phases));
        lastFrom = from;
        lastTo = to;
    }
    return last;
}

} // namespace

Resampler::Resampler(long from, long to)
    : step_(static_cast<double>(from) / static_cast<double>(to))
{
    const int reach = static_cast<int>(std::ceil(8 * std::max(1.0, step_)));
    halfTaps_ = (reach + kLanes / 2 - 1) / (kLanes / 2) * (kLanes / 2); // whole lanes
    table_ = tableFor(from, to, step_, halfTaps_, kPhases);
}

void Resampler::run(const float *in, std::size_t inCount, double start, float *out,
                    std::size_t count) const
{
    const int taps = 2 * halfTaps_;
    const auto n = static_cast<long>(inCount);
    for (std::size_t j = 0; j < count; ++j) {
        const double pos = start + static_cast<double>(j) * step_;
        const double base = std::floor(pos);
        const int phase = static_cast<int>(std::lround((pos - base) * kPhases));
        const float *row = &(*table_)[static_cast<std::size_t>(phase) * taps];
        const long first = static_cast<long>(base) - halfTaps_ + 1;
        float acc = 0;
        if (first >= 0 && first + taps <= n) {
            // Independent partial sums: a single running sum would be one
            // long dependency chain the compiler may not reorder.
            const float *x = in + first;
            float lanes[kLanes] = {};
            for (int k = 0; k < taps; k += kLanes)
                for (int l = 0; l < kLanes; ++l)
                    lanes[l] += x[k + l] * row[k + l];
            acc = ((lanes[0] + lanes[4]) + (lanes[1] + lanes[5])) + ((lanes[2] + lanes[6]) + (lanes[3] + lanes[7]));
        } else {
            for (int k = 0; k < taps; ++k) {
                const long i = first + k;
                if (i >= 0 && i < n)
                    acc += in[i] * row[k];
            }
        }
        out[j] = acc;
    }
}

} // namespace trm
