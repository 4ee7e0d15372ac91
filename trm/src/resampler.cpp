#include "resampler.h"

#include <algorithm>
#include <cmath>

namespace trm {

Resampler::Resampler(long from, long to)
    : step_(static_cast<double>(from) / static_cast<double>(to))
{
    // When shrinking, the cut-off follows the new Nyquist rate and the kernel
    // widens with it; a little below Nyquist so the transition band does not
    // alias into the top of the output.
    const double shrink = std::max(1.0, step_);
    const double cutoff = 0.5 * 0.9 / shrink; // cycles per source sample
    halfTaps_ = static_cast<int>(std::ceil(8 * shrink));
    const int taps = 2 * halfTaps_;
    table_.resize(static_cast<std::size_t>(kPhases + 1) * taps);
    for (int p = 0; p <= kPhases; ++p) {
        const double frac = static_cast<double>(p) / kPhases;
        double sum = 0;
        float *row = &table_[static_cast<std::size_t>(p) * taps];
        for (int k = 0; k < taps; ++k) {
            const double x = (k - halfTaps_ + 1) - frac;
            const double u = x / halfTaps_;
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
        const float *row = &table_[static_cast<std::size_t>(phase) * taps];
        const long first = static_cast<long>(base) - halfTaps_ + 1;
        float acc = 0;
        if (first >= 0 && first + taps <= n) {
            for (int k = 0; k < taps; ++k)
                acc += in[first + k] * row[k];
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
