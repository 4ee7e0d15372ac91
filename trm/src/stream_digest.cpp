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

#include "mpeg_span.h"
#include "ogg_sync.h"

namespace trm {
namespace {

// Files are read this much at a time: large enough that the system calls
// cost nothing next to the hash.
constexpr std::size_t kChunk = 256 * 1024;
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
