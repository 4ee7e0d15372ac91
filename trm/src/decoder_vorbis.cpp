#include "audio_source.h"
#include "ogg_end.h"

#include <vorbis/vorbisfile.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace trm {
namespace {

constexpr long kMinRate = 8000;
constexpr long kMaxRate = 192000;
constexpr int kMaxChannels = 8;
// Streams at this rate or above keep everything analysed when decoded at half
// of it.
constexpr long kMinHalfRate = 32000;
// Bound on consecutive holes or errors before a stream is given up, so that a
// damaged file cannot keep a call spinning.
constexpr int kMaxHoles = 32;
// The page index is built by reading the whole file once. Measured, a seek
// from it saves about as much time as scanning 320 KiB of the file costs, so
// the scan waits until the seeks so far would have paid for it: a file that is
// only outlined is seeked a handful of times, one compared over its whole
// length dozens of times.
constexpr std::int64_t kBytesPerSeekSaved = 320 * 1024;
// Bound on the index, so that a long file costs no more memory than a short
// one: past it, only every second mark is kept, as often as needed. The links
// of a chained file share it, down to a few marks each.
constexpr std::size_t kMaxMarks = 2048;
constexpr std::size_t kMinMarksPerLink = 16;
// How much of the file the scan reads at a time.
constexpr std::size_t kScanWindow = 64 * 1024;
constexpr std::size_t kPageHeader = 27;
// How far after a link's headers its first granule position is looked for;
// any stream has one on its first page or two.
constexpr int kMaxPagesToAGranule = 64;

// A page of a link that carries a sample position, and whether the pages from
// it up to the next mark each hold a whole packet of their own. Seeking to a
// page without one takes a path in libvorbisfile that looks at the link's
// bounds, which a narrowed seek must leave alone.
struct Mark {
    std::int64_t offset = 0;
    std::int64_t granule = 0;
    bool wholePackets = true;
};

// Whether a page's segment table ends a packet that also starts on the page;
// a continued page's first packet started on an earlier one.
bool holdsAWholePacket(const unsigned char *header)
{
    const int segments = header[26];
    const unsigned char *lacing = header + kPageHeader;
    int i = 0;
    if (header[5] & 0x01) {
        while (i < segments && lacing[i] == 255)
            ++i;
        ++i; // the lacing value that ends the continued packet
    }
    for (; i < segments; ++i)
        if (lacing[i] < 255)
            return true;
    return false;
}

std::int64_t readLE(const unsigned char *p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return static_cast<std::int64_t>(v);
}

// The file as libvorbisfile reads it: the first `limit` bytes only, so that a
// tail without pages is neither searched nor read (see ogg_end.h).
struct FileView {
    FILE *file = nullptr;
    std::int64_t pos = 0;
    std::int64_t limit = 0;
};

std::size_t viewRead(void *out, std::size_t size, std::size_t count, void *source)
{
    auto *view = static_cast<FileView *>(source);
    if (size == 0)
        return 0;
    const std::int64_t left = std::max<std::int64_t>(0, view->limit - view->pos);
    const std::size_t wanted = std::min<std::uint64_t>(size * count, static_cast<std::uint64_t>(left)) / size;
    const std::size_t got = std::fread(out, size, wanted, view->file);
    view->pos += static_cast<std::int64_t>(got * size);
    return got;
}

int viewSeek(void *source, ogg_int64_t offset, int whence)
{
    auto *view = static_cast<FileView *>(source);
    const std::int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? view->pos : view->limit;
    const std::int64_t to = base + offset;
    if (to < 0 || fseeko(view->file, static_cast<off_t>(to), SEEK_SET) != 0)
        return -1;
    view->pos = to;
    return 0;
}

long viewTell(void *source) { return static_cast<long>(static_cast<FileView *>(source)->pos); }

int viewClose(void *source) { return std::fclose(static_cast<FileView *>(source)->file); }

const ov_callbacks kViewCallbacks{viewRead, viewSeek, viewClose, viewTell};

class VorbisSource final : public AudioSource {
public:
    ~VorbisSource() override { ov_clear(&vf_); }

    bool open(const char *path)
    {
        // A pipe or a device would block or never end.
        struct stat st {};
        if (stat(path, &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        // What ov_fopen() does, through a view of the file and keeping the
        // descriptor for the scans.
        FILE *file = std::fopen(path, "rb");
        if (!file)
            return false;
        view_ = {file, 0, st.st_size};
        // The headers first: a file that is not Vorbis is not searched from
        // its end.
        if (ov_test_callbacks(&view_, &vf_, nullptr, 0, kViewCallbacks) != 0) {
            std::fclose(file);
            return false;
        }
        // vf_ closes the file from here on, unless opening it fails.
        fd_ = fileno(file);
        fileSize_ = st.st_size;
        view_.limit = oggVisibleSize(fd_, fileSize_);
        if (view_.limit < 0)
            return false;
        if (ov_test_open(&vf_) != 0) {
            std::fclose(file);
            return false;
        }
        if (!ov_seekable(&vf_))
            return false;
        // Chained files whose links differ in rate would need re-planning in
        // mid-stream; they are rare enough to refuse.
        const vorbis_info *first = ov_info(&vf_, 0);
        if (!first || first->rate < kMinRate || first->rate > kMaxRate)
            return false;
        for (long link = 0; link < ov_streams(&vf_); ++link) {
            const vorbis_info *vi = ov_info(&vf_, link);
            if (!vi || vi->rate != first->rate || vi->channels < 1 || vi->channels > kMaxChannels)
                return false;
        }
        info_.rate = first->rate;
        // Nothing above 5 kHz is analysed, so a fast stream is decoded at half
        // its rate, which skips half of each inverse transform and of the
        // rate conversion. Positions stay the stream's own; a half-rate
        // link yields one sample for every two of its own, the last one
        // rounded up.
        if (first->rate >= kMinHalfRate && linksKeepEvenPositions() && ov_halfrate(&vf_, 1) == 0) {
            shift_ = 1;
            info_.rate /= 2;
        }
        starts_.assign(1, 0);
        halfStarts_.assign(1, 0);
        for (int link = 0; link < vf_.links; ++link) {
            const std::int64_t length = vf_.pcmlengths[link * 2 + 1];
            starts_.push_back(starts_.back() + length);
            halfStarts_.push_back(halfStarts_.back() + ((length + shift_) >> shift_));
        }
        info_.length = halfStarts_.back();
        return info_.length > 0;
    }

    StreamInfo info() const override { return info_; }
    // libvorbisfile decodes the packet before the target for its overlap, so
    // a seek gives what reading on would have given.
    bool seeksExactly() const override { return true; }

    bool seek(std::int64_t pos) override
    {
        // Reading on from here returns what a seek would, without decoding
        // the packets before it again.
        if (pos == next_)
            return true;
        next_ = -1;
        const Target target = targetOf(pos);
        if (!indexed_ && ++seeks_ * kBytesPerSeekSaved >= fileSize_) {
            indexed_ = true;
            buildIndex();
        }
        if (!seekByIndex(target.at) && ov_pcm_seek(&vf_, target.at) != 0)
            return false;
        if (target.readOne && !discardOne())
            return false;
        next_ = pos;
        return true;
    }

    long read(float *out, long max) override
    {
        int holes = 0;
        for (;;) {
            float **pcm = nullptr;
            int link = 0;
            long n = ov_read_float(&vf_, &pcm, static_cast<int>(std::min(max, 4096L)), &link);
            if (n <= 0)
                next_ = -1;
            if (n == OV_HOLE && ++holes < kMaxHoles)
                continue;
            if (n <= 0)
                return n == 0 ? 0 : -1;
            const vorbis_info *vi = ov_info(&vf_, link);
            const int channels = vi ? vi->channels : 0;
            if (channels < 1 || channels > kMaxChannels)
                return -1;
            const float scale = 1.0f / static_cast<float>(channels);
            if (next_ >= 0)
                next_ += n;
            // Stereo, the usual case, four samples at a time and without the
            // loop over channels; each sum is the same, starting from 0
            // (0 + -0 is +0).
            if (channels == 2) {
                using Four = float __attribute__((vector_size(16)));
                const float *left = pcm[0], *right = pcm[1];
                const Four zero{}, scales{scale, scale, scale, scale};
                long i = 0;
                for (; i + 4 <= n; i += 4) {
                    Four l, r;
                    std::memcpy(&l, left + i, sizeof l);
                    std::memcpy(&r, right + i, sizeof r);
                    const Four mono = (zero + l + r) * scales;
                    std::memcpy(out + i, &mono, sizeof mono);
                }
                for (; i < n; ++i)
                    out[i] = (0.0f + left[i] + right[i]) * scale;
            } else {
                for (long i = 0; i < n; ++i) {
                    float sum = 0;
                    for (int c = 0; c < channels; ++c)
                        sum += pcm[c][i];
                    out[i] = sum * scale;
                }
            }
            return n;
        }
    }

private:
    // At half rate, libvorbisfile's sample-exact seek discards half-rate
    // samples, two positions each, until it reaches the target from the page
    // before it; a target one position past a sample never comes nearer and
    // the seek spins for ever. Each link's samples sit on positions of the
    // parity of the link's start, which is odd after a link of odd length
    // (the recordings of a chained file rarely end on an even sample). A
    // sample is therefore asked for by an odd position: that of the sample
    // itself on an odd grid, the one after it on an even grid, from which
    // the seek settles on the sample. Should a page's position belie its
    // link's grid, such a seek still ends, one position off, instead of
    // spinning. Only the last sample of a link of odd length on an even grid
    // has no odd position after it within its link: the one before it is
    // sought and one sample read.
    struct Target {
        ogg_int64_t at;
        bool readOne;
    };

    Target targetOf(std::int64_t pos) const
    {
        if (!shift_)
            return {pos, false};
        const auto next = std::upper_bound(halfStarts_.begin() + 1, halfStarts_.end() - 1, pos);
        const std::size_t link = static_cast<std::size_t>(next - halfStarts_.begin()) - 1;
        const ogg_int64_t at = starts_[link] + ((pos - halfStarts_[link]) << shift_);
        // At a link's first sample nothing of the link is discarded,
        // whatever its grid.
        if (at == starts_[link] || (at & 1))
            return {at, false};
        if (at + 1 < starts_[link + 1] || link + 2 == starts_.size())
            return {at + 1, false};
        return {at - 1, true};
    }

    bool discardOne()
    {
        for (int holes = 0;;) {
            float **pcm = nullptr;
            int link = 0;
            const long n = ov_read_float(&vf_, &pcm, 1, &link);
            if (n == OV_HOLE && ++holes < kMaxHoles)
                continue;
            return n == 1;
        }
    }

    // The grid above holds where each link's first granule position is even,
    // as every encoder writes them. One that is odd (a stream cut to the
    // sample at its start, or a shifted one) leaves libvorbisfile's
    // half-rate positions at odds with its own reading; such a file is
    // decoded at its full rate, where every position can be sought.
    bool linksKeepEvenPositions() const
    {
        unsigned char h[kPageHeader + 255];
        for (int link = 0; link < vf_.links; ++link) {
            std::int64_t at = vf_.dataoffsets[link];
            for (int page = 0; at >= 0 && page < kMaxPagesToAGranule; ++page) {
                if (pread(fd_, h, kPageHeader, at) != static_cast<ssize_t>(kPageHeader) ||
                    std::memcmp(h, "OggS", 4) != 0)
                    break;
                const std::size_t segments = h[26];
                if (pread(fd_, h + kPageHeader, segments, at + static_cast<std::int64_t>(kPageHeader)) !=
                    static_cast<ssize_t>(segments))
                    break;
                const std::int64_t granule = readLE(h + 6, 8);
                const long serial = static_cast<std::int32_t>(readLE(h + 14, 4));
                if (serial == vf_.serialnos[link] && granule != -1) {
                    if (granule & 1)
                        return false;
                    break;
                }
                at += static_cast<std::int64_t>(kPageHeader + segments);
                for (std::size_t i = 0; i < segments; ++i)
                    at += h[kPageHeader + i];
            }
        }
        return true;
    }

    // libvorbisfile bisects the link for the last page whose granule position
    // lies before the target, reading and checking a page at each step and
    // every page of the last second before it. Given that page, the same call
    // over a link narrowed to it finds it at the first read and then does
    // exactly what it would have done, so the samples cannot differ. Any
    // failure (a page that no longer checks out) leaves the plain seek to
    // decide.
    bool seekByIndex(ogg_int64_t at)
    {
        if (links_.empty() || at < 0)
            return false;
        ogg_int64_t total = ov_pcm_total(&vf_, -1);
        if (at > total)
            return false;
        int link = vf_.links - 1;
        for (; link >= 0; --link) {
            total -= vf_.pcmlengths[link * 2 + 1];
            if (at >= total)
                break;
        }
        if (link < 0 || links_[link].empty())
            return false;
        const ogg_int64_t target = at - total + vf_.pcmlengths[link * 2];
        const std::vector<Mark> &marks = links_[link];
        const auto after = std::lower_bound(marks.begin(), marks.end(), target,
                                            [](const Mark &m, ogg_int64_t t) { return m.granule < t; });
        // Before the first mark lies the start of the link, which the plain
        // seek handles without bisecting much.
        if (after == marks.begin())
            return false;
        const Mark &from = *(after - 1);
        if (!from.wholePackets)
            return false;
        const ogg_int64_t begin = vf_.dataoffsets[link];
        const ogg_int64_t end = vf_.offsets[link + 1];
        vf_.dataoffsets[link] = from.offset;
        vf_.offsets[link + 1] = after == marks.end() ? end : after->offset;
        const int result = ov_pcm_seek(&vf_, at);
        vf_.dataoffsets[link] = begin;
        vf_.offsets[link + 1] = end;
        return result == 0;
    }

    // Walks the pages of every link by their lengths, as the bisection would
    // find them. A link whose pages do not lead from its first audio page to
    // its end, or whose granule positions go backwards, gets no index: the
    // bisection's answer there is not the page an index would name.
    void buildIndex()
    {
        if (!vf_.seekable || vf_.links < 1)
            return;
        std::vector<unsigned char> window(kScanWindow);
        std::int64_t windowAt = -1;
        std::size_t windowSize = 0;
        // Points at `bytes` bytes from `offset`, or null at the end of the file.
        auto fetch = [&](std::int64_t offset, std::size_t bytes) -> const unsigned char * {
            if (windowAt < 0 || offset < windowAt ||
                offset + static_cast<std::int64_t>(bytes) > windowAt + static_cast<std::int64_t>(windowSize)) {
                const ssize_t n = pread(fd_, window.data(), window.size(), offset);
                windowAt = offset;
                windowSize = n > 0 ? static_cast<std::size_t>(n) : 0;
                if (windowSize < bytes)
                    return nullptr;
            }
            return window.data() + (offset - windowAt);
        };
        std::vector<std::vector<Mark>> links(static_cast<std::size_t>(vf_.links));
        const std::size_t maxMarks = std::max(kMinMarksPerLink, kMaxMarks / links.size());
        for (int link = 0; link < vf_.links; ++link) {
            std::vector<Mark> &marks = links[static_cast<std::size_t>(link)];
            const std::int64_t end = vf_.offsets[link + 1];
            std::int64_t at = vf_.dataoffsets[link];
            std::int64_t lastGranule = 0;
            std::size_t stride = 1, skipped = 0;
            bool sound = at >= 0;
            while (sound && at < end) {
                const unsigned char *h = fetch(at, kPageHeader);
                if (!h || h[0] != 'O' || h[1] != 'g' || h[2] != 'g' || h[3] != 'S' || h[4] != 0) {
                    sound = false;
                    break;
                }
                const std::size_t segments = h[26];
                if (!(h = fetch(at, kPageHeader + segments))) {
                    sound = false;
                    break;
                }
                std::int64_t body = 0;
                for (std::size_t i = 0; i < segments; ++i)
                    body += h[kPageHeader + i];
                const std::int64_t granule = readLE(h + 6, 8);
                const long serial = static_cast<std::int32_t>(readLE(h + 14, 4));
                if (serial == vf_.serialnos[link] && granule != -1) {
                    const bool whole = holdsAWholePacket(h);
                    if (!marks.empty() && granule < lastGranule) {
                        sound = false;
                        break;
                    }
                    lastGranule = granule;
                    if (marks.empty() || ++skipped == stride) {
                        skipped = 0;
                        marks.push_back({at, granule, whole});
                    } else if (!whole) {
                        marks.back().wholePackets = false;
                    }
                    if (marks.size() > maxMarks) {
                        std::size_t kept = 0;
                        for (std::size_t i = 0; i < marks.size(); ++i) {
                            if (i % 2 == 0)
                                marks[kept++] = marks[i];
                            else if (!marks[i].wholePackets)
                                marks[kept - 1].wholePackets = false;
                        }
                        marks.resize(kept);
                        stride *= 2;
                        skipped = 0;
                    }
                }
                at += static_cast<std::int64_t>(kPageHeader + segments) + body;
            }
            if (!sound || at != end)
                marks.clear();
        }
        links_ = std::move(links);
    }

    // ov_clear() is safe on a zeroed or failed handle, so the destructor
    // needs no record of how far open() got.
    OggVorbis_File vf_{};
    FileView view_;
    StreamInfo info_;
    int shift_ = 0; // 1 when decoding at half rate
    int fd_ = -1;   // of the file vf_ reads, for the scan
    std::int64_t fileSize_ = 0;
    std::int64_t seeks_ = 0;
    std::int64_t next_ = -1; // the position the next read() starts at, when known
    bool indexed_ = false;
    std::vector<std::vector<Mark>> links_; // empty until built
    // Where each link starts among the stream's positions and among the
    // samples read(), one more entry for the end.
    std::vector<std::int64_t> starts_, halfStarts_;
};

} // namespace

std::unique_ptr<AudioSource> openVorbis(const char *path)
{
    auto source = std::make_unique<VorbisSource>();
    if (!source->open(path))
        return nullptr;
    return source;
}

} // namespace trm
