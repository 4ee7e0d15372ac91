// The close look at a candidate: short prints every few seconds over the whole
// audible span of a group's first file, each sought in the new file at the
// offset the anchors found. A stretch of other audio long enough to matter
// covers at least one of them; a copy at another tempo drifts off them.
#pragma once

#include "outline.h"

#include <vector>

namespace trm {

namespace dense {
constexpr int kWords = 8;
// A stretch of 5 s always holds a whole print at this spacing.
constexpr double kSpacingSeconds = 4;
// Hops a print may sit off the anchors' offset (their rounding, encoders).
constexpr int kJitterHops = 2;
// Fewer words with evidence than this: a print says nothing either way.
constexpr int kMinWords = 3;
} // namespace dense

using DensePrint = Print<dense::kWords>;

// Where a file's dense prints lie, in samples at fp::kRate.
std::vector<double> densePlaces(const Outline &outline);

// The dense prints of a file; empty when it no longer decodes.
std::optional<std::vector<DensePrint>> takeDense(StretchReader &reader, const Outline &outline);

struct DenseResult {
    int compared = 0;   // prints that carried evidence
    double worst = 0;   // highest share of differing bits of any print
    double mean = 0;    // over all compared prints
};

// The first file's prints against this reader's audio, which holds the same
// content `delta` samples later. Only prints inside the audio both files have
// take part. Stops at the first print worse than `giveUpAbove`; empty when
// the stream fails.
std::optional<DenseResult> compareDense(StretchReader &reader, const Outline &mine, const Outline &first,
                                        const std::vector<DensePrint> &prints, double delta, double giveUpAbove);

} // namespace trm
