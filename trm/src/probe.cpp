#include "probe.h"

#include "resampler.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace trm {
namespace {

// A stream that decodes to less than this share of what its headers promise
// is damaged beyond trusting.
constexpr double kMinDecodedShare = 0.9;

// Fills out[0, count) with the stream's samples from `first` on; positions
// before the start or past the end are silence. Returns the samples decoded,
// or -1 when the stream fails.
long readSpan(AudioSource &source, std::int64_t first, float *out, long count)
{
    std::fill(out, out + count, 0.0f);
    const std::int64_t length = source.info().length;
    const std::int64_t begin = std::max<std::int64_t>(first, 0);
    const std::int64_t end = std::min<std::int64_t>(first + count, length);
    if (begin >= end)
        return 0;
    if (!source.seek(begin))
        return -1;
    long done = 0;
    const long wanted = static_cast<long>(end - begin);
    float *at = out + (begin - first);
    while (done < wanted) {
        const long n = source.read(at + done, wanted - done);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

} // namespace

std::optional<Probe> takeProbe(AudioSource &source)
{
    const StreamInfo info = source.info();
    if (info.rate <= 0 || info.length <= 0)
        return std::nullopt;
    // Compared in whole seconds first, so that a length read from a damaged
    // header cannot overflow the conversion to milliseconds.
    if (info.length / info.rate >= kMaxDurationMs / 1000)
        return std::nullopt;
    Probe probe;
    probe.durationMs = info.length * 1000 / info.rate;
    if (probe.durationMs < kMinDurationMs)
        return std::nullopt;

    const bool sameRate = info.rate == fp::kRate;
    const Resampler resampler(info.rate, fp::kRate);
    const int reach = sameRate ? 0 : resampler.reach() + 1;
    const auto sourceSpan = static_cast<long>(
        std::ceil(fp::kWindowSamples * resampler.step())) + 2 * reach;
    std::vector<float> raw(static_cast<std::size_t>(sourceSpan));
    std::vector<float> samples(fp::kWindowSamples);
    WindowAnalyzer analyzer;

    // Window positions are fractions of the length, which re-encodes share to
    // within a few milliseconds; the shift search absorbs the rest.
    const double length = static_cast<double>(info.length) * fp::kRate / info.rate;
    const double lastStart = std::max(0.0, length - fp::kWindowSamples);
    std::int64_t wanted = 0, decoded = 0;
    for (int w = 0; w < fp::kWindows; ++w) {
        const double centre = (w + 0.5) * length / fp::kWindows;
        const double start = std::clamp(std::round(centre - fp::kWindowSamples / 2.0), 0.0, lastStart);
        const double sourceStart = start * info.rate / fp::kRate;
        const auto first = static_cast<std::int64_t>(std::floor(sourceStart)) - reach;
        const long got = readSpan(source, first, raw.data(), sourceSpan);
        if (got < 0)
            return std::nullopt;
        decoded += got;
        wanted += std::min<std::int64_t>(first + sourceSpan, info.length) - std::max<std::int64_t>(first, 0);
        if (sameRate)
            std::copy_n(raw.begin(), fp::kWindowSamples, samples.begin());
        else
            resampler.run(raw.data(), raw.size(), sourceStart - static_cast<double>(first),
                          samples.data(), samples.size());
        analyzer.analyze(samples.data(), &probe.words[w * fp::kProbeWords], probe.silent[w]);
    }
    if (decoded < kMinDecodedShare * static_cast<double>(wanted))
        return std::nullopt;
    return probe;
}

} // namespace trm
