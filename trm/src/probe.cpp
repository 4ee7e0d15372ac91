/*
 * Turns a position at the analysis rate into a seek and a decode in the source, resamples where
 * the rates differ, and fingerprints the result. open() vets the stream's claims before a reader
 * exists. The reads share scratch buffers and a running tally of samples wanted and decoded, which
 * trustworthy() judges, so a reader serves one thread at a time.
 */
#include "probe.h"

#include <algorithm>
#include <cmath>

namespace trm {
namespace {

// A stream that decodes to less than this share of what its headers promise
// is damaged beyond trusting.
constexpr double kMinDecodedShare = 0.9;

} // namespace

StretchReader::StretchReader(AudioSource &source, StreamInfo info)
    : source_(&source), info_(info), resampler_(info.rate, fp::kRate)
{
    // Needs the checks in open(): a rate above zero, and a length small enough to multiply by
    // 1000.
    durationMs_ = info.length * 1000 / info.rate;
    length_ = static_cast<double>(info.length) * fp::kRate / static_cast<double>(info.rate);
}

std::optional<StretchReader> StretchReader::open(AudioSource &source)
{
    const StreamInfo info = source.info();
    if (info.rate <= 0 || info.length <= 0)
        return std::nullopt;
    // Compared in whole seconds first, so that a length read from a damaged
    // header cannot overflow the conversion to milliseconds.
    if (info.length / info.rate >= kMaxDurationMs / 1000)
        return std::nullopt;
    StretchReader reader(source, info);
    if (reader.durationMs_ < kMinDurationMs)
        return std::nullopt;
    return reader;
}

// Zeros everything, then decodes the part inside the stream: `first` -100 and `count` 300 leave
// 100 zeros and read 200 samples from 0.
bool StretchReader::readRaw(std::int64_t first, float *out, long count)
{
    std::fill(out, out + count, 0.0f);
    const std::int64_t begin = std::max<std::int64_t>(first, 0);
    const std::int64_t end = std::min<std::int64_t>(first + count, info_.length);
    if (begin >= end)
        return true;
    if (!source_->seek(begin))
        return false;
    const long wanted = static_cast<long>(end - begin);
    float *at = out + (begin - first);
    long done = 0;
    while (done < wanted) {
        const long n = source_->read(at + done, wanted - done);
        if (n < 0)
            return false;
        // An early end is no failure here: the rest stays silent and the shortfall shows in the
        // tally.
        if (n == 0)
            break;
        done += n;
    }
    wanted_ += wanted;
    decoded_ += done;
    return true;
}

bool StretchReader::trustworthy() const
{
    return static_cast<double>(decoded_) >= kMinDecodedShare * static_cast<double>(wanted_);
}

bool StretchReader::trustworthy(const StretchReader &a, const StretchReader &b)
{
    // Sums first, so each reader weighs by what it read: 100 of 100 and 85 of 100 pass together,
    // though the second alone would not.
    return static_cast<double>(a.decoded_ + b.decoded_) >=
           kMinDecodedShare * static_cast<double>(a.wanted_ + b.wanted_);
}

bool StretchReader::read(double start, int words, Stretch &out, bool withShape)
{
    const long needed = fp::samplesFor(words);
    samples_.resize(static_cast<std::size_t>(needed));
    if (info_.rate == fp::kRate) {
        const auto first = static_cast<std::int64_t>(std::lround(start));
        if (!readRaw(first, samples_.data(), needed))
            return false;
    } else {
        // Extra source samples on both sides for the resampler's filter to reach into.
        const int reach = resampler_.reach() + 1;
        const auto span = static_cast<long>(std::ceil(static_cast<double>(needed) * resampler_.step())) + 2 * reach;
        raw_.resize(static_cast<std::size_t>(span));
        const double sourceStart = start * resampler_.step();
        // floor() also rounds down before the stream's start. With `reach` 17, a start of 1000.25
        // reads from 983 and hands the resampler an offset of 17.25.
        const auto first = static_cast<std::int64_t>(std::floor(sourceStart)) - reach;
        if (!readRaw(first, raw_.data(), span))
            return false;
        resampler_.run(raw_.data(), raw_.size(), sourceStart - static_cast<double>(first), samples_.data(),
                       samples_.size());
    }
    fingerprinter_.analyze(samples_.data(), words, out, withShape);
    return true;
}

} // namespace trm
