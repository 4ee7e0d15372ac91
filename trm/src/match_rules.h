// The thresholds a comparison with a group's first file is held to.
#pragma once

#include "dense.h"

#include <cstddef>
#include <cstdint>

namespace trm {

struct MatchRules {
    // Highest share of differing bits of an anchor at its best offset.
    double maxAnchorRate = 0.35;
    // Highest share of any one dense print, and of all of them on average.
    // Two low bit-rate copies of a short track average up to 0.31 between
    // them; anything else that passes the prints stays at 0.23 or below.
    double maxPrintRate = 0.38;
    double maxMeanRate = 0.32;
    // One print up to this share passes when the prints half-way to its
    // neighbours agree: low bit rates blur a single place now and then.
    double maxLonePrintRate = 0.45;
    // At an end of the shared audio where neither file is loud, up to this.
    double maxFaintEdgePrintRate = 0.55;
    // Other audio scores up to 0.37 on one print now and then, copies far
    // more often. So a let-off needs the half-way prints beside it to agree
    // up to this, and a print that agrees only past it fails when one of
    // them goes past maxContradictingRate: other audio there scored 0.44 or
    // more, a copy's half-way prints up to 0.38.
    double maxSurePrintRate = 0.33;
    double maxContradictingRate = 0.41;
    // Highest share of places where one file's spectral shape rises above
    // the other's: clipping adds up to 0.15 %, a low bit rate takes away up
    // to 0.09 %; a recording mixed in at -20 dB adds 0.4-7 % in many tracks.
    double maxOwnShapeShare = 0.0025;
    // Lines of one file that the other lacks: a pair fails with this many of
    // either file's own and more than this share of its lines. Copies down
    // to the lowest bit rates had at most one (a weak partial that one codec
    // drops); a recording mixed in at -20 dB that stays under the music's
    // bands still holds notes between its partials, two or more in most.
    // The share keeps chance lines of a long track from adding up.
    long minOwnLines = 2;
    double maxOwnLineShare = 0.005;
    // Bass places of one file that the other lacks: a pair fails with this
    // many of either file's own, and more than this many for each print
    // compared. Copies had up to 0.15 a print where they had this many; a
    // recording mixed in at -20 dB whose notes stay under the music's from
    // 80 Hz up showed 0.65 in one track.
    long minOwnBass = 6;
    double maxOwnBassPerPrint = 0.4;
    // Highest gain between two copies. Up to this, sound never turns into
    // silence between them; past it, a chain of copies each a little softer
    // would join music with what is nearly silence, in whichever order
    // they come.
    double maxGainDb = 20;
    // Lowest share of the compared places inside the audio both files have
    // whose prints carry evidence: music at the noise floor leaves most of
    // them empty, and two such files agree on the little that is left
    // whatever they hold.
    double minHeardShare = 0.5;
    // The compared prints of groups' first files are kept up to this many
    // bytes in all; past it, those of the group compared with longest ago
    // are dropped and read again from its file should a later file need
    // them. A collection of many duplicates would otherwise keep them all.
    // Files taken in the order a folder lists them, and dozens compared at
    // once ahead of the calls, want several hundred groups' at hand: at
    // 4 MiB a quarter of a search went to reading them again.
    std::size_t maxKeptDenseBytes = 16u << 20;
    // Head and tail offsets this close are one proposal.
    int maxDriftHops = 2;
    // Files without audible audio are one group when their lengths agree.
    std::int64_t silentToleranceMs = 1000;

    // How far a dense print's share may go, from the thresholds above.
    PrintLimits printLimits() const
    {
        return {maxPrintRate, maxLonePrintRate, maxSurePrintRate, maxContradictingRate, maxFaintEdgePrintRate};
    }
    // Whether a comparison with a group's first file lets the file join it.
    bool passes(const DenseResult &r) const;
};

} // namespace trm
