// What is measured of every file before it is compared with anything: where
// its audible audio starts and ends, and a print near each end of that span.
// Copies that differ in the silence around them, or that lack a little audio
// at an end, share both prints at some offset.
#pragma once

#include "probe.h"

namespace trm {

namespace outline {
// Broadband level (dBFS) above which a short block counts as audible.
constexpr double kAudibleDb = -70;
// Audio a copy may lack at either end of its audible span.
constexpr double kMaxTrimSeconds = 1.25;
// Above this a block is loud, not only audible. A soft ending or beginning
// lasts longer in a louder copy, so where both files turn loud within
// kMaxSoftSeconds of their audible ends, those places must agree instead.
constexpr double kLoudDb = -50;
constexpr double kMaxSoftSeconds = 5;
// Anchor prints sit this far inside the audible span (a quarter of it, for
// shorter tracks).
constexpr double kAnchorInsetSeconds = 1.5;
constexpr int kAnchorWords = 16;
} // namespace outline

using AnchorPrint = Print<outline::kAnchorWords>;

struct Outline {
    std::int64_t durationMs = 0; // of the whole stream
    bool silent = false;         // nothing audible: the rest means nothing
    // Audible span and anchor positions, in samples at fp::kRate.
    double start = 0, end = 0;
    // Where the audio turns loud inside the span; -1 when not within
    // kMaxSoftSeconds of its end.
    double loudStart = -1, loudEnd = -1;
    double headAt = 0, tailAt = 0;
    AnchorPrint head, tail;

    double audibleSeconds() const { return (end - start) / fp::kRate; }
};

// Empty when the stream does not decode. The anchor prints are not read
// yet: takeAnchors() reads them.
std::optional<Outline> takeOutline(StretchReader &reader);
// Reads the outline's own anchor prints; false when the stream fails.
bool takeAnchors(StretchReader &reader, Outline &outline);

// Words around where a candidate's anchor would lie in this file, wide enough
// to hold it at any offset a copy may have.
struct AnchorSearch {
    Stretch head, tail;
    double headFrom = 0, tailFrom = 0; // analysis position of word 0
};
// Empty when the stream does not decode. Read only where a group near the
// file's length is open: these words are several times the anchors', and
// most files of a collection have no copy.
std::optional<AnchorSearch> takeAnchorSearch(StretchReader &reader, const Outline &outline);

} // namespace trm
