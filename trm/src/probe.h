// Reads stretches of a stream and turns them into fingerprint words: decodes
// just those stretches and brings them to the analysis rate.
#pragma once

#include "audio_source.h"
#include "fingerprint.h"
#include "resampler.h"

#include <limits>
#include <optional>

namespace trm {

// Shorter streams are refused: too little to tell recordings apart.
constexpr std::int64_t kMinDurationMs = 500;
// Longer ones (24 days) are no track but a header's claim.
constexpr std::int64_t kMaxDurationMs = std::numeric_limits<std::int32_t>::max();

class StretchReader {
public:
    // Empty when the stream's length is out of range.
    static std::optional<StretchReader> open(AudioSource &source);

    std::int64_t durationMs() const { return durationMs_; }
    // The stream's length in samples at fp::kRate.
    double length() const { return length_; }
    AudioSource &source() const { return *source_; }

    // Fills out[0, count) with the stream's own samples from `first` on;
    // positions outside the stream are silence. False when decoding fails.
    bool readRaw(std::int64_t first, float *out, long count);
    // `words` words from analysis position `start` (fp::kRate samples, may be
    // fractional or outside the stream). False when decoding fails.
    bool read(double start, int words, Stretch &out, bool withShape = false);
    // False once the stream has decoded to clearly less than it claims.
    bool trustworthy() const;
    // The same for two readers of one stream that shared the reading.
    static bool trustworthy(const StretchReader &a, const StretchReader &b);

private:
    StretchReader(AudioSource &source, StreamInfo info);

    AudioSource *source_;
    StreamInfo info_;
    std::int64_t durationMs_ = 0;
    double length_ = 0;
    Resampler resampler_;
    std::vector<float> raw_, samples_;
    Fingerprinter fingerprinter_;
    std::int64_t wanted_ = 0, decoded_ = 0;
};

} // namespace trm
