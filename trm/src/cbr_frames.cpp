/*
 * Predicts by arithmetic where a frame of a constant bit rate Layer III stream begins, then
 * confirms it with a small read. A frame's place is its number times the unpadded size, plus the
 * padding bytes ahead of it, and that count hangs on a phase known only as an interval. Measured
 * starts narrow the interval first, and each frame located narrows it further, so the lookups
 * change shared state. The claimed frame count is read separately, from the header frame ahead of
 * the stream.
 */
#include "cbr_frames.h"

#include "mpeg_span.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace trm {
namespace {

std::uint32_t be32(const unsigned char *p)
{
    // The first byte is widened before its shift because, as an int, a set top bit would land in
    // the sign.
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// What a Layer III header says about the size of its frame.
struct Layer3 {
    bool mpeg1 = false, mono = false;
    long rate = 0, kbps = 0;
    int padding = 0;
    // Bytes per frame times the rate: the size is this over the rate, plus
    // the padding byte.
    long sizeTimesRate() const { return (mpeg1 ? 144000 : 72000) * kbps; }
    // MPEG-1 at 128 kbps and 44100 Hz: 18432000 / 44100 gives 417 bytes, 418 when padded.
    long size() const { return sizeTimesRate() / rate + padding; }
};

std::optional<Layer3> parse(std::uint32_t h)
{
    // Refusing bit rate 15 and sample rate 3 also keeps the table lookups below in range.
    const unsigned version = h >> 19 & 3, layer = h >> 17 & 3, bitrate = h >> 12 & 15, rate = h >> 10 & 3;
    // Free format (bit rate 0) has no size a header tells.
    if ((h & 0xFFE00000) != 0xFFE00000 || version == 1 || layer != 1 || bitrate == 0 || bitrate == 15 || rate == 3)
        return std::nullopt;
    static constexpr std::array<long, 15> kMpeg1{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static constexpr std::array<long, 15> kMpeg2{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static constexpr std::array<long, 3> kRates{44100, 48000, 32000};
    Layer3 f;
    f.mpeg1 = version == 3;
    f.mono = (h >> 6 & 3) == 3;
    f.rate = kRates[rate] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    f.kbps = (f.mpeg1 ? kMpeg1 : kMpeg2)[bitrate];
    f.padding = h >> 9 & 1;
    return f;
}

std::optional<Layer3> headerAt(int fd, off_t at, std::uint32_t &word)
{
    unsigned char b[4];
    if (!readAt(fd, b, sizeof b, at))
        return std::nullopt;
    word = be32(b);
    return parse(word);
}

} // namespace

// The phase starts as the whole of [0, rate), since nothing is known of it yet.
CbrFrames::CbrFrames(int fd, std::uint32_t header, off_t first, long base, long remainder, long rate)
    : fd_(fd), header_(header), first_(first), base_(base), remainder_(remainder), rate_(rate), high_(rate)
{
}

// Only the first header is read; the later frames are judged by their distances alone.
std::optional<CbrFrames> CbrFrames::fit(int fd, std::span<const off_t> starts)
{
    if (starts.size() < 2)
        return std::nullopt;
    std::uint32_t word = 0;
    const std::optional<Layer3> first = headerAt(fd, starts[0], word);
    if (!first)
        return std::nullopt;
    CbrFrames frames(fd, word, starts[0], first->sizeTimesRate() / first->rate, first->sizeTimesRate() % first->rate,
                     first->rate);
    std::int64_t pads = 0;
    for (std::size_t n = 0; n + 1 < starts.size(); ++n) {
        if (!frames.learn(static_cast<std::int64_t>(n), pads))
            return std::nullopt;
        const off_t padding = starts[n + 1] - starts[n] - frames.base_;
        if (padding != 0 && padding != 1)
            return std::nullopt;
        pads += padding;
    }
    // The last start has no distance after it, but still bounds the phase.
    if (!frames.learn(static_cast<std::int64_t>(starts.size() - 1), pads))
        return std::nullopt;
    return frames;
}

// Solves pads = floor((n * remainder_ + phase) / rate_) for the phase. With rate 44100 and
// remainder 42300, one pad ahead of frame 1 turns [0, 44100) into [1800, 44100). Bounds only ever
// tighten, so once this fails every later call fails too.
bool CbrFrames::learn(std::int64_t n, std::int64_t pads)
{
    low_ = std::max(low_, pads * rate_ - n * remainder_);
    high_ = std::min(high_, (pads + 1) * rate_ - n * remainder_);
    return low_ < high_;
}

std::int64_t CbrFrames::fewestPads(std::int64_t n) const { return (n * remainder_ + low_) / rate_; }
// high_ is exclusive, hence the - 1. The interval is never wider than rate_, so this exceeds the
// fewest by at most one.
std::int64_t CbrFrames::mostPads(std::int64_t n) const { return (n * remainder_ + high_ - 1) / rate_; }

bool CbrFrames::sameShape(std::uint32_t header) const
{
    // Sync, version, layer, protection, bit rate and sample rate; and mono
    // or not, as the walk demands.
    constexpr std::uint32_t kFixed = 0xFFFFFC00;
    // The padding bit lies outside the mask because it varies from frame to frame.
    return (header & kFixed) == (header_ & kFixed) && ((header >> 6 & 3) == 3) == ((header_ >> 6 & 3) == 3);
}

std::optional<off_t> CbrFrames::locate(std::int64_t n)
{
    const std::int64_t fewest = fewestPads(n), spread = mostPads(n) - fewest;
    const off_t at = first_ + n * base_ + fewest;
    // Both candidates, each frame with its padding byte, and the header after.
    std::vector<unsigned char> b(static_cast<std::size_t>(spread + base_ + 1 + 4));
    if (!readAt(fd_, b.data(), b.size(), at))
        return std::nullopt;
    int found = -1, padding = 0;
    for (int d = 0; d <= spread; ++d) {
        const std::uint32_t h = be32(&b[static_cast<std::size_t>(d)]);
        if (!sameShape(h))
            continue;
        const int p = h >> 9 & 1;
        if (!sameShape(be32(&b[static_cast<std::size_t>(d + base_ + p)])))
            continue;
        // Two places that both fit prove neither, so the frame is refused.
        if (found >= 0)
            return std::nullopt;
        found = d;
        padding = p;
    }
    // The frame's own padding bit also tells the count ahead of frame n + 1, a second bound from
    // one read.
    if (found < 0 || !learn(n, fewest + found) || !learn(n + 1, fewest + found + padding))
        return std::nullopt;
    return at + found;
}

std::optional<off_t> CbrFrames::locateLast(std::int64_t n, off_t end)
{
    const std::int64_t fewest = fewestPads(n), spread = mostPads(n) - fewest;
    const off_t at = first_ + n * base_ + fewest;
    if (at + spread + 4 > end)
        return std::nullopt;
    std::vector<unsigned char> b(static_cast<std::size_t>(spread + 4));
    if (!readAt(fd_, b.data(), b.size(), at))
        return std::nullopt;
    int found = -1;
    for (int d = 0; d <= spread; ++d) {
        const std::uint32_t h = be32(&b[static_cast<std::size_t>(d)]);
        // No header follows the last frame, so ending exactly at `end` is the check instead.
        if (!sameShape(h) || at + d + base_ + (h >> 9 & 1) != end)
            continue;
        if (found >= 0)
            return std::nullopt;
        found = d;
    }
    if (found < 0 || !learn(n, fewest + found))
        return std::nullopt;
    return at + found;
}

std::optional<std::int64_t> taggedFrameCount(int fd, off_t at, off_t next)
{
    std::uint32_t word = 0;
    const std::optional<Layer3> frame = headerAt(fd, at, word);
    if (!frame || at + frame->size() != next)
        return std::nullopt;
    // The tag follows the header and the side information.
    const std::size_t side = frame->mpeg1 ? (frame->mono ? 17 : 32) : (frame->mono ? 9 : 17);
    unsigned char b[12];
    // The size test comes first, so that bytes of the next frame are never taken for a tag.
    if (4 + side + sizeof b > static_cast<std::size_t>(frame->size()) ||
        !readAt(fd, b, sizeof b, at + static_cast<off_t>(4 + side)))
        return std::nullopt;
    if (std::memcmp(b, "Xing", 4) != 0 && std::memcmp(b, "Info", 4) != 0)
        return std::nullopt;
    if (!(be32(b + 4) & 1)) // no frame count
        return std::nullopt;
    // Only a claim: nothing here compares it with the stream's length.
    return be32(b + 8);
}

} // namespace trm
