// Times the library's two number-crunching stages on their own: the power
// spectrum of one analysis frame, and the rate conversion of one probe
// window from the common source rates (set-up and conversion apart).
//
//   stages
#include "fft.h"
#include "fingerprint.h"
#include "resampler.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <type_traits>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Mean time of one call of `work`, or of the part of it whose duration it
// returns.
template <typename Work>
double microseconds(int reps, Work work)
{
    work(); // first touch, one-time set-up
    Clock::duration total{};
    for (int i = 0; i < reps; ++i) {
        const auto t0 = Clock::now();
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            total += Clock::now() - t0;
        } else {
            total += work();
        }
    }
    return std::chrono::duration<double, std::micro>(total).count() / reps;
}

} // namespace

int main()
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<float> frame(trm::fp::kFrameSize), power(trm::fp::kFrameSize / 2 + 1);
    for (float &v : frame)
        v = u(rng);
    volatile float sink = 0;

    std::printf("| stage | time |\n|---|---|\n");
    trm::PowerSpectrum spectrum(trm::fp::kFrameSize);
    std::printf("| power spectrum, %d samples | %.2f us |\n", trm::fp::kFrameSize, microseconds(20000, [&] {
                    spectrum.compute(frame.data(), power.data());
                    sink = sink + power[7];
                }));
    std::printf("| power spectrum set-up | %.2f us |\n", microseconds(2000, [&] {
                    trm::PowerSpectrum s(trm::fp::kFrameSize);
                    sink = sink + static_cast<float>(s.size());
                }));
    // The stretch under one dense print, the commonest read.
    constexpr long kStretch = trm::fp::samplesFor(15);
    for (long from : {22050L, 44100L, 48000L, 12000L}) {
        const trm::Resampler r(from, trm::fp::kRate);
        std::vector<float> in(static_cast<std::size_t>(std::ceil(kStretch * r.step())) + 2 * r.reach() + 2);
        for (float &v : in)
            v = u(rng);
        std::vector<float> out(kStretch);
        std::printf("| rate conversion %ld Hz, one stretch (%ld samples out) | %.2f us |\n", from, kStretch,
                    microseconds(300, [&] {
                        r.run(in.data(), in.size(), r.reach() + 1.3, out.data(), out.size());
                        sink = sink + out[9];
                    }));
        std::printf("| rate conversion %ld Hz, set-up after a file at the same rate | %.2f us |\n", from,
                    microseconds(100, [&] {
                        const trm::Resampler s(from, trm::fp::kRate);
                        sink = sink + static_cast<float>(s.step());
                    }));
        std::printf("| rate conversion %ld Hz, set-up after a file at another rate | %.2f us |\n", from,
                    microseconds(100, [&] {
                        const trm::Resampler other(from + 1, trm::fp::kRate);
                        const auto t0 = Clock::now();
                        const trm::Resampler s(from, trm::fp::kRate);
                        sink = sink + static_cast<float>(s.step() + other.step());
                        return Clock::now() - t0;
                    }));
    }
    return 0;
}
