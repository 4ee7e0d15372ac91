#include "fingerprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <vector>

namespace {

using trm::fp::kHop;
using trm::fp::kProbeWords;
using trm::fp::kWindowSamples;
using trm::fp::kWindows;

// Band-limited noise: a stand-in for music that fills every analysis band.
std::vector<float> noise(unsigned seed, std::size_t count)
{
    std::mt19937 rng(seed);
    std::normal_distribution<float> n(0, 0.3f);
    std::vector<float> s(count);
    for (float &v : s)
        v = n(rng);
    return s;
}

// A probe whose window w starts at w * spacing + offset in the signal.
trm::Probe probeOf(const std::vector<float> &signal, std::size_t offset, std::size_t spacing)
{
    trm::WindowAnalyzer analyzer;
    trm::Probe p;
    p.durationMs = 60000;
    for (int w = 0; w < kWindows; ++w)
        analyzer.analyze(&signal[w * spacing + offset], &p.words[w * kProbeWords], p.silent[w]);
    return p;
}

double wordErrorRate(const trm::Probe &a, const trm::Probe &b)
{
    int errors = 0;
    for (std::size_t i = 0; i < a.words.size(); ++i)
        errors += std::popcount(a.words[i] ^ b.words[i]);
    return errors / (32.0 * a.words.size());
}

constexpr std::size_t kSpacing = kWindowSamples + 1000;
constexpr std::size_t kMargin = 64 * kHop;

TEST(Fingerprint, IgnoresGain)
{
    const std::vector<float> signal = noise(1, kWindows * kSpacing + 2 * kMargin);
    std::vector<float> louder = signal;
    for (float &v : louder)
        v *= 1.122f; // +1 dB
    EXPECT_LT(wordErrorRate(probeOf(signal, 0, kSpacing), probeOf(louder, 0, kSpacing)), 0.005);
}

TEST(Fingerprint, UnrelatedSignalsDisagreeOnAboutHalfTheBits)
{
    const std::size_t n = kWindows * kSpacing + 2 * kMargin;
    const double rate = wordErrorRate(probeOf(noise(1, n), 0, kSpacing), probeOf(noise(2, n), 0, kSpacing));
    EXPECT_GT(rate, 0.4);
    EXPECT_LT(rate, 0.6);
}

TEST(Fingerprint, FindsTheSameAudioWithinTheShiftMarginOnly)
{
    const std::vector<float> signal = noise(3, kWindows * kSpacing + 2 * kMargin);
    const trm::KeptPrint kept = trm::keep(probeOf(signal, kMargin, kSpacing));
    struct Case {
        int hops;
        bool same;
    };
    for (const Case c : {Case{0, true}, Case{3, true}, Case{-trm::fp::kMaxShift, true},
                         Case{trm::fp::kMaxShift, true}, Case{40, false}, Case{-40, false}}) {
        const trm::Probe later = probeOf(signal, kMargin + c.hops * kHop, kSpacing);
        const double rate = trm::bitErrorRate(kept, later);
        if (c.same)
            EXPECT_EQ(rate, 0.0) << c.hops << " hops";
        else
            EXPECT_GT(rate, 0.3) << c.hops << " hops";
    }
}

TEST(Fingerprint, SilenceIsNoEvidenceOfTheSameRecording)
{
    // Different sound after the same long silence, as with hidden tracks.
    const std::size_t n = kWindows * kSpacing + 2 * kMargin;
    const auto afterSilence = [&](unsigned seed) {
        std::vector<float> s = noise(seed, n);
        std::fill(s.begin(), s.begin() + 12 * kSpacing, 0.0f);
        return s;
    };
    const std::vector<float> silence(n, 0.0f), quietNoise = [&] {
        std::vector<float> s = noise(9, n);
        for (float &v : s)
            v *= 1e-4f; // about -90 dB: dither, not music
        return s;
    }();
    struct Case {
        const char *what;
        std::vector<float> kept, later;
        double low, high;
    };
    const Case cases[] = {
        {"other sound after silence", afterSilence(1), afterSilence(2), 0.4, 1.0},
        {"the same sound after silence", afterSilence(1), afterSilence(1), 0.0, 0.0},
        {"silence against silence", silence, quietNoise, 0.0, 0.0},
        {"silence against sound", silence, noise(1, n), 0.99, 1.0},
    };
    for (const Case &c : cases) {
        const double rate = trm::bitErrorRate(trm::keep(probeOf(c.kept, kMargin, kSpacing)),
                                              probeOf(c.later, kMargin, kSpacing));
        EXPECT_GE(rate, c.low) << c.what;
        EXPECT_LE(rate, c.high) << c.what;
    }
}

TEST(Fingerprint, KeepsOnlyTheDurationAndTheUnshiftedWords)
{
    trm::Probe p;
    p.durationMs = 123456;
    for (std::size_t i = 0; i < p.words.size(); ++i)
        p.words[i] = static_cast<std::uint32_t>(i);
    const trm::KeptPrint kept = trm::keep(p);
    EXPECT_EQ(kept.durationMs, 123456);
    EXPECT_EQ(kept.words[0], static_cast<std::uint32_t>(trm::fp::kMaxShift));
    EXPECT_EQ(kept.words[trm::fp::kKeptPerWindow],
              static_cast<std::uint32_t>(kProbeWords + trm::fp::kMaxShift));
    EXPECT_EQ(trm::bitErrorRate(kept, p), 0.0);
    EXPECT_LE(sizeof(trm::KeptPrint), 536u);
}

} // namespace
