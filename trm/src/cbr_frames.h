// Where the frames of a constant bit rate Layer III stream lie, found by a
// read at each place asked for instead of a walk over every frame header.
// Encoders pad such a stream a byte at a time to hold its bit rate, by a
// running remainder; the first frames, as a walk found them, give that
// remainder's phase, and every frame located is read and checked.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>

namespace trm {

class CbrFrames {
public:
    // From the first frames of the stream in `fd`: `starts` holds where each
    // begins and, last, where the one after them does. Empty when they are
    // not frames of one size, give or take the padding byte, padded by a
    // running remainder.
    static std::optional<CbrFrames> fit(int fd, std::span<const off_t> starts);

    // Where frame `n` begins: the only place the padding so far allows at
    // which a header of the stream's shape stands, followed by another one
    // right where its frame ends. Empty when there is no such place.
    std::optional<off_t> locate(std::int64_t n);
    // The same for the stream's last frame, which must end at `end`.
    std::optional<off_t> locateLast(std::int64_t n, off_t end);

    // The size of an unpadded frame.
    long smallest() const { return base_; }
    // The largest whole frame count that two checked frames may lie apart
    // and still have only one count of frames between them.
    long longestGap() const { return base_ - 1; }

private:
    CbrFrames(int fd, std::uint32_t header, off_t first, long base, long remainder, long rate);
    // The padding bytes ahead of frame n, as far as the checks so far tell.
    std::int64_t fewestPads(std::int64_t n) const;
    std::int64_t mostPads(std::int64_t n) const;
    bool learn(std::int64_t n, std::int64_t pads);
    bool sameShape(std::uint32_t header) const;

    int fd_;
    std::uint32_t header_;
    off_t first_;
    long base_, remainder_, rate_;
    // The remainder's phase lies in [low_, high_): frame n is preceded by
    // floor((n * remainder_ + phase) / rate_) padding bytes.
    std::int64_t low_ = 0, high_ = 0;
};

// The frame count a Xing or Info header frame at `at` claims, when that
// frame ends where the stream's first frame (`next`) begins.
std::optional<std::int64_t> taggedFrameCount(int fd, off_t at, off_t next);

} // namespace trm
