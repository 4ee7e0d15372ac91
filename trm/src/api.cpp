// The C boundary: nothing thrown inside may leave it, and the caller's buffer
// is written only once a signature is complete.
#include "trm/trm.h"

#include "audio_source.h"
#include "matcher.h"
#include "stream_digest.h"
#include "vector_state.h"

#include <cstring>
#include <mutex>

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;

int generate(trm::Opener open, trm::Digester digest, const char *path, char *signature) noexcept
{
    trm::clearUpperVectorState();
    try {
        if (!path || !signature || !*path)
            return kFailed;
        static std::mutex mutex;
        static trm::Matcher matcher;
        const std::lock_guard<std::mutex> lock(mutex);

        const std::unique_ptr<trm::AudioSource> source = open(path);
        if (!source)
            return kFailed;
        // Only once the file has shown it is audio of this format.
        const std::string text = matcher.sign(*source, path, open, digest(path));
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
    return generate(trm::openMpeg, trm::digestMpegStream, path, signature);
}

extern "C" TRM_API int OggVorbis_generateTRM(const char *path, char *signature, int, const char *, int)
{
    return generate(trm::openVorbis, trm::digestVorbisStream, path, signature);
}
