// Where the Ogg pages of a file end, for a file that may go on with bytes
// that hold none: a preallocated or partial download's zeros, or junk.
#pragma once

#include <cstdint>

namespace trm {

// libvorbisfile finds the last page by stepping back 64 KiB at a time and
// scanning forwards to the end of the file at every step, which costs the
// square of the page-free tail, and reads that tail again when a stream is
// read to its end. This returns how much of the file it needs to see for the
// very same pages and the very same steps: the whole file unless over 64 KiB
// past the last page hold none, else a size a whole number of steps short of
// it. Holes of a sparse file are stepped over without reading.
//
// Returns -1 when no page ends within the file, or when the bytes after the
// last page outnumber those up to its end or 64 MiB: a stream followed by a
// mass of bytes it does not explain is damage, not a track (the MP3 decoder
// judges alike). Reads no more of such a tail than that, and leaves the
// descriptor's offset where it was.
std::int64_t oggVisibleSize(int fd, std::int64_t size);

} // namespace trm
