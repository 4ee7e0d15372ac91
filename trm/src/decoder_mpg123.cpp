#include "decoder_mpg123.h"

#include "cbr_frames.h"
#include "mpeg_span.h"

#include <mpg123.h>

#include <sys/stat.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace trm {
namespace {

// libmpg123 resynchronises on anything that looks like a frame header, so junk
// decodes to a few "frames" of noise. A real stream is a run of frames that
// follow each other byte for byte with the same layer, rate and channel count;
// demand that before decoding anything.
constexpr long kMinFrames = 8;
constexpr double kMinCoverage = 0.9; // share of the frame span that is frames

// Decoding at a quarter or half of the file's rate is far cheaper and loses
// nothing the fingerprint looks at, as long as the result stays above this.
constexpr long kLowestUsefulRate = 11025;

struct HandleDeleter {
    void operator()(mpg123_handle *mh) const { mpg123_delete(mh); }
};
using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

Handle newHandle(long flags)
{
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    int err = MPG123_OK;
    Handle mh(mpg123_new(nullptr, &err));
    if (!mh || mpg123_param(mh.get(), MPG123_FLAGS, flags, 0) != MPG123_OK)
        return nullptr;
    return mh;
}

// libmpg123's own file reader issues a system call per frame; a stdio buffer
// makes the header walk and the seeks several times cheaper.
struct FileCloser {
    void operator()(FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

mpg123_ssize_t readFile(void *handle, void *buffer, size_t bytes)
{
    FILE *f = static_cast<FILE *>(handle);
    const size_t got = std::fread(buffer, 1, bytes, f);
    return got == 0 && std::ferror(f) ? -1 : static_cast<mpg123_ssize_t>(got);
}

off_t seekFile(void *handle, off_t offset, int whence)
{
    FILE *f = static_cast<FILE *>(handle);
    return fseeko(f, offset, whence) == 0 ? ftello(f) : -1;
}

// The handle must be closed before the file; callers declare the file first.
File openStream(mpg123_handle *mh, const char *path)
{
    File file(std::fopen(path, "rb"));
    if (!file || setvbuf(file.get(), nullptr, _IOFBF, 1 << 16) != 0 ||
        mpg123_replace_reader_handle(mh, readFile, seekFile, nullptr) != MPG123_OK ||
        mpg123_open_handle(mh, file.get()) != MPG123_OK)
        return nullptr;
    return file;
}

bool looksForeign(const char *path)
{
    unsigned char head[4] = {};
    FILE *f = std::fopen(path, "rb");
    if (!f)
        return true;
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (n < sizeof head)
        return true;
    // Files that commonly sit beside music and contain false frame syncs.
    return std::memcmp(head, "OggS", 4) == 0 || std::memcmp(head, "fLaC", 4) == 0 ||
           std::memcmp(head, "\x89PNG", 4) == 0 || std::memcmp(head, "\xFF\xD8\xFF", 3) == 0;
}

struct StreamShape {
    long rate = 0;
    std::int64_t length = 0; // samples at `rate`
    // The frame index the walk built, so that the decoding handle can seek
    // straight to a window instead of walking the headers once more.
    std::vector<off_t> index;
    off_t indexStep = 0;
};

// The frames a constant bit rate stream is walked over before the rest is
// counted: they give the phase of its padding (and a short stream is walked
// in full, at little cost).
constexpr int kFramesRead = 64;

// The step and length of the index libmpg123 builds while a walk reads
// `frames` frames: one entry every `step` frames, halved with the step
// doubled whenever it holds `size`. The decoding handle gets that very index,
// so that every seek reads the frames it reads after a walk.
struct IndexShape {
    std::int64_t step = 1, fill = 0;
};

IndexShape walkedIndex(std::int64_t frames, std::int64_t size)
{
    IndexShape s;
    // Only the frames the index may take, so that a count of billions costs
    // no more than a short one.
    for (std::int64_t n = 0; n < frames; n = s.fill * s.step) {
        if (s.fill == size && s.fill >= 2) {
            s.step *= 2;
            s.fill /= 2;
        }
        if (s.fill * s.step != n || s.fill >= size)
            break; // an index of odd size stops growing
        ++s.fill;
    }
    return s;
}

// The shape a walk would find, from the first frames it read (`starts`:
// where each begins, and where the one after them does), for a stream that
// vouches for itself: a Xing or Info frame that counts its frames, frames of
// one bit rate, padded by a running remainder, that end where its tags
// begin. Each frame the index holds is read and checked, and so are the last
// one and enough between them that no other count of frames could lie
// between two checked ones. Anything else (a count of another length, a
// cut, junk, other bit rates, free format) is left to the walk.
std::optional<StreamShape> countedFrames(mpg123_handle *mh, int fd, off_t fileSize, std::span<const off_t> starts,
                                         const mpg123_frameinfo2 &first)
{
    if (first.layer != 3)
        return std::nullopt;
    std::uint64_t streamStart = 0, streamEnd = 0;
    if (!mpegStreamSpan(fd, static_cast<std::uint64_t>(fileSize), streamStart, streamEnd))
        return std::nullopt;
    const std::optional<std::int64_t> frames = taggedFrameCount(fd, static_cast<off_t>(streamStart), starts[0]);
    std::optional<CbrFrames> layout = CbrFrames::fit(fd, starts);
    long indexSize = 0;
    double unused = 0;
    if (!frames || *frames <= kFramesRead || !layout ||
        mpg123_getparam(mh, MPG123_INDEX_SIZE, &indexSize, &unused) != MPG123_OK || indexSize <= 0)
        return std::nullopt;

    // As the walk refuses a short stream in a mass of bytes it cannot parse.
    const off_t span = static_cast<off_t>(streamEnd) - starts[0];
    if (fileSize - static_cast<off_t>(streamEnd) > span)
        return std::nullopt;
    // A count the stream's bytes cannot hold is refused before anything is
    // read for it.
    if (*frames * layout->smallest() > span || *frames * (layout->smallest() + 1) < span)
        return std::nullopt;

    const IndexShape index = walkedIndex(*frames, indexSize);
    // Powers of two, so that every entry of the index is checked.
    const auto stride =
        std::min<std::int64_t>(index.step, std::bit_floor(static_cast<std::uint64_t>(layout->longestGap())));
    if (stride < 1)
        return std::nullopt;
    StreamShape shape;
    for (std::int64_t n = 0; n < *frames; n += stride) {
        const bool last = n == *frames - 1;
        std::optional<off_t> at;
        if (n < kFramesRead)
            at = starts[static_cast<std::size_t>(n)];
        else
            at = last ? layout->locateLast(n, static_cast<off_t>(streamEnd)) : layout->locate(n);
        if (!at)
            return std::nullopt;
        if (n % index.step == 0)
            shape.index.push_back(*at);
    }
    if ((*frames - 1) % stride != 0 && !layout->locateLast(*frames - 1, static_cast<off_t>(streamEnd)))
        return std::nullopt;
    if (static_cast<std::int64_t>(shape.index.size()) != index.fill)
        return std::nullopt;

    const std::int64_t perFrame = first.version == MPG123_1_0 ? 1152 : 576;
    const std::int64_t counted = *frames * perFrame;
    std::int64_t length = mpg123_length(mh);
    if (length <= 0 || length > counted)
        length = counted;
    shape.rate = first.rate;
    shape.length = length;
    shape.indexStep = static_cast<off_t>(index.step);
    return shape;
}

// Walks every frame header without decoding and checks that the file is one
// consistent Layer III stream. Returns rate 0 when it is not. Unless told to
// `walk` on, it stops after the first frames of a stream that vouches for its
// length, and counts the rest.
StreamShape scanFrames(const char *path, off_t fileSize, bool walk, MpegFrames &found)
{
    found = MpegFrames::walked;
    File file;
    Handle mh = newHandle(MPG123_QUIET | MPG123_GAPLESS);
    if (!mh || !(file = openStream(mh.get(), path)))
        return {};

    mpg123_frameinfo2 first{};
    long frames = 0, longestRun = 0, run = 0;
    off_t spanStart = -1, previousEnd = -1;
    std::int64_t frameBytes = 0, gapBytes = 0;
    // Where the frames of one bit rate, back to back from the first, begin.
    std::vector<off_t> steady;
    // Every frame consumes at least its 4 header bytes.
    const std::int64_t maxFrames = fileSize / 4 + 1;
    for (std::int64_t i = 0; i < maxFrames; ++i) {
        const int r = mpg123_framebyframe_next(mh.get());
        if (r != MPG123_OK && r != MPG123_NEW_FORMAT)
            break; // end of stream, or an error after which nothing is trusted
        mpg123_frameinfo2 fi{};
        if (mpg123_info2(mh.get(), &fi) != MPG123_OK || fi.framesize <= 0)
            break;
        const off_t pos = mpg123_framepos(mh.get());
        if (frames == 0) {
            first = fi;
            spanStart = pos;
        }
        const bool sameShape = fi.layer == first.layer && fi.version == first.version && fi.rate == first.rate &&
                               (fi.mode == MPG123_M_MONO) == (first.mode == MPG123_M_MONO);
        if (!sameShape)
            return {};
        if (frames > 0 && pos > previousEnd) {
            gapBytes += pos - previousEnd;
            // Give up on junk early rather than walk a large file of it.
            if (gapBytes > 65536 && gapBytes > (1 - kMinCoverage) * static_cast<double>(pos - spanStart))
                return {};
        }
        if (!walk && static_cast<long>(steady.size()) == frames &&
            (frames == 0 || (pos == previousEnd && fi.bitrate == first.bitrate))) {
            steady.push_back(pos);
            if (steady.size() == kFramesRead) {
                steady.push_back(pos + fi.framesize);
                if (std::optional<StreamShape> shape =
                        countedFrames(mh.get(), fileno(file.get()), fileSize, steady, first)) {
                    found = MpegFrames::counted;
                    return std::move(*shape);
                }
            }
        }
        run = (pos == previousEnd) ? run + 1 : 1;
        longestRun = std::max(longestRun, run);
        previousEnd = pos + fi.framesize;
        frameBytes += fi.framesize;
        ++frames;
    }
    if (frames < kMinFrames || longestRun < kMinFrames || first.layer != 3)
        return {};
    const double span = static_cast<double>(previousEnd - spanStart);
    if (frameBytes < kMinCoverage * span)
        return {};
    // Trailing tags are small next to the audio; a short stream followed by
    // a mass of bytes it cannot parse is damage, not a short track.
    if (static_cast<double>(fileSize - previousEnd) > span)
        return {};

    const std::int64_t perFrame = first.version == MPG123_1_0 ? 1152 : 576;
    const std::int64_t counted = frames * perFrame;
    std::int64_t length = mpg123_length(mh.get());
    // A header frame of a file that was cut short still promises the whole.
    if (length <= 0 || length > counted)
        length = counted;
    StreamShape shape{first.rate, length, {}, 0};
    off_t *offsets = nullptr;
    size_t fill = 0;
    if (mpg123_index(mh.get(), &offsets, &shape.indexStep, &fill) == MPG123_OK && offsets)
        shape.index.assign(offsets, offsets + fill);
    return shape;
}

class MpegSource final : public AudioSource {
public:
    bool open(const char *path, const StreamShape &shape)
    {
        path_ = path;
        shape_ = shape;
        long factor = 1;
        while (factor < 4 && shape.rate / (factor * 2) >= kLowestUsefulRate)
            factor *= 2;
        mh_ = newHandle(MPG123_QUIET | MPG123_GAPLESS | MPG123_MONO_MIX | MPG123_FORCE_FLOAT);
        if (!mh_ || mpg123_param(mh_.get(), MPG123_DOWN_SAMPLE, factor == 4 ? 2 : factor - 1, 0) != MPG123_OK)
            return false;
        mpg123_format_none(mh_.get());
        const long *rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i)
            mpg123_format(mh_.get(), rates[i], MPG123_MONO, MPG123_ENC_FLOAT_32);
        if (!(file_ = openStream(mh_.get(), path)))
            return false;
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(mh_.get(), &rate, &channels, &encoding) != MPG123_OK || rate != shape.rate / factor ||
            channels != 1 || encoding != MPG123_ENC_FLOAT_32)
            return false;
        // Without the index seeks are merely slower, so a refusal is no failure.
        if (!shape.index.empty())
            mpg123_set_index(mh_.get(), const_cast<off_t *>(shape.index.data()), shape.indexStep, shape.index.size());
        info_ = {rate, shape.length / factor};
        return info_.length > 0;
    }

    StreamInfo info() const override { return info_; }

    // The walk's shape opens a second handle without walking the file again.
    std::unique_ptr<AudioSource> reopen() const override
    {
        auto source = std::make_unique<MpegSource>();
        if (!source->open(path_.c_str(), shape_))
            return nullptr;
        return source;
    }

    bool seek(std::int64_t pos) override { return mpg123_seek(mh_.get(), static_cast<off_t>(pos), SEEK_SET) >= 0; }

    long read(float *out, long max) override
    {
        // NEW_FORMAT and empty reads are transient; bound them all the same.
        for (int attempt = 0; attempt < 64; ++attempt) {
            size_t done = 0;
            const int r = mpg123_read(mh_.get(), out, static_cast<size_t>(max) * sizeof(float), &done);
            if (done > 0)
                return static_cast<long>(done / sizeof(float));
            if (r == MPG123_DONE)
                return 0;
            if (r != MPG123_OK && r != MPG123_NEW_FORMAT)
                return -1;
        }
        return -1;
    }

private:
    std::string path_;
    StreamShape shape_;
    File file_; // outlives mh_, which reads from it
    Handle mh_;
    StreamInfo info_;
};

} // namespace

std::unique_ptr<AudioSource> openMpeg(const char *path, bool walk, MpegFrames *found)
{
    MpegFrames how = MpegFrames::walked;
    if (found)
        *found = how;
    // Only regular files: a pipe or a device would block or never end.
    struct stat st {};
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || looksForeign(path))
        return nullptr;
    const StreamShape shape = scanFrames(path, st.st_size, walk, how);
    if (found)
        *found = how;
    if (shape.rate <= 0 || shape.length <= 0)
        return nullptr;
    auto source = std::make_unique<MpegSource>();
    if (!source->open(path, shape))
        return nullptr;
    return source;
}

std::unique_ptr<AudioSource> openMpeg(const char *path)
{
    // The benchmark's way to time the walk against the count.
    static const bool walk = [] {
        const char *v = std::getenv("TRM_MPEG_WALK");
        return v && std::strcmp(v, "1") == 0;
    }();
    return openMpeg(path, walk, nullptr);
}

} // namespace trm
