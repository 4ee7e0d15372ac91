// The C boundary: nothing thrown inside may leave it, and the caller's buffer
// is written only once a signature is complete.
#include "trm/trm.h"

#include "ahead.h"
#include "analysis.h"
#include "audio_source.h"
#include "cache.h"
#include "fft.h"
#include "fingerprint.h"
#include "matcher.h"
#include "resampler.h"
#include "signing.h"
#include "stream_digest.h"
#include "vector_state.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;

const trm::Format kMpeg{trm::openMpeg, trm::digestMpegStream, 0};
const trm::Format kVorbis{trm::openVorbis, trm::digestVorbisStream, 1};

// An announced file is decided as the format it looks like; a call of the
// other entry point reads it itself.
const trm::Format *formatOf(const char *path)
{
    char head[4] = {};
    FILE *f = std::fopen(path, "rb");
    if (!f)
        return nullptr;
    const std::size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (n < sizeof head)
        return nullptr;
    return std::memcmp(head, "OggS", 4) == 0 ? &kVorbis : &kMpeg;
}

// Not outlined: that waits until its stream is known not to be signed
// already.
std::unique_ptr<trm::Analysis> analyseAhead(const char *path, trm::Cache *cache)
{
    const trm::Format *format = formatOf(path);
    return format ? trm::analyse(path, *format, false, cache) : nullptr;
}

// What ranks an announced file: its size. The largest copy of a recording
// mostly holds the most of it (the highest bit rate), and it is also the one
// a host keeps of a group.
double sizeOf(const char *path)
{
    const std::optional<trm::FileId> id = trm::fileIdOf(path);
    return id ? static_cast<double>(id->size) : 0;
}

// Files analysed and held ahead, per analysing thread: enough that no
// thread waits for the calls to catch up, few enough that what they hold
// (an open decoder each) stays within a few tens of MiB. 96 in all were no
// faster than 64 on the bench corpus at 15 threads, and held 6 MiB more.
constexpr std::size_t kWindowPerThread = 4;
constexpr std::size_t kMaxWindow = 64;

// The library's own statics that the analysing threads use are made before
// the pool, so that they are destroyed after it: at unload no thread runs.
struct Statics {
    Statics()
    {
        const trm::PowerSpectrum spectrum(trm::fp::kFrameSize);
        const trm::Resampler resampler(44100, trm::fp::kRate);
    }
};

struct State {
    Statics statics;
    std::mutex mutex;
    const std::unique_ptr<trm::Cache> cache = trm::Cache::fromEnvironment();
    trm::Matcher matcher;

    // The text of a file: signed by its call, or decided in rank order.
    std::string sign(std::unique_ptr<trm::Analysis> a, const char *path, const trm::Format &format)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const std::size_t groups = matcher.groupCount();
        std::string text = trm::signFile(matcher, cache.get(), std::move(a), path, format);
        // A group opened: the files held ahead may be compared with it.
        if (matcher.groupCount() != groups)
            ahead.moved();
        return text;
    }

    // Destroyed first: its threads are done before the groups and the cache go.
    trm::Ahead ahead{trm::aheadThreads(), std::min(kMaxWindow, kWindowPerThread *trm::aheadThreads()),
                     [this](const char *path, const std::function<bool()> &, const trm::Ahead::Provisional &) {
                         return analyseAhead(path, cache.get());
                     },
                     sizeOf,
                     [this](std::unique_ptr<trm::Analysis> a, const char *path) {
                         trm::Ahead::Decision d;
                         d.format = a ? a->format : formatOf(path);
                         const std::optional<trm::FileId> id = a ? a->id : trm::fileIdOf(path);
                         d.file = id ? trm::fileKey(path, *id) : 0;
                         if (!d.format)
                             return d;
                         const std::string text = sign(std::move(a), path, *d.format);
                         if (text.size() < d.text.size())
                             std::memcpy(d.text.data(), text.c_str(), text.size() + 1);
                         return d;
                     },
                     [this](trm::Analysis &a, const char *path, const std::function<bool()> &wanted,
                            const trm::Ahead::Provisional &before) {
                         // A copy of a stream signed before needs nothing more.
                         if (matcher.streamSigned(a.digest))
                             return;
                         if (!a.remembered && !a.outlined)
                             trm::takeOutline(a);
                         matcher.workAhead(a, path, wanted, before);
                     },
                     [this](trm::Analysis &a, const char *path, const std::function<bool()> &wanted,
                            const trm::Ahead::Provisional &before) { matcher.workAhead(a, path, wanted, before); },
                     [this](trm::Analysis &a, const char *path, const std::function<bool()> &wanted,
                            const trm::Ahead::Provisional &) { matcher.readAhead(a, path, wanted); }};
};

State &state()
{
    static State s;
    return s;
}

int generate(const trm::Format &format, const char *path, char *signature) noexcept
{
    trm::clearUpperVectorState();
    try {
        if (!path || !signature || !*path)
            return kFailed;
        State &s = state();
        // Decided in rank order unless it changed since, or is called as
        // the other format; then read by the call, as one never announced.
        std::optional<trm::Ahead::Decision> d = s.ahead.decision(path);
        if (d) {
            const std::optional<trm::FileId> now = trm::fileIdOf(path);
            if (!(d->format == &format && d->file != 0 && now && d->file == trm::fileKey(path, *now))) {
                d.reset();
                s.ahead.decision(path); // once every file announced is decided
            }
        }
        const std::string text = d ? std::string(d->text.data()) : s.sign(nullptr, path, format);
        if (text.empty() || text.size() >= TRM_SIGNATURE_BUFFER_SIZE)
            return kFailed;
        std::memcpy(signature, text.c_str(), text.size() + 1);
        return kOk;
    } catch (...) {
        return kFailed;
    }
}

} // namespace

extern "C" TRM_API int MP3_generateTRM(const char *path, char *signature, int, const char *, int)
{
    return generate(kMpeg, path, signature);
}

extern "C" TRM_API int OggVorbis_generateTRM(const char *path, char *signature, int, const char *, int)
{
    return generate(kVorbis, path, signature);
}

extern "C" TRM_API int TRM_fileReady(const char *path)
{
    trm::clearUpperVectorState();
    try {
        return !path || !*path || state().ahead.ready(path) ? 1 : 0;
    } catch (...) {
        return 1; // the call itself will tell
    }
}

extern "C" TRM_API int TRM_filesDecided(void)
{
    try {
        return static_cast<int>(std::min<std::size_t>(state().ahead.decided(), INT_MAX));
    } catch (...) {
        return 0; // the calls themselves will tell
    }
}

extern "C" TRM_API int TRM_announceFiles(const char *const *paths, int count)
{
    trm::clearUpperVectorState();
    try {
        if (!paths || count <= 0) {
            state().ahead.drop();
            return kOk;
        }
        std::vector<std::string> announced;
        announced.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            if (paths[i] && *paths[i])
                announced.emplace_back(paths[i]);
        state().ahead.announce(std::move(announced));
        return kOk;
    } catch (...) {
        return kFailed;
    }
}
