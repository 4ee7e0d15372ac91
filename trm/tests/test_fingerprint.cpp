/*
 * Checks audio fingerprinting on seeded noise: that its bits ignore gain, tell unrelated signals
 * apart and can be located inside a longer stretch, that silence is weighed properly, and that the
 * optional fine levels are right. Samples go through a fresh Fingerprinter into a Stretch of
 * 32-bit words; a Print cut from one stretch is then compared with another, at a given place or at
 * the best one. Seeds are fixed, so a failure repeats with the same samples.
 */
#include "fingerprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <vector>

namespace {

using trm::fp::kHop;

// Band-limited noise: a stand-in for music that fills every analysis band.
std::vector<float> noise(unsigned seed, std::size_t count, float sigma = 0.3f)
{
    std::mt19937 rng(seed);
    std::normal_distribution<float> n(0, sigma);
    std::vector<float> s(count);
    for (float &v : s)
        v = n(rng);
    return s;
}

// The count is in words, not samples, and the offset is in samples. The caller must leave enough
// signal after the offset, as nothing here checks it.
trm::Stretch wordsOf(const std::vector<float> &signal, std::size_t offset, int count)
{
    trm::Fingerprinter f;
    trm::Stretch s;
    f.analyze(&signal[offset], count, s);
    return s;
}

constexpr int kWords = 64;
// The 64 extra hops leave room for stretches that start well into the signal, such as the one at
// hop 60.
const std::size_t kLength = static_cast<std::size_t>(trm::fp::samplesFor(kWords)) + 64 * kHop;

// The second stretch needs at least as many words as the first, whose size sets the loop. Two
// 64-word stretches give 2048 bits, so a limit of 0.005 allows 10 differing bits. An empty first
// stretch would give NaN, which fails the comparisons below.
double bitErrorRate(const trm::Stretch &a, const trm::Stretch &b)
{
    int errors = 0;
    for (int i = 0; i < a.size(); ++i)
        errors += std::popcount(a.bits[i] ^ b.bits[i]);
    return errors / (32.0 * a.size());
}

TEST(Fingerprint, CountsTheBitsThatDifferAsThePopulationCountDoes)
{
    std::vector<std::uint32_t> words = {0, 1, 0x80000000u, 0xffffffffu, 0x55555555u, 0xaaaaaaaau, 0x0f0f0f0fu};
    std::mt19937 rng(7);
    for (int i = 0; i < 1000; ++i)
        words.push_back(static_cast<std::uint32_t>(rng()));
    for (const std::uint32_t w : words)
        EXPECT_EQ(trm::bitsSet(w), std::popcount(w)) << w;
}

TEST(Fingerprint, IgnoresGainAndTellsUnrelatedSignalsApart)
{
    const std::vector<float> signal = noise(1, kLength);
    std::vector<float> louder = signal;
    for (float &v : louder)
        v *= 1.122f; // +1 dB
    EXPECT_LT(bitErrorRate(wordsOf(signal, 0, kWords), wordsOf(louder, 0, kWords)), 0.005);
    const double unrelated = bitErrorRate(wordsOf(signal, 0, kWords), wordsOf(noise(2, kLength), 0, kWords));
    // Unrelated bits differ about half the time. The upper bound matters too, since a rate near 1
    // would mean inverted bits, not independent ones.
    EXPECT_GT(unrelated, 0.4);
    EXPECT_LT(unrelated, 0.6);
}

TEST(Fingerprint, FindsAPrintWhereItLiesInALongerStretch)
{
    const std::vector<float> signal = noise(3, kLength);
    const trm::Stretch wide = wordsOf(signal, 0, kWords);
    for (int at : {0, 5, 17, kWords - trm::Print<8>::kSpanWords}) {
        const trm::Print<8> p = trm::printAt<8>(wordsOf(signal, static_cast<std::size_t>(at) * kHop, 16), 0);
        const trm::Fit fit = trm::bestFit(p, wide, 3);
        EXPECT_EQ(fit.first, at);
        // A shift by whole hops frames the very same samples, so the match must be exact, not just
        // close.
        EXPECT_EQ(fit.agreement.rate(), 0.0) << at;
    }
    // Elsewhere in the same signal, it fits nowhere well.
    const trm::Print<8> far = trm::printAt<8>(wordsOf(signal, 60 * kHop, 16), 0);
    // The print starts at word 60 and only words 0 to 29 are searched, so its true place is out of
    // reach. The limit is below the 0.4 used above because the best fit picks the lowest rate
    // among many places.
    EXPECT_GT(trm::bestFit(far, wordsOf(signal, 0, 30), 3).agreement.rate(), 0.3);
}

TEST(Fingerprint, SilenceIsNoEvidenceButSoundAgainstSilenceIsAMismatch)
{
    const std::vector<float> silence(kLength, 0.0f), loud = noise(4, kLength), faint = noise(5, kLength, 3e-3f),
                                                     hiss = noise(6, kLength, 1e-5f);
    struct Case {
        const char *what;
        const std::vector<float> &kept, &later;
        // Where this is 0, possibly no bits are compared; the rate must then still be 0, as NaN
        // would fail both bounds.
        long minBits; // compared
        double low, high;
    };
    const Case cases[] = {
        {"silence against -100 dB hiss", silence, hiss, 0, 0.0, 0.0},
        {"silence against sound", silence, loud, 8 * 32, 1.0, 1.0},
        {"sound against silence", loud, silence, 8 * 32, 1.0, 1.0},
        // -50 dB: too soft to call a mismatch against silence, and no match.
        {"silence against faint sound", silence, faint, 0, 0.0, 0.0},
        {"faint against loud sound of another kind", faint, loud, 8 * 32, 0.35, 0.65},
    };
    for (const Case &c : cases) {
        const trm::Print<8> p = trm::printAt<8>(wordsOf(c.kept, 0, 16), 0);
        const trm::Agreement a = trm::compare(p, wordsOf(c.later, 0, 16), 0);
        EXPECT_GE(a.bits, c.minBits) << c.what;
        EXPECT_GE(a.rate(), c.low) << c.what;
        EXPECT_LE(a.rate(), c.high) << c.what;
    }
}

TEST(Fingerprint, FineLevelsAreWholeDecibelsOfEachBin)
{
    // A tone and faint noise, so that the levels span some 100 dB; word 0
    // is the frame one hop in, windowed as the fingerprint windows it.
    std::vector<float> signal = noise(7, kLength, 1e-4f);
    for (std::size_t i = 0; i < signal.size(); ++i)
        signal[i] += static_cast<float>(0.25 * std::sin(2 * M_PI * 1000 * static_cast<double>(i) / trm::fp::kRate));
    trm::Fingerprinter f;
    trm::Stretch s;
    f.analyze(signal.data(), 4, s, true);
    // Stops the test here on a wrong size, because the loop below indexes the levels.
    ASSERT_EQ(s.fine.size(), 4u * trm::fine::kBins);
    std::vector<float> frame(trm::fp::kFrameSize), power(trm::fp::kFrameSize / 2 + 1);
    for (int i = 0; i < trm::fp::kFrameSize; ++i)
        frame[i] = signal[kHop + i] * static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * i / trm::fp::kFrameSize));
    trm::PowerSpectrum(trm::fp::kFrameSize).compute(frame.data(), power.data());
    int lowest = 255, highest = 0;
    for (int b = 0; b < trm::fine::kBins; ++b) {
        // The small term keeps the logarithm finite, and the offset puts its floor at zero: a
        // power of 0 gives -120 + 120 = 0 dB, a power of 1 gives 120.
        const double db = 10 * std::log10(static_cast<double>(power[trm::fine::kFirstBin + b]) + 1e-12) + 120;
        // Rounding to whole decibels accounts for up to 0.5; the rest is slack for float
        // arithmetic.
        EXPECT_NEAR(s.fine[b], db, 0.55) << "bin " << b;
        lowest = std::min<int>(lowest, s.fine[b]);
        highest = std::max<int>(highest, s.fine[b]);
    }
    EXPECT_GT(highest - lowest, 60);
    // The same stretch is reused while it still holds levels, so this also shows that they are
    // cleared.
    f.analyze(signal.data(), 4, s, false);
    EXPECT_TRUE(s.fine.empty()); // only where shapes are asked for
}

} // namespace
