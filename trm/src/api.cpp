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
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;

const trm::Format kMpeg{trm::openMpeg, trm::digestMpegStream, 0};
const trm::Format kVorbis{trm::openVorbis, trm::digestVorbisStream, 1};

// An announced file is analysed for the format it looks like; a call of the
// other entry point reads it itself. Not outlined: that waits until its
// stream is known not to be signed already.
std::unique_ptr<trm::Analysis> analyseAhead(const char *path, trm::Cache *cache)
{
    char head[4] = {};
    if (FILE *f = std::fopen(path, "rb")) {
        const std::size_t n = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
        if (n < sizeof head)
            return nullptr;
    } else {
        return nullptr;
    }
    return trm::analyse(path, std::memcmp(head, "OggS", 4) == 0 ? kVorbis : kMpeg, false, cache);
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
    // Destroyed first: its threads are done before the groups and the cache go.
    trm::Ahead ahead{trm::aheadThreads(), std::min(kMaxWindow, kWindowPerThread *trm::aheadThreads()),
                     [this](const char *path, const std::function<bool()> &wanted,
                            const trm::Ahead::Provisional &before) {
                         std::unique_ptr<trm::Analysis> a = analyseAhead(path, cache.get());
                         // A copy of a stream signed before needs nothing more.
                         if (a && !matcher.streamSigned(a->digest)) {
                             if (!a->remembered)
                                 trm::takeOutline(*a);
                             matcher.workAhead(*a, path, wanted, before);
                         }
                         return a;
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
        const std::lock_guard<std::mutex> lock(s.mutex);
        const std::size_t groups = s.matcher.groupCount();
        const std::string text = trm::signFile(s.matcher, s.cache.get(), s.ahead.take(path, format), path, format);
        // A group opened: the files held ahead may be compared with it.
        if (s.matcher.groupCount() != groups)
            s.ahead.moved();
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
