/*
 * Narrows a file's byte range to its MPEG stream: `start` moves forward over ID3v2 tags, then
 * `end` moves back over the tags stacked behind, one a round. Just the headers and footers of tags
 * are read, and the size each gives says how far to jump. Jumps are checked against the bytes that
 * remain, so `start` cannot pass `end` and their unsigned difference does not wrap.
 */
#include "mpeg_span.h"

#include <unistd.h>

#include <cstring>

namespace trm {
namespace {

// A file carries a few tags at most; more is no file a tagger wrote.
constexpr int kMaxTags = 8;

// Seven bits a byte: 00 00 02 01 is 2 * 128 + 1 = 257. A set top bit would spill into the next
// byte's bits, hence isSyncsafe() first.
std::uint32_t syncsafe(const unsigned char *p) { return p[0] << 21 | p[1] << 14 | p[2] << 7 | p[3]; }
bool isSyncsafe(const unsigned char *p) { return !((p[0] | p[1] | p[2] | p[3]) & 0x80); }
std::uint32_t le32(const unsigned char *p)
{
    // The top byte is widened before its shift, as 0x80 << 24 does not fit an int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The size of an ID3v2 tag whose 10-byte header (or footer, "3DI") is at
// `p`, header and footer included; 0 when it is none.
std::uint64_t id3v2Size(const unsigned char *p, const char *magic)
{
    if (std::memcmp(p, magic, 3) != 0 || p[3] == 0xFF || p[4] == 0xFF || !isSyncsafe(p + 6))
        return 0;
    // A size field of 257 gives 267 bytes, or 277 with version 4's footer.
    const bool footer = p[3] == 4 && (p[5] & 0x10);
    return 10 + std::uint64_t{syncsafe(p + 6)} + (footer ? 10 : 0);
}

} // namespace

bool readAt(int fd, unsigned char *out, std::size_t n, off_t offset)
{
    while (n > 0) {
        const ssize_t got = ::pread(fd, out, n, offset);
        if (got <= 0)
            return false;
        out += got;
        n -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

bool mpegStreamSpan(int fd, std::uint64_t size, std::uint64_t &start, std::uint64_t &end)
{
    start = 0;
    end = size;
    unsigned char b[32];
    for (int i = 0; i < kMaxTags && end - start >= 10; ++i) {
        if (!readAt(fd, b, 10, static_cast<off_t>(start)))
            return false;
        const std::uint64_t n = id3v2Size(b, "ID3");
        if (n == 0)
            break;
        if (n > end - start)
            return false;
        start += n;
    }
    // Tags may be stacked in different orders, so after each one removed the search begins again
    // with ID3v1 at the new end.
    for (int i = 0; i < kMaxTags; ++i) {
        const std::uint64_t room = end - start;
        if (room >= 128) {
            if (!readAt(fd, b, 3, static_cast<off_t>(end - 128)))
                return false;
            if (std::memcmp(b, "TAG", 3) == 0) {
                end -= 128;
                continue;
            }
        }
        if (room >= 32) {
            if (!readAt(fd, b, 32, static_cast<off_t>(end - 32)))
                return false;
            const std::uint32_t version = le32(b + 8), bytes = le32(b + 12), flags = le32(b + 20);
            // Bit 29 marks a header, not a footer. `bytes` leaves out the header that bit 31
            // announces: with `end` 10000 and `bytes` 232 the tag starts at 9768, or at 9736 with
            // a header.
            if (std::memcmp(b, "APETAGEX", 8) == 0 && (version == 1000 || version == 2000) && !(flags & (1u << 29)) &&
                bytes >= 32 && bytes <= room) {
                std::uint64_t tag = end - bytes;
                if (flags & (1u << 31)) {
                    unsigned char h[8];
                    if (tag < start + 32 || !readAt(fd, h, 8, static_cast<off_t>(tag - 32)) ||
                        std::memcmp(h, "APETAGEX", 8) != 0)
                        return false;
                    tag -= 32;
                }
                end = tag;
                continue;
            }
        }
        if (room >= 15 + 11) {
            if (!readAt(fd, b, 15, static_cast<off_t>(end - 15)))
                return false;
            if (std::memcmp(b + 6, "LYRICS200", 9) == 0) {
                std::uint64_t n = 0;
                for (int k = 0; k < 6; ++k) {
                    if (b[k] < '0' || b[k] > '9')
                        return false;
                    n = n * 10 + (b[k] - '0');
                }
                unsigned char h[11];
                // The digits count from LYRICSBEGIN up to themselves, without this 15-byte
                // trailer: 000200 takes 215 bytes off.
                if (n + 15 > room || !readAt(fd, h, 11, static_cast<off_t>(end - 15 - n)) ||
                    std::memcmp(h, "LYRICSBEGIN", 11) != 0)
                    return false;
                end -= 15 + n;
                continue;
            }
        }
        if (room >= 20) {
            if (!readAt(fd, b, 10, static_cast<off_t>(end - 10)))
                return false;
            if (const std::uint64_t n = id3v2Size(b, "3DI")) {
                unsigned char h[10];
                // The footer's size must lead back to a header that gives the same size.
                if (n > room || !readAt(fd, h, 10, static_cast<off_t>(end - n)) || id3v2Size(h, "ID3") != n)
                    return false;
                end -= n;
                continue;
            }
        }
        break;
    }
    return end > start;
}

} // namespace trm
