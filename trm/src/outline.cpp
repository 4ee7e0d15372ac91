/*
 * Finds the audible span of a stream by scanning blocks of raw samples inwards from both ends,
 * then places two anchor prints inside it. Scanning works in samples at the stream's own rate;
 * what the outline keeps is converted to fp::kRate. takeOutline() comes first, since takeAnchors()
 * and takeAnchorSearch() read at the headAt and tailAt it sets. Scans answer -1 for nothing found
 * and -2 for a failed decode, and the two must be kept apart.
 */
#include "outline.h"

#include <algorithm>
#include <cmath>

namespace trm {
namespace {

using namespace outline;

constexpr double kBlockSeconds = 0.025;
// Audible audio usually starts within a few seconds; a file that is silent
// this long at an end is scanned more sparsely from there on.
constexpr double kScanSeconds = 60;
constexpr double kSparseStepSeconds = 2.5, kSparseSliceSeconds = 0.25;
constexpr long kChunk = 8192;

// Measures blocks against one level. The threshold is a mean square, so the level is divided by
// 10, not 20: -70 dB gives 1e-7 and -50 dB gives 1e-5. At 48000 Hz a block is 1200 samples.
struct Scanner {
    StretchReader &reader;
    long rate;
    long block;
    double threshold; // mean square
    std::vector<float> buffer;

    Scanner(StretchReader &r, double db)
        : reader(r), rate(r.source().info().rate), block(std::max<long>(1, std::lround(kBlockSeconds * rate))),
          threshold(std::pow(10.0, db / 10))
    {
    }

    bool audible(const float *s, long n) const
    {
        double sum = 0;
        for (long i = 0; i < n; ++i)
            sum += static_cast<double>(s[i]) * s[i];
        // Scaled by n, so that a short block at the end of a range is judged by its own length.
        return sum > threshold * static_cast<double>(n);
    }

    // First audible block within [from, to): its first sample, or -1.
    // -2 when decoding fails.
    std::int64_t firstAudible(std::int64_t from, std::int64_t to)
    {
        // Whole blocks only, so that blocks keep their spacing from one chunk to the next: with
        // blocks of 1200 a chunk is 6 * 1200 = 7200 samples.
        buffer.resize(static_cast<std::size_t>(kChunk / block * block));
        const auto chunk = static_cast<long>(buffer.size());
        for (std::int64_t at = from; at < to; at += chunk) {
            const long n = static_cast<long>(std::min<std::int64_t>(chunk, to - at));
            if (!reader.readRaw(at, buffer.data(), n))
                return -2;
            for (long b = 0; b < n; b += block)
                if (audible(&buffer[b], std::min(block, n - b)))
                    return at + b;
        }
        return -1;
    }

    // End of the last audible block within [from, to), or -1; -2 on failure.
    std::int64_t lastAudible(std::int64_t from, std::int64_t to)
    {
        const auto n = static_cast<long>(to - from);
        buffer.resize(static_cast<std::size_t>(n));
        if (!reader.readRaw(from, buffer.data(), n))
            return -2;
        // Starts at the last block, which may be short: 3000 samples in blocks of 1200 are tried
        // at 2400 (600 long), 1200 and 0. The range is read whole, so callers keep it small.
        for (long b = (n - 1) / block * block; b >= 0; b -= block)
            if (audible(&buffer[b], std::min(block, n - b)))
                return from + b + std::min(block, n - b);
        return -1;
    }
};

// A 4 s span gives 1 s; from 6 s on it is the full 1.5 s.
double anchorInset(double start, double end) { return std::min(kAnchorInsetSeconds * fp::kRate, (end - start) / 4); }

} // namespace

std::optional<Outline> takeOutline(StretchReader &reader)
{
    Outline o;
    o.durationMs = reader.durationMs();
    Scanner scan(reader, kAudibleDb);
    const std::int64_t length = reader.source().info().length;
    const std::int64_t scanned = std::min<std::int64_t>(length, std::llround(kScanSeconds * scan.rate));

    std::int64_t first = scan.firstAudible(0, scanned);
    const auto step = std::llround(kSparseStepSeconds * scan.rate),
               slice = std::llround(kSparseSliceSeconds * scan.rate);
    // Past the first minute a tenth of the audio is read: 0.25 s in every 2.5 s. A -2 ends the
    // loop as a find does.
    for (std::int64_t at = scanned; first == -1 && at < length; at += step)
        first = scan.firstAudible(at, std::min<std::int64_t>(length, at + slice));
    // Must come before the silence test: readRaw() leaves zeros where the stream ran short, which
    // would pass for silence.
    if (first == -2 || !reader.trustworthy())
        return std::nullopt;
    if (first < 0) {
        o.silent = true;
        return o;
    }

    // Backwards from the end in growing chunks: trailing silence is short.
    std::int64_t last = -1, to = length;
    // Chunks of 0.5, 1, 2, 4 and then 8 s at most, stopping at `first` or once about a minute has
    // been searched. `to` ends up as the lower edge of what was searched.
    for (std::int64_t chunk = scan.rate / 2; last == -1 && to > first && length - to < scanned; chunk *= 2) {
        const std::int64_t from = std::max(first, to - std::min<std::int64_t>(chunk, 8 * scan.rate));
        last = scan.lastAudible(from, to);
        to = from;
    }
    if (last == -2 || !reader.trustworthy())
        return std::nullopt;
    if (last < 0)
        last = std::max(to, first + scan.block); // silent too long to look further

    const double toAnalysis = static_cast<double>(fp::kRate) / static_cast<double>(scan.rate);
    o.start = static_cast<double>(first) * toAnalysis;
    o.end = static_cast<double>(last) * toAnalysis;

    Scanner loud(reader, kLoudDb);
    const std::int64_t soft = std::llround(kMaxSoftSeconds * scan.rate);
    const std::int64_t loudFirst = loud.firstAudible(first, std::min(last, first + soft));
    // Backwards in growing chunks, as most endings are loud to the last.
    std::int64_t loudLast = -1;
    // Within the 5 s allowed the chunks are 0.25, 0.5, 1 and 2 s, then the 1.25 s left.
    for (std::int64_t chunk = scan.rate / 4, upTo = last; loudLast == -1 && upTo > std::max(first, last - soft);
         chunk *= 2) {
        const std::int64_t from = std::max({first, last - soft, upTo - chunk});
        loudLast = loud.lastAudible(from, upTo);
        upTo = from;
    }
    // Tested before the results are used, or a -2 would pass for an end that is not loud.
    if (loudFirst == -2 || loudLast == -2 || !reader.trustworthy())
        return std::nullopt;
    if (loudFirst >= 0)
        o.loudStart = static_cast<double>(loudFirst) * toAnalysis;
    if (loudLast >= 0)
        o.loudEnd = static_cast<double>(loudLast) * toAnalysis;
    const double inset = anchorInset(o.start, o.end);
    const long span = fp::samplesFor(AnchorPrint::kSpanWords);
    o.headAt = o.start + inset;
    // The tail print ends one inset before the end: in a 20 s span the head starts at 1.5 s and
    // the tail stops at 18.5 s. In a short span it is held at the start and may overlap the head.
    o.tailAt = std::max(o.start, o.end - inset - static_cast<double>(span));
    return o;
}

bool takeAnchors(StretchReader &reader, Outline &o)
{
    Stretch s;
    if (!reader.read(o.headAt, AnchorPrint::kSpanWords, s))
        return false;
    o.head = printAt<kAnchorWords>(s, 0);
    // Trust is asked after both reads, as the reader's tally covers them together. On failure the
    // head may already have been replaced.
    if (!reader.read(o.tailAt, AnchorPrint::kSpanWords, s) || !reader.trustworthy())
        return false;
    o.tail = printAt<kAnchorWords>(s, 0);
    return true;
}

std::optional<AnchorSearch> takeAnchorSearch(StretchReader &reader, const Outline &o)
{
    // A candidate's inset may differ from ours when the tracks are short
    // enough for it to follow their length.
    const double lengthSlack = anchorInset(o.start, o.end) < kAnchorInsetSeconds * fp::kRate ? 0.65 : 0;
    // Trims of 1.25 s at both ends change the length by 2.5 s and a quarter-length inset by 0.625
    // s, which the slack of 0.65 covers. Rounded up to whole hops, so the window is not too
    // narrow.
    const int reach = static_cast<int>(std::ceil((kMaxTrimSeconds + lengthSlack) * fp::kRate / fp::kHop));
    const int words = AnchorPrint::kSpanWords + 2 * reach;
    AnchorSearch a;
    // Word `reach` lies at our own anchor, with as many words before it as after. The start may be
    // negative; readRaw() fills that part with silence.
    a.headFrom = o.headAt - reach * fp::kHop;
    a.tailFrom = o.tailAt - reach * fp::kHop;
    if (!reader.read(a.headFrom, words, a.head) || !reader.read(a.tailFrom, words, a.tail) || !reader.trustworthy())
        return std::nullopt;
    return a;
}

} // namespace trm
