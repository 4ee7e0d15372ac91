#include "probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

// A stream computed on the fly, so that hour-long tracks cost nothing; it
// counts what is read and can be told to fail.
class SyntheticSource : public trm::AudioSource {
public:
    SyntheticSource(long rate, std::int64_t length, std::function<float(double)> signal)
        : rate_(rate), length_(length), signal_(std::move(signal)) {}

    std::int64_t decodable = -1; // samples that actually decode; -1: all
    bool failSeek = false;
    bool failRead = false;
    std::int64_t samplesRead = 0;

    trm::StreamInfo info() const override { return {rate_, length_}; }
    bool seek(std::int64_t pos) override
    {
        pos_ = pos;
        return !failSeek && pos >= 0 && pos < length_;
    }
    long read(float *out, long max) override
    {
        if (failRead)
            return -1;
        const std::int64_t end = decodable >= 0 ? std::min(decodable, length_) : length_;
        const long n = static_cast<long>(std::max<std::int64_t>(0, std::min<std::int64_t>(max, end - pos_)));
        for (long i = 0; i < n; ++i)
            out[i] = signal_(static_cast<double>(pos_ + i) / rate_);
        pos_ += n;
        samplesRead += n;
        return n;
    }

private:
    long rate_;
    std::int64_t length_;
    std::function<float(double)> signal_;
    std::int64_t pos_ = 0;
};

// Chords that change every 150 ms, all below 4 kHz so that every analysis
// rate holds them: a signal defined in time, not in samples.
float chords(double t)
{
    const int step = static_cast<int>(t / 0.15);
    std::uint32_t h = static_cast<std::uint32_t>(step) * 2654435761u;
    float v = 0;
    for (int k = 0; k < 4; ++k) {
        h = h * 1664525u + 1013904223u;
        const double hz = 200 + (h >> 8) % 3500;
        v += static_cast<float>(0.2 * std::sin(2 * M_PI * hz * t));
    }
    return v;
}

double errorRate(const trm::Probe &a, const trm::Probe &b) { return trm::bitErrorRate(trm::keep(a), b); }

TEST(Probe, MeasuresTheSameAudioAlikeAtEveryRate)
{
    SyntheticSource reference(trm::fp::kRate, 180 * trm::fp::kRate, chords);
    const auto expected = trm::takeProbe(reference);
    ASSERT_TRUE(expected);
    EXPECT_EQ(expected->durationMs, 180000);
    for (long rate : {8000L, 12000L, 22050L, 44100L, 48000L}) {
        SyntheticSource source(rate, 180 * static_cast<std::int64_t>(rate), chords);
        const auto probe = trm::takeProbe(source);
        ASSERT_TRUE(probe) << rate;
        EXPECT_EQ(probe->durationMs, 180000) << rate;
        EXPECT_LT(errorRate(*expected, *probe), 0.1) << rate;
    }
}

TEST(Probe, ReadsTheSameSmallAmountWhateverTheLength)
{
    std::vector<std::int64_t> read;
    for (std::int64_t minutes : {4, 60}) {
        SyntheticSource source(44100, minutes * 60 * 44100, chords);
        ASSERT_TRUE(trm::takeProbe(source));
        read.push_back(source.samplesRead);
    }
    EXPECT_EQ(read[0], read[1]);
    EXPECT_LT(read[0], 12 * 44100) << "more than 12 s decoded";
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
        SyntheticSource source(44100, c.length, chords);
        source.decodable = c.decodable;
        source.failSeek = c.failSeek;
        source.failRead = c.failRead;
        EXPECT_FALSE(trm::takeProbe(source)) << c.what;
    }
}

TEST(Probe, CopesWithTracksShorterThanAWindow)
{
    for (std::int64_t length : {22050, 44100, 3 * 44100}) {
        SyntheticSource source(44100, length, chords);
        const auto probe = trm::takeProbe(source);
        ASSERT_TRUE(probe) << length;
        EXPECT_EQ(probe->durationMs, length * 1000 / 44100);
    }
}

TEST(Probe, SilenceOfDifferentLengthsKeepsItsLength)
{
    const auto silence = [](double) { return 0.0f; };
    SyntheticSource ten(44100, 10 * 44100, silence), twelve(44100, 12 * 44100, silence);
    const auto a = trm::takeProbe(ten), b = trm::takeProbe(twelve);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->durationMs, b->durationMs);
}

} // namespace
