// Streams computed on the fly, so that hour-long tracks cost nothing; they
// count what is read and can be told to fail.
#pragma once

#include "audio_source.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace trmtest {

using Signal = std::function<float(double seconds)>;

class SyntheticSource : public trm::AudioSource {
public:
    SyntheticSource(long rate, std::int64_t length, Signal signal)
        : rate_(rate), length_(length), signal_(std::move(signal))
    {
    }

    std::int64_t decodable = -1; // samples that actually decode; -1: all
    bool failSeek = false;
    bool failRead = false;
    bool exact = false; // computed samples are the same however one got there; says so only when told
    std::int64_t samplesRead = 0;

    trm::StreamInfo info() const override { return {rate_, length_}; }
    bool seeksExactly() const override { return exact; }
    bool seek(std::int64_t pos) override
    {
        pos_ = pos;
        return !failSeek && pos >= 0 && pos < length_;
    }
    long read(float *out, long max) override
    {
        if (failRead)
            return -1;
        const std::int64_t end = decodable >= 0 ? std::min(decodable, length_) : length_;
        const long n = static_cast<long>(std::max<std::int64_t>(0, std::min<std::int64_t>(max, end - pos_)));
        for (long i = 0; i < n; ++i)
            out[i] = signal_(static_cast<double>(pos_ + i) / static_cast<double>(rate_));
        pos_ += n;
        samplesRead += n;
        return n;
    }

private:
    long rate_;
    std::int64_t length_;
    Signal signal_;
    std::int64_t pos_ = 0;
};

// A stand-in for music: chords that change every 150 ms, all below 4 kHz so
// that every analysis rate holds them, defined in time, not in samples. Each
// seed is another recording.
inline float chords(unsigned seed, double t)
{
    const int step = static_cast<int>(std::floor(t / 0.15));
    std::uint32_t h = static_cast<std::uint32_t>(step) * 2654435761u ^ seed * 0x9e3779b9u;
    float v = 0;
    for (int k = 0; k < 4; ++k) {
        h = h * 1664525u + 1013904223u;
        const double hz = 200 + (h >> 8) % 3500;
        v += static_cast<float>(0.2 * std::sin(2 * M_PI * hz * t));
    }
    return v;
}

} // namespace trmtest
