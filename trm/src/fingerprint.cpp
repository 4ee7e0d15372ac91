/*
 * Turns samples into one word of bits per hop, with a loudness level and, on request, coarse and
 * fine spectra in whole dB. The constructor works out the window, the band edges and the energy
 * thresholds once; analyze then slides a windowed frame along the samples and compares each
 * frame's band energies with those of the frame before. The spectrum object and power buffer are
 * scratch shared by all calls, so one Fingerprinter must not analyze on two threads at once.
 */
#include "fingerprint.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace trm {
namespace {

// Whole dB above a floor far below anything audible, so that a byte holds it.
void shapeOf(const float *power, const std::array<int, shape::kBands + 1> &edges, std::uint8_t *out)
{
    for (int b = 0; b < shape::kBands; ++b) {
        float e = 0;
        // Low bands can be narrower than a bin, so two edges may round to the same one: edges 5
        // and 5 still read bin 5.
        for (int k = edges[b]; k < std::max(edges[b + 1], edges[b] + 1); ++k)
            e += power[k];
        // Silence comes out as -120 + 120 = 0, and an energy of 1 as 120.
        const double db = 10 * std::log10(static_cast<double>(e) + 1e-12) + 120;
        out[b] = static_cast<std::uint8_t>(std::clamp(std::lround(db), 0L, 255L));
    }
}

// The same whole dB for single bins, of which there are many more: log2
// from the float's exponent and a quadratic in its mantissa m, which
// stands for 1 + log2(m) (within 0.02 dB).
void fineOf(const float *power, std::uint8_t *out)
{
    for (int b = 0; b < fine::kBins; ++b) {
        const auto bits = std::bit_cast<std::uint32_t>(power[fine::kFirstBin + b] + 1e-12f);
        // Takes off 128, not the exponent bias of 127, because the quadratic already carries an
        // extra 1.
        const auto exponent = static_cast<float>(static_cast<int>(bits >> 23) - 128);
        const float m = std::bit_cast<float>((bits & 0x7fffffu) | 0x3f800000u);
        const float log2 = exponent + (-0.34484843f * m + 2.02466578f) * m - 0.67487759f;
        // The cast truncates, so the extra 0.5 rounds: power 1 gives about 120.51, stored as 120.
        const float db = log2 * 3.01029996f + 120.5f;
        out[b] = static_cast<std::uint8_t>(std::clamp(db, 0.0f, 255.0f));
    }
}

} // namespace

Fingerprinter::Fingerprinter() : spectrum_(fp::kFrameSize), window_(fp::kFrameSize), power_(fp::kFrameSize / 2 + 1)
{
    double windowPower = 0;
    for (int i = 0; i < fp::kFrameSize; ++i) {
        window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * i / fp::kFrameSize));
        windowPower += window_[i] * window_[i];
    }
    // Logarithmically spaced bands, as pitch is heard.
    const double binHz = static_cast<double>(fp::kRate) / fp::kFrameSize;
    for (int b = 0; b <= fp::kBands; ++b) {
        const double hz = fp::kLowHz * std::pow(fp::kHighHz / fp::kLowHz, static_cast<double>(b) / fp::kBands);
        bandEdges_[b] = static_cast<int>(std::lround(hz / binHz));
    }
    for (int b = 0; b <= shape::kBands; ++b) {
        // The exponent is negative for the first kBassBands edges, which carries the same
        // logarithmic spacing on below kLowHz.
        const double hz = shape::kLowHz * std::pow(shape::kHighHz / shape::kLowHz,
                                                   static_cast<double>(b - shape::kBassBands) / shape::kMusicBands);
        shapeEdges_[b] = static_cast<int>(std::lround(hz / binHz));
    }
    // White noise of variance v gives v * windowPower per bin on average.
    const double fullScale = (bandEdges_[fp::kBands] - bandEdges_[0]) * windowPower;
    quietEnergy_ = static_cast<float>(fullScale * std::pow(10.0, fp::kQuietDb / 10));
    loudEnergy_ = static_cast<float>(fullScale * std::pow(10.0, fp::kLoudDb / 10));
}

// Reads count * kHop + kFrameSize samples, so even a count of 0 needs one whole frame.
void Fingerprinter::analyze(const float *samples, int count, Stretch &out, bool withShape)
{
    out.bits.assign(static_cast<std::size_t>(count), 0);
    out.levels.assign(static_cast<std::size_t>(count), Level::Quiet);
    // Without shape these become empty, so a reused Stretch keeps no stale rows.
    out.shape.assign(withShape ? static_cast<std::size_t>(count) * shape::kBands : 0, 0);
    out.fine.assign(withShape ? static_cast<std::size_t>(count) * fine::kBins : 0, 0);
    std::array<float, fp::kBands> previous{}, current{};
    float previousTotal = 0;
    // One frame more than words: frame 0 only fills `previous`, and word f - 1 spans frames f - 1
    // and f.
    for (int f = 0; f <= count; ++f) {
        const float *in = samples + static_cast<std::ptrdiff_t>(f) * fp::kHop;
        spectrum_.compute(in, window_.data(), power_.data());
        float total = 0;
        for (int b = 0; b < fp::kBands; ++b) {
            float e = 0;
            for (int k = bandEdges_[b]; k < bandEdges_[b + 1]; ++k)
                e += power_[k];
            current[b] = e;
            total += e;
        }
        if (f > 0) {
            std::uint32_t word = 0;
            for (int b = 0; b + 1 < fp::kBands; ++b) {
                const float now = current[b] - current[b + 1];
                const float before = previous[b] - previous[b + 1];
                // Bit b is set when band b gained on band b + 1: energies 5 and 3, then 6 and 3,
                // give 3 - 2 > 0. No change gives 0, as in digital silence.
                word |= static_cast<std::uint32_t>(now - before > 0) << b;
            }
            // A word is as quiet as the quieter of its two frames.
            const float softer = std::min(total, previousTotal);
            out.bits[f - 1] = word;
            if (withShape) {
                // The shape row comes from the word's later frame alone.
                shapeOf(power_.data(), shapeEdges_,
                        out.shape.data() + static_cast<std::ptrdiff_t>(f - 1) * shape::kBands);
                fineOf(power_.data(), out.fine.data() + static_cast<std::ptrdiff_t>(f - 1) * fine::kBins);
            }
            out.levels[f - 1] = softer < quietEnergy_  ? Level::Quiet
                                : softer > loudEnergy_ ? Level::Loud
                                                       : Level::Faint;
        }
        previous = current;
        previousTotal = total;
    }
}

} // namespace trm
