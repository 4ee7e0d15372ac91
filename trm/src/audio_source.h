// The one thing the signature needs from a decoder: mono float samples of a
// stream whose exact length is known up front, readable from any position.
#pragma once

#include <cstdint>
#include <memory>

namespace trm {

struct StreamInfo {
    long rate = 0;           // of the samples read(), not necessarily the file's
    std::int64_t length = 0; // in samples at that rate, tags and padding excluded
};

class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual StreamInfo info() const = 0;
    // Positions the next read() at sample `pos` (0 <= pos < length).
    virtual bool seek(std::int64_t pos) = 0;
    // Reads up to `max` mono samples; 0 at the end of the stream, < 0 when the
    // stream cannot be decoded any further.
    virtual long read(float *out, long max) = 0;
    // Whether the samples after a seek are the same whatever was read before
    // it, so that two sources of one file may share the reading of it.
    virtual bool seeksExactly() const { return false; }
    // Another source of the same stream that reads as a freshly opened one
    // would, made without proving the file again; null where only opening
    // the file anew gives that.
    virtual std::unique_ptr<AudioSource> reopen() const { return nullptr; }
};

// Both return null when the file is not valid audio of their format; they
// never throw for bad input (only std::bad_alloc may escape).
std::unique_ptr<AudioSource> openMpeg(const char *path);
std::unique_ptr<AudioSource> openVorbis(const char *path);

} // namespace trm
