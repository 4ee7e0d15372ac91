#include "fingerprint.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace trm {

WindowAnalyzer::WindowAnalyzer()
    : spectrum_(fp::kFrameSize), window_(fp::kFrameSize), frame_(fp::kFrameSize),
      power_(fp::kFrameSize / 2 + 1)
{
    double windowPower = 0;
    for (int i = 0; i < fp::kFrameSize; ++i) {
        window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * i / fp::kFrameSize));
        windowPower += window_[i] * window_[i];
    }
    // Logarithmically spaced bands, as pitch is heard.
    const double binHz = static_cast<double>(fp::kRate) / fp::kFrameSize;
    for (int b = 0; b <= fp::kBands; ++b) {
        const double hz = fp::kLowHz * std::pow(fp::kHighHz / fp::kLowHz,
                                                static_cast<double>(b) / fp::kBands);
        bandEdges_[b] = static_cast<int>(std::lround(hz / binHz));
    }
    // White noise of variance v gives v * windowPower per bin on average.
    silentEnergy_ = static_cast<float>((bandEdges_[fp::kBands] - bandEdges_[0]) * windowPower *
                                       std::pow(10.0, fp::kSilenceDb / 10));
}

void WindowAnalyzer::analyze(const float *samples, std::uint32_t *words, WindowSilence &silent)
{
    std::array<float, fp::kBands> previous{}, current{};
    bool previousSilent = true;
    for (int f = 0; f < fp::kProbeFrames; ++f) {
        const float *in = samples + static_cast<std::ptrdiff_t>(f) * fp::kHop;
        for (int i = 0; i < fp::kFrameSize; ++i)
            frame_[i] = in[i] * window_[i];
        spectrum_.compute(frame_.data(), power_.data());
        float total = 0;
        for (int b = 0; b < fp::kBands; ++b) {
            float e = 0;
            for (int k = bandEdges_[b]; k < bandEdges_[b + 1]; ++k)
                e += power_[k];
            current[b] = e;
            total += e;
        }
        const bool currentSilent = total < silentEnergy_;
        if (f > 0) {
            silent[f - 1] = currentSilent || previousSilent;
            std::uint32_t word = 0;
            for (int b = 0; b + 1 < fp::kBands; ++b) {
                const float now = current[b] - current[b + 1];
                const float before = previous[b] - previous[b + 1];
                word |= static_cast<std::uint32_t>(now - before > 0) << b;
            }
            words[f - 1] = word;
        }
        previous = current;
        previousSilent = currentSilent;
    }
}

KeptPrint keep(const Probe &probe)
{
    KeptPrint kept;
    kept.durationMs = static_cast<std::int32_t>(probe.durationMs);
    for (int w = 0; w < fp::kWindows; ++w)
        for (int i = 0; i < fp::kKeptPerWindow; ++i) {
            const int from = fp::kMaxShift + i * fp::kKeptStride;
            kept.words[w * fp::kKeptPerWindow + i] = probe.words[w * fp::kProbeWords + from];
            kept.silent[w * fp::kKeptPerWindow + i] = probe.silent[w][from];
        }
    return kept;
}

double bitErrorRate(const KeptPrint &kept, const Probe &probe)
{
    long errors = 0, compared = 0;
    for (int w = 0; w < fp::kWindows; ++w) {
        const std::uint32_t *k = &kept.words[w * fp::kKeptPerWindow];
        const std::uint32_t *p = &probe.words[w * fp::kProbeWords];
        const WindowSilence &quiet = probe.silent[w];
        long bestErrors = 0, bestCompared = 0;
        for (int shift = 0; shift <= 2 * fp::kMaxShift; ++shift) {
            long e = 0, c = 0;
            for (int i = 0; i < fp::kKeptPerWindow; ++i) {
                const bool keptSilent = kept.silent[w * fp::kKeptPerWindow + i];
                const int at = shift + i * fp::kKeptStride;
                if (keptSilent && quiet[at])
                    continue;
                e += keptSilent != quiet[at] ? 32 : std::popcount(k[i] ^ p[at]);
                c += 32;
            }
            // A shift at which both are silent throughout agrees perfectly.
            const auto rate = [](long errs, long bits) { return bits ? double(errs) / double(bits) : 0.0; };
            if (shift == 0 || rate(e, c) < rate(bestErrors, bestCompared)) {
                bestErrors = e;
                bestCompared = c;
            }
        }
        errors += bestErrors;
        compared += bestCompared;
    }
    // Silence throughout both: the same (lack of) audio.
    return compared == 0 ? 0.0 : static_cast<double>(errors) / static_cast<double>(compared);
}

} // namespace trm
