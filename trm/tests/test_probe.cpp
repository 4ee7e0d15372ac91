/*
 * Takes outlines and stretches of audio computed from a formula, so that the true start, end and
 * length are known in advance. A test builds a SyntheticSource from a sample rate, a length in
 * samples at that rate and a function of seconds, opens a StretchReader on it, and checks the
 * words of one stretch or the fields of an Outline. Outline positions count samples at
 * trm::fp::kRate whatever the source's rate, so they are divided by it before being compared with
 * seconds.
 */
#include "outline.h"
#include "synthetic_source.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

namespace {

using trmtest::chords;
using trmtest::SyntheticSource;

float song(double t) { return chords(1, t); }

// Empty if the reader will not open or no outline can be taken, so a caller cannot tell which of
// the two refused.
std::optional<trm::Outline> outlineOf(SyntheticSource &source)
{
    std::optional<trm::StretchReader> reader = trm::StretchReader::open(source);
    if (!reader)
        return std::nullopt;
    return trm::takeOutline(*reader);
}

TEST(Probe, MeasuresTheSameAudioAlikeAtEveryRate)
{
    const auto wordsAt = [](long rate) {
        SyntheticSource source(rate, 60 * static_cast<std::int64_t>(rate), song);
        std::optional<trm::StretchReader> reader = trm::StretchReader::open(source);
        trm::Stretch s;
        // EXPECT, as a fatal assertion cannot be used in a lambda that returns a value. After a
        // failed open the && skips the read and s stays as constructed.
        EXPECT_TRUE(reader && reader->read(20.3 * trm::fp::kRate, 40, s)) << rate;
        return s;
    };
    const trm::Stretch expected = wordsAt(trm::fp::kRate);
    for (long rate : {8000L, 12000L, 22050L, 44100L, 48000L}) {
        const trm::Stretch got = wordsAt(rate);
        ASSERT_EQ(got.size(), expected.size());
        int errors = 0;
        for (int i = 0; i < got.size(); ++i)
            errors += std::popcount(got.bits[i] ^ expected.bits[i]);
        // Unrelated words differ in about half their bits; less than a tenth is allowed here. For
        // 40 words of 32 bits that is fewer than 128 of 1280.
        EXPECT_LT(errors, 0.1 * 32 * got.size()) << rate;
    }
}

TEST(Probe, FindsTheAudibleSpanWhateverSilenceSurroundsIt)
{
    struct Case {
        double before, after;
    };
    for (const Case c : {Case{0, 0}, Case{0.3, 0.5}, Case{2.5, 5}, Case{1, 0}, Case{0, 2}, Case{12, 30}}) {
        const double length = 40 + c.before + c.after;
        SyntheticSource source(22050, static_cast<std::int64_t>(length * 22050), [=](double t) {
            // The song's clock starts with the sound, so each case holds the same 40 s. Case{2.5,
            // 5} is 47.5 s long and sounds from 2.5 to 42.5.
            return t >= c.before && t < c.before + 40 ? song(t - c.before) : 0.0f;
        });
        const auto o = outlineOf(source);
        ASSERT_TRUE(o);
        EXPECT_FALSE(o->silent);
        EXPECT_NEAR(o->start / trm::fp::kRate, c.before, 0.03) << c.before << " s before";
        EXPECT_NEAR(o->end / trm::fp::kRate, c.before + 40, 0.03) << c.after << " s after";
        EXPECT_GT(o->headAt, o->start);
        EXPECT_LT(o->tailAt, o->end);
    }
}

TEST(Probe, TellsSilenceAndInaudibleHissFromSoftSound)
{
    struct Case {
        const char *what;
        float level;
        bool silent;
    };
    const Case cases[] = {
        {"digital silence", 0, true},
        {"a tone at -80 dBFS", 1e-4f, true},
        {"a tone at -60 dBFS", 1e-3f, false},
        {"a tone at -20 dBFS", 0.1f, false},
    };
    for (const Case &c : cases) {
        SyntheticSource source(44100, 20 * 44100, [&](double t) {
            // The factor sqrt(2) makes level the RMS value instead of the peak: 20 * log10(1e-4) =
            // -80 dB.
            return c.level * static_cast<float>(std::sqrt(2.0) * std::sin(2 * M_PI * 440 * t));
        });
        const auto o = outlineOf(source);
        ASSERT_TRUE(o) << c.what;
        EXPECT_EQ(o->silent, c.silent) << c.what;
    }
    // Sound after a long silence is still sound, found where it starts to
    // within the sparse scan's step.
    SyntheticSource late(11025, 200 * 11025, [](double t) { return t < 130 ? 0.0f : song(t); });
    const auto o = outlineOf(late);
    ASSERT_TRUE(o);
    EXPECT_FALSE(o->silent);
    EXPECT_NEAR(o->start / trm::fp::kRate, 130, 2.5);
}

TEST(Probe, ReadsTheSameSmallAmountWhateverTheLength)
{
    std::vector<std::int64_t> read;
    for (std::int64_t minutes : {4, 60}) {
        SyntheticSource source(44100, minutes * 60 * 44100, song);
        ASSERT_TRUE(outlineOf(source));
        read.push_back(source.samplesRead);
    }
    // Equal to the sample, though the second source is fifteen times as long.
    EXPECT_EQ(read[0], read[1]);
    EXPECT_LT(read[0], 3 * 44100) << "more than 3 s decoded";
}

TEST(Probe, RefusesStreamsThatAreTooShortOrBroken)
{
    struct Case {
        const char *what;
        std::int64_t length;
        std::int64_t decodable;
        bool failSeek, failRead;
    };
    const Case cases[] = {
        {"under half a second", 44100 * 4 / 10, -1, false, false},
        {"empty", 0, -1, false, false},
        {"decodes a sixth of its length", 60 * 44100, 10 * 44100, false, false},
        {"cannot seek", 60 * 44100, -1, true, false},
        {"cannot decode", 60 * 44100, -1, false, true},
        // Lengths only a damaged header claims; Ogg's is a 64-bit field.
        {"25 days long", 25LL * 24 * 3600 * 44100, -1, false, false},
        {"as long as a length can be", std::numeric_limits<std::int64_t>::max() - 100, -1, false, false},
    };
    for (const Case &c : cases) {
        SyntheticSource source(44100, c.length, song);
        source.decodable = c.decodable;
        source.failSeek = c.failSeek;
        source.failRead = c.failRead;
        EXPECT_FALSE(outlineOf(source)) << c.what;
    }
}

TEST(Probe, CopesWithTracksShorterThanAPrint)
{
    // Half a second, 22050 samples, must pass where 0.4 s is refused above; its duration is 22050
    // * 1000 / 44100 = 500 ms.
    for (std::int64_t length : {22050, 44100, 3 * 44100}) {
        SyntheticSource source(44100, length, song);
        const auto o = outlineOf(source);
        ASSERT_TRUE(o) << length;
        EXPECT_EQ(o->durationMs, length * 1000 / 44100);
        EXPECT_LE(o->start, o->headAt);
        EXPECT_LE(o->tailAt, o->end);
    }
}

} // namespace
