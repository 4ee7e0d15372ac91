#include "fingerprint.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace trm {

WindowAnalyzer::WindowAnalyzer()
    : spectrum_(fp::kFrameSize), window_(fp::kFrameSize), frame_(fp::kFrameSize),
      power_(fp::kFrameSize / 2 + 1)
{
    for (int i = 0; i < fp::kFrameSize; ++i)
        window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * i / fp::kFrameSize));
    // Logarithmically spaced bands, as pitch is heard.
    const double binHz = static_cast<double>(fp::kRate) / fp::kFrameSize;
    for (int b = 0; b <= fp::kBands; ++b) {
        const double hz = fp::kLowHz * std::pow(fp::kHighHz / fp::kLowHz,
                                                static_cast<double>(b) / fp::kBands);
        bandEdges_[b] = static_cast<int>(std::lround(hz / binHz));
    }
}

void WindowAnalyzer::analyze(const float *samples, std::uint32_t *words)
{
    std::array<float, fp::kBands> previous{}, current{};
    for (int f = 0; f < fp::kProbeFrames; ++f) {
        const float *in = samples + static_cast<std::ptrdiff_t>(f) * fp::kHop;
        for (int i = 0; i < fp::kFrameSize; ++i)
            frame_[i] = in[i] * window_[i];
        spectrum_.compute(frame_.data(), power_.data());
        for (int b = 0; b < fp::kBands; ++b) {
            float e = 0;
            for (int k = bandEdges_[b]; k < bandEdges_[b + 1]; ++k)
                e += power_[k];
            current[b] = e;
        }
        if (f > 0) {
            std::uint32_t word = 0;
            for (int b = 0; b + 1 < fp::kBands; ++b) {
                const float now = current[b] - current[b + 1];
                const float before = previous[b] - previous[b + 1];
                word |= static_cast<std::uint32_t>(now - before > 0) << b;
            }
            words[f - 1] = word;
        }
        previous = current;
    }
}

KeptPrint keep(const Probe &probe)
{
    KeptPrint kept;
    kept.durationMs = static_cast<std::int32_t>(probe.durationMs);
    for (int w = 0; w < fp::kWindows; ++w)
        for (int i = 0; i < fp::kKeptPerWindow; ++i)
            kept.words[w * fp::kKeptPerWindow + i] =
                probe.words[w * fp::kProbeWords + fp::kMaxShift + i * fp::kKeptStride];
    return kept;
}

double bitErrorRate(const KeptPrint &kept, const Probe &probe)
{
    int errors = 0;
    for (int w = 0; w < fp::kWindows; ++w) {
        const std::uint32_t *k = &kept.words[w * fp::kKeptPerWindow];
        const std::uint32_t *p = &probe.words[w * fp::kProbeWords];
        int best = fp::kKeptPerWindow * 32;
        for (int shift = 0; shift <= 2 * fp::kMaxShift; ++shift) {
            int e = 0;
            for (int i = 0; i < fp::kKeptPerWindow; ++i)
                e += std::popcount(k[i] ^ p[shift + i * fp::kKeptStride]);
            best = std::min(best, e);
        }
        errors += best;
    }
    return static_cast<double>(errors) / (fp::kKeptWords * 32);
}

} // namespace trm
