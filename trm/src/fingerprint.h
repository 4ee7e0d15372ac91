// The acoustic fingerprint: 32-bit words, one per short analysis step, each
// bit the sign of how the energy difference of two neighbouring frequency
// bands changes from one step to the next. Signs of energy differences do not
// care about gain, and lossy codecs rarely flip them in the bands used here.
#pragma once

#include "fft.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

namespace trm {

namespace fp {
constexpr long kRate = 11025;     // analysis rate, Hz
constexpr int kFrameSize = 2048;  // samples per analysis frame (0.19 s)
constexpr int kHop = 128;         // samples between words (11.6 ms)
constexpr int kBands = 33;        // 32 band pairs, one bit each
constexpr double kLowHz = 300;
constexpr double kHighHz = 3000;
constexpr double kSilenceDb = -70; // in-band level, relative to full scale

// A track is probed in short windows spread evenly over its whole length.
constexpr int kWindows = 16;
constexpr int kKeptPerWindow = 8; // words kept per window for later matches
constexpr int kKeptStride = 2;    // hops between kept words
// Hops by which a later file may be shifted against the kept words (encoder
// delays, missing gapless information).
constexpr int kMaxShift = 6;

constexpr int kProbeWords = (kKeptPerWindow - 1) * kKeptStride + 2 * kMaxShift + 1;
constexpr int kProbeFrames = kProbeWords + 1; // the first only serves the time step
constexpr int kWindowSamples = (kProbeFrames - 1) * kHop + kFrameSize;
constexpr int kKeptWords = kWindows * kKeptPerWindow;
} // namespace fp

// The words of silence say nothing about a recording, so each word carries a
// flag for "too quiet to tell"; matching skips what both files have silent
// and counts silence against sound as a full mismatch. Without this, two
// different songs after equally long stretches of silence would match.
using WindowSilence = std::bitset<fp::kProbeWords>;

// All that is measured about one file.
struct Probe {
    std::int64_t durationMs = 0;
    std::array<std::uint32_t, fp::kWindows * fp::kProbeWords> words{};
    std::array<WindowSilence, fp::kWindows> silent{};
};

// What is remembered of a group's first file: 4 + 512 + 16 bytes.
struct KeptPrint {
    std::int32_t durationMs = 0;
    std::array<std::uint32_t, fp::kKeptWords> words{};
    std::bitset<fp::kKeptWords> silent;
};

// Turns one window of samples at fp::kRate into its words.
class WindowAnalyzer {
public:
    WindowAnalyzer();
    // samples: fp::kWindowSamples; words: fp::kProbeWords.
    void analyze(const float *samples, std::uint32_t *words, WindowSilence &silent);

private:
    PowerSpectrum spectrum_;
    std::vector<float> window_, frame_, power_;
    std::array<int, fp::kBands + 1> bandEdges_{}; // bins; band b is [edge b, edge b+1)
    float silentEnergy_ = 0; // in-band frame energy below which a frame is silent
};

// The kept part of a probe: its words without the shift margins.
KeptPrint keep(const Probe &probe);

// Share of differing bits between a kept print and a probe, each window at
// the shift that fits it best; 0 for the same audio, about 0.5 for unrelated.
double bitErrorRate(const KeptPrint &kept, const Probe &probe);

} // namespace trm
