// Band-limited conversion of a block of mono samples to another rate.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace trm {

class Resampler {
public:
    Resampler(long from, long to);

    // Source samples the kernel reaches on either side of a position; callers
    // supply that much context around the span they convert.
    int reach() const { return halfTaps_; }
    // Source samples per output sample.
    double step() const { return step_; }

    // Writes `count` output samples, the first taken at the fractional source
    // position `start` within `in`. Samples outside `in` count as silence.
    void run(const float *in, std::size_t inCount, double start, float *out, std::size_t count) const;

private:
    static constexpr int kPhases = 128;
    double step_;
    int halfTaps_;
    std::shared_ptr<const std::vector<float>> table_; // kPhases + 1 rows of 2 * halfTaps_ taps
};

} // namespace trm
