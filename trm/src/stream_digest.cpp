#include "stream_digest.h"

#include <ogg/ogg.h>
#include <xxhash.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "ogg_sync.h"

namespace trm {
namespace {

// Files are read this much at a time: large enough that the system calls
// cost nothing next to the hash.
constexpr std::size_t kChunk = 256 * 1024;
// A file carries a few tags at most; more is no file a tagger wrote.
constexpr int kMaxTags = 8;
// Logical streams open at once; chained links each end before the next.
constexpr std::size_t kMaxOpenStreams = 16;

class Fd {
public:
    explicit Fd(const char *path) : fd_(::open(path, O_RDONLY | O_CLOEXEC)) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The whole of [offset, offset + n), or nothing.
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

// XXH3's 128 bits: no accidental clash between two streams of any
// collection, at several times the speed files are read from the page
// cache, so that the digest costs little next to the call.
class Hash {
public:
    explicit Hash(std::string_view domain) : state_(XXH3_createState())
    {
        if (!state_ || XXH3_128bits_reset(state_) != XXH_OK)
            throw std::bad_alloc();
        // Keeps an MP3's digest from ever meeting an Ogg's.
        add(domain.data(), domain.size() + 1);
    }
    ~Hash() { XXH3_freeState(state_); }
    Hash(const Hash &) = delete;
    Hash &operator=(const Hash &) = delete;
    void add(const void *data, std::size_t n) { XXH3_128bits_update(state_, data, n); }
    void add64(std::uint64_t v)
    {
        unsigned char b[8];
        for (int i = 0; i < 8; ++i)
            b[i] = static_cast<unsigned char>(v >> (8 * i));
        add(b, sizeof b);
    }
    StreamDigest finish()
    {
        XXH128_canonical_t canonical;
        XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state_));
        StreamDigest d;
        static_assert(sizeof canonical.digest == sizeof d.bytes);
        std::memcpy(d.bytes.data(), canonical.digest, d.bytes.size());
        return d;
    }

private:
    XXH3_state_t *state_;
};

std::uint32_t syncsafe(const unsigned char *p) { return p[0] << 21 | p[1] << 14 | p[2] << 7 | p[3]; }
bool isSyncsafe(const unsigned char *p) { return !((p[0] | p[1] | p[2] | p[3]) & 0x80); }
std::uint32_t le32(const unsigned char *p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The size of an ID3v2 tag whose 10-byte header (or footer, "3DI") is at
// `p`, header and footer included; 0 when it is none.
std::uint64_t id3v2Size(const unsigned char *p, const char *magic)
{
    if (std::memcmp(p, magic, 3) != 0 || p[3] == 0xFF || p[4] == 0xFF || !isSyncsafe(p + 6))
        return 0;
    const bool footer = p[3] == 4 && (p[5] & 0x10);
    return 10 + std::uint64_t{syncsafe(p + 6)} + (footer ? 10 : 0);
}

// Where the tags in front of the stream end, and where those behind it
// begin. A tag that claims more than the file holds is damage, not a tag.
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

// One logical stream of an Ogg file.
struct LogicalStream {
    explicit LogicalStream(int serial, std::uint64_t ordinal) : ordinal(ordinal) { ogg_stream_init(&state, serial); }
    ~LogicalStream() { ogg_stream_clear(&state); }
    LogicalStream(const LogicalStream &) = delete;
    LogicalStream &operator=(const LogicalStream &) = delete;

    ogg_stream_state state;
    std::uint64_t ordinal;
    std::uint64_t packets = 0;
    bool vorbis = false;
    std::int64_t firstGranule = -1, lastGranule = -1;
};

void finish(Hash &sha, const LogicalStream &s)
{
    sha.add64(s.ordinal);
    sha.add64(static_cast<std::uint64_t>(s.firstGranule));
    sha.add64(static_cast<std::uint64_t>(s.lastGranule));
}

} // namespace

std::optional<StreamDigest> digestMpegStream(const char *path)
{
    const Fd fd(path);
    struct stat st {};
    if (fd.get() < 0 || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return std::nullopt;
    std::uint64_t start = 0, end = 0;
    if (!mpegStreamSpan(fd.get(), static_cast<std::uint64_t>(st.st_size), start, end))
        return std::nullopt;
    Hash sha("mpeg");
    std::vector<unsigned char> buffer(kChunk);
    for (std::uint64_t at = start; at < end;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, end - at));
        if (!readAt(fd.get(), buffer.data(), n, static_cast<off_t>(at)))
            return std::nullopt;
        sha.add(buffer.data(), n);
        at += n;
    }
    return sha.finish();
}

std::optional<StreamDigest> digestVorbisStream(const char *path)
{
    const Fd fd(path);
    struct stat st {};
    if (fd.get() < 0 || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    Hash sha("ogg");
    OggSync oy;
    std::map<int, std::unique_ptr<LogicalStream>> open;
    std::uint64_t streams = 0;
    for (;;) {
        char *buffer = ogg_sync_buffer(&oy.sync, kChunk);
        if (!buffer)
            return std::nullopt;
        const ssize_t got = ::read(fd.get(), buffer, kChunk);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        ogg_sync_wrote(&oy.sync, got);
        ogg_page page;
        for (int r; (r = ogg_sync_pageout(&oy.sync, &page)) != 0;) {
            // Bytes that are no page: junk, damage or a tag the format has
            // no place for. Leave such a file to the matcher.
            if (r < 0)
                return std::nullopt;
            const int serial = ogg_page_serialno(&page);
            auto it = open.find(serial);
            if (ogg_page_bos(&page)) {
                if (it != open.end() || open.size() >= kMaxOpenStreams)
                    return std::nullopt;
                it = open.emplace(serial, std::make_unique<LogicalStream>(serial, streams++)).first;
            } else if (it == open.end()) {
                return std::nullopt;
            }
            LogicalStream &s = *it->second;
            if (ogg_stream_pagein(&s.state, &page) != 0)
                return std::nullopt;
            ogg_packet packet;
            for (int p; (p = ogg_stream_packetout(&s.state, &packet)) != 0;) {
                if (p < 0)
                    return std::nullopt; // a hole
                const std::uint64_t index = s.packets++;
                if (index == 0)
                    s.vorbis = packet.bytes >= 7 && std::memcmp(packet.packet, "\x01vorbis", 7) == 0;
                if (index == 1 && s.vorbis && packet.bytes >= 7 && std::memcmp(packet.packet, "\x03vorbis", 7) == 0)
                    continue; // the comment header: tags only
                if (index >= 3 && packet.granulepos >= 0) {
                    if (s.firstGranule < 0)
                        s.firstGranule = packet.granulepos;
                    s.lastGranule = packet.granulepos;
                }
                sha.add64(s.ordinal);
                sha.add64(static_cast<std::uint64_t>(packet.bytes));
                sha.add(packet.packet, static_cast<std::size_t>(packet.bytes));
            }
            if (ogg_page_eos(&page)) {
                finish(sha, s);
                open.erase(it);
            }
        }
    }
    // Whatever is left over is an unfinished page: the file was cut short.
    if (oy.sync.fill > oy.sync.returned)
        return std::nullopt;
    if (streams == 0)
        return std::nullopt;
    // Streams cut short without an end, in the order they began.
    std::vector<const LogicalStream *> unfinished;
    for (const auto &[serial, s] : open)
        unfinished.push_back(s.get());
    std::sort(unfinished.begin(), unfinished.end(),
              [](const LogicalStream *a, const LogicalStream *b) { return a->ordinal < b->ordinal; });
    for (const LogicalStream *s : unfinished)
        finish(sha, *s);
    return sha.finish();
}

} // namespace trm
