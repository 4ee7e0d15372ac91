#include "audio_source.h"
#include "support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using trmtest::fixture;

struct Backend {
    const char *name;
    std::unique_ptr<trm::AudioSource> (*open)(const char *);
    const char *extension;
    const char *other;
};

const Backend kMpeg{"mpg123", trm::openMpeg, ".mp3", ".ogg"};
const Backend kVorbis{"vorbis", trm::openVorbis, ".ogg", ".mp3"};

class Decoder : public ::testing::TestWithParam<Backend> {
protected:
    std::string file(const std::string &stem) const { return fixture(stem + GetParam().extension); }
};

TEST_P(Decoder, KnowsTheExactLengthWithoutDecoding)
{
    for (const char *stem : {"a", "a_retag", "c_cut", "short"}) {
        const auto source = GetParam().open(file(stem).c_str());
        ASSERT_TRUE(source) << stem;
        const trm::StreamInfo info = source->info();
        ASSERT_GT(info.rate, 0);
        const double seconds = static_cast<double>(info.length) / info.rate;
        const double expected = std::string(stem) == "c_cut" ? 10 : std::string(stem) == "short" ? 2 : 20;
        EXPECT_NEAR(seconds, expected, 0.005) << stem;
    }
}

TEST_P(Decoder, TrustsWhatIsThereOverWhatAHeaderPromises)
{
    // Cut in the middle of a frame or page, as an interrupted copy is; an
    // MP3's header frame still claims the full 20 s.
    const std::string whole = trmtest::readAll(file("a"));
    const trmtest::TempFile half(whole.substr(0, whole.size() / 2 + 77), GetParam().extension);
    const auto source = GetParam().open(half.path());
    ASSERT_TRUE(source);
    const double seconds = static_cast<double>(source->info().length) / source->info().rate;
    EXPECT_GT(seconds, 8.5);
    EXPECT_LT(seconds, 11.5);
}

TEST_P(Decoder, SeeksToTheSampleItWouldReachByReading)
{
    const auto linear = GetParam().open(file("a").c_str());
    const auto seeking = GetParam().open(file("a").c_str());
    ASSERT_TRUE(linear && seeking);
    const std::int64_t target = 7 * linear->info().rate + 123;
    std::vector<float> skipped(4096), expected(2000), got(2000);
    for (std::int64_t done = 0; done < target;) {
        const long n = linear->read(skipped.data(), static_cast<long>(std::min<std::int64_t>(4096, target - done)));
        ASSERT_GT(n, 0);
        done += n;
    }
    ASSERT_TRUE(seeking->seek(target));
    for (std::vector<float> *buf : {&expected, &got}) {
        trm::AudioSource &s = buf == &expected ? *linear : *seeking;
        for (long done = 0; done < 2000;) {
            const long n = s.read(buf->data() + done, 2000 - done);
            ASSERT_GT(n, 0);
            done += n;
        }
    }
    double worst = 0, level = 0;
    for (int i = 0; i < 2000; ++i) {
        worst = std::max(worst, static_cast<double>(std::abs(expected[i] - got[i])));
        level = std::max(level, static_cast<double>(std::abs(expected[i])));
    }
    EXPECT_GT(level, 0.01) << "the probe fell into a pause; pick another spot";
    EXPECT_LT(worst, 0.01 * level);
}

TEST_P(Decoder, RefusesWhatIsNotItsFormat)
{
    const Backend &b = GetParam();
    const std::string same = trmtest::readAll(file("a"));
    const std::string other = trmtest::readAll(fixture(std::string("a") + b.other));
    ASSERT_FALSE(same.empty());
    for (const trmtest::BadInput &bad : trmtest::badInputs(same, other)) {
        const trmtest::TempFile f(bad.bytes, b.extension);
        EXPECT_FALSE(b.open(f.path())) << bad.what;
    }
    EXPECT_FALSE(b.open("/nonexistent/file.x"));
    EXPECT_FALSE(b.open(TRM_FIXTURE_DIR)) << "a folder";
    EXPECT_FALSE(b.open("/dev/zero")) << "a device that never ends";
    // A pipe nobody writes to: opening it for reading would wait forever.
    const std::string fifo = std::string(TRM_FIXTURE_DIR) + "/../fifo-" + b.name + std::to_string(getpid());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(b.open(fifo.c_str())) << "a named pipe";
    std::remove(fifo.c_str());
}

INSTANTIATE_TEST_SUITE_P(Backends, Decoder, ::testing::Values(kMpeg, kVorbis),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Decoders, DecodeAtAReducedRateWhereThatLosesNothing)
{
    // 44.1 kHz files: mpg123 brings them down to a quarter, Vorbis to half.
    const struct {
        const Backend &backend;
        long rate;
    } cases[] = {{kMpeg, 11025}, {kVorbis, 22050}};
    for (const auto &c : cases) {
        const auto source = c.backend.open(fixture(std::string("a") + c.backend.extension).c_str());
        ASSERT_TRUE(source) << c.backend.name;
        EXPECT_EQ(source->info().rate, c.rate) << c.backend.name;
    }
}

} // namespace
