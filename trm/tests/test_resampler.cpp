#include "resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<float> tone(double hz, long rate, int count)
{
    std::vector<float> s(count);
    for (int i = 0; i < count; ++i)
        s[i] = static_cast<float>(std::sin(2 * M_PI * hz * i / rate));
    return s;
}

struct Conversion {
    long from;
    long to;
};

std::string nameOf(const ::testing::TestParamInfo<Conversion> &info)
{
    return std::to_string(info.param.from) + "to" + std::to_string(info.param.to);
}

class ResamplerPassband : public ::testing::TestWithParam<Conversion> {};
class ResamplerStopband : public ::testing::TestWithParam<Conversion> {};

TEST_P(ResamplerPassband, KeepsAToneAtItsPitchAndLevel)
{
    const auto [from, to] = GetParam();
    const trm::Resampler r(from, to);
    const std::vector<float> in = tone(1000, from, from); // one second
    const int count = static_cast<int>(to / 2);
    std::vector<float> out(count);
    const double start = 0.25 * static_cast<double>(from); // away from the edges
    r.run(in.data(), in.size(), start, out.data(), out.size());
    double worst = 0;
    for (int j = 0; j < count; ++j) {
        const double t = start / from + static_cast<double>(j) / to;
        worst = std::max(worst, std::abs(out[j] - std::sin(2 * M_PI * 1000 * t)));
    }
    EXPECT_LT(worst, 0.02);
}

TEST_P(ResamplerStopband, RemovesWhatTheNewRateCannotHold)
{
    const auto [from, to] = GetParam();
    const trm::Resampler r(from, to);
    // Where it would alias into the bands the fingerprint reads.
    const std::vector<float> in = tone(0.75 * to, from, from);
    std::vector<float> out(to / 2);
    r.run(in.data(), in.size(), 0.25 * from, out.data(), out.size());
    double energy = 0;
    for (float v : out)
        energy += v * v;
    EXPECT_LT(std::sqrt(energy / out.size()), 0.02);
}

INSTANTIATE_TEST_SUITE_P(Rates, ResamplerPassband,
                         ::testing::Values(Conversion{44100, 11025}, Conversion{48000, 11025}, Conversion{12000, 11025},
                                           Conversion{8000, 11025}, Conversion{22050, 11025}),
                         nameOf);
// Only inputs that can hold a tone which would alias into the analysis bands.
INSTANTIATE_TEST_SUITE_P(Rates, ResamplerStopband,
                         ::testing::Values(Conversion{44100, 11025}, Conversion{48000, 11025},
                                           Conversion{22050, 11025}),
                         nameOf);

// A place in a file must give the same words whichever read covers it, so an
// output sample may not depend on how many are converted with it.
TEST_P(ResamplerPassband, GivesEachOutputTheSameValueInAnyCall)
{
    const auto [from, to] = GetParam();
    const trm::Resampler r(from, to);
    std::vector<float> in = tone(440, from, from / 4);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] += 0.3f * static_cast<float>(std::sin(0.37 * static_cast<double>(i * i % 1009)));
    const double start = 3.7; // so that the first kernels overhang the block
    const std::size_t count = static_cast<std::size_t>((static_cast<double>(in.size()) - start) / r.step()) + 3;
    std::vector<float> whole(count), single(1);
    r.run(in.data(), in.size(), start, whole.data(), whole.size());
    for (std::size_t j = 0; j < count; ++j) {
        r.run(in.data(), in.size(), start + static_cast<double>(j) * r.step(), single.data(), 1);
        ASSERT_EQ(whole[j], single[0]) << "output " << j << " of " << count;
    }
}

TEST(Resampler, TreatsSamplesOutsideTheBlockAsSilence)
{
    const trm::Resampler r(44100, 11025);
    const std::vector<float> in(100, 1.0f);
    std::vector<float> out(10, -1.0f);
    r.run(in.data(), in.size(), -1000, out.data(), out.size()); // entirely before the block
    for (float v : out)
        EXPECT_EQ(v, 0.0f);
}

} // namespace
