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
// A candidate is compared on prints at most this far apart, so that any 5 s
// stretch holds a whole one. The group's first file also keeps the prints
// half-way between them, so that a 5 s stretch holds a whole neighbour too.
constexpr double kSpacingSeconds = 4;
// Hops a print may sit off the anchors' offset (their rounding, encoders).
constexpr int kJitterHops = 2;
// Fewer words with evidence than this: a print says nothing either way.
constexpr int kMinWords = 3;
} // namespace dense

using DensePrint = Print<dense::kWords>;

// Where a file's dense prints lie, in samples at fp::kRate: an odd count,
// the even ones at most kSpacingSeconds apart and the odd ones half-way.
std::vector<double> densePlaces(const Outline &outline);

// The dense prints of a file; empty when it no longer decodes.
std::optional<std::vector<DensePrint>> takeDense(StretchReader &reader, const Outline &outline);

struct DenseResult {
    int compared = 0; // prints that carried evidence
    // Highest share of differing bits that counts: one print a little worse
    // than the limit is let off when its neighbours agree. A codec smears
    // single prints; other audio spans two.
    double worst = 0;
    double mean = 0; // over all compared prints
};

// The first file's prints against this reader's audio, which holds the same
// content `delta` samples later. Only prints inside the audio both files have
// take part. Stops at the first print that counts as worse than `failAbove`;
// a single print up to `loneUpTo` is let off. Empty when the stream fails.
std::optional<DenseResult> compareDense(StretchReader &reader, const Outline &mine, const Outline &first,
                                        const std::vector<DensePrint> &prints, double delta, double failAbove,
                                        double loneUpTo);

} // namespace trm
