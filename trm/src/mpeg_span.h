// Where an MP3's stream lies in its file: the digest hashes just that, and
// the decoder holds the frames it counts up to its end.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace trm {

// The whole of [offset, offset + n), or nothing.
bool readAt(int fd, unsigned char *out, std::size_t n, off_t offset);

// Where the tags in front of the stream (ID3v2) end, and where those behind
// it (ID3v1, APE, Lyrics3, appended ID3v2) begin. False when a tag claims
// more than the file holds, which is damage, not a tag, or nothing is left.
bool mpegStreamSpan(int fd, std::uint64_t size, std::uint64_t &start, std::uint64_t &end);

} // namespace trm
