// Turns files into group texts. Each group is represented by its first file
// only, so a chain of near matches can never walk from one recording to
// another. A new file is compared in two steps: its outline against the
// outlines of groups of about the same audible length, then, at each offset
// where one of a group's anchors fits, the whole audible span against that
// group's first file, which is read again for it once (on a thread of its
// own, while the new file's side is read; two of each where the decoder
// seeks exactly); the closest group that passes wins.
#pragma once

#include "analysis.h"
#include "audio_source.h"
#include "dense.h"
#include "stream_digest.h"

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace trm {

struct Remembered;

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
    std::size_t maxKeptDenseBytes = 4u << 20;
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

class Matcher {
public:
    explicit Matcher(MatchRules rules = {}) : rules_(rules) {}

    // The text of the group the stream belongs to, opening a new group when
    // it matches none: 32 lowercase hex digits; empty when the stream does
    // not decode. `open` opens `path` as `source` again, should a later file
    // need a closer look at this one. A stream whose `digest` was seen
    // before gets the text it got then, without a comparison.
    std::string sign(AudioSource &source, const char *path, Opener open,
                     const std::optional<StreamDigest> &digest = std::nullopt);
    // The same for a file analysed (perhaps ahead, on another thread) with
    // analyse(); reads its outline where it has none yet. What a cache
    // remembers of it settles it where it can without reading the file;
    // what a call that reads the file learns goes to `learn`.
    std::string sign(Analysis &analysis, const char *path, Remembered *learn = nullptr);

    std::size_t groupCount() const { return groups_.size(); }

private:
    struct Key {
        std::uint64_t hi, lo;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key &k) const { return static_cast<std::size_t>(k.hi ^ k.lo); }
    };
    struct Group {
        Outline outline;
        std::string path;
        Opener open;
        Key key;
        // Read from the first file while the first candidate that needs
        // them is compared with them.
        DenseFile dense;
        enum class Dense : std::uint8_t { NotRead, Read, Unreadable } denseState = Dense::NotRead;
        std::uint64_t lastCompared = 0;
        // fileKey() of the first file when it was signed; 0: unknown.
        std::uint64_t firstKey = 0;
    };
    // Where find() or recall() puts a file: nowhere yet (it failed to decode
    // on the way; what is remembered does not settle it), in a group of its
    // own, or in `group`.
    struct Placement {
        enum class Kind : std::uint8_t { Unsettled, OwnGroup, Joins } kind;
        const Group *group = nullptr; // for Joins
        static Placement unsettled() { return {Kind::Unsettled}; }
        // Joins `g`, or opens a group when it is null.
        static Placement into(const Group *g) { return g ? Placement{Kind::Joins, g} : Placement{Kind::OwnGroup}; }
    };
    struct Candidate {
        std::uint32_t index;
        double delta;  // samples the new file's audio lies later
        double anchor; // share of differing bits of the anchor(s) behind it
    };

    struct Reopened;
    class HalfwayReader;
    class DenseLoad;

    // The text of a digest seen before; empty otherwise.
    std::string seen(const std::optional<StreamDigest> &digest) const;
    std::string signOutlined(std::optional<StretchReader> &reader, std::optional<Outline> &outline, const char *path,
                             Opener open, const std::optional<StreamDigest> &digest, Remembered *learn = nullptr,
                             std::uint64_t firstKey = 0);
    // The group the stream joins or opens; null when it does not decode.
    const Group *place(StretchReader &reader, Outline &outline, const char *path, Opener open,
                       Remembered *learn = nullptr, std::uint64_t firstKey = 0);
    const Group *open(const Outline &outline, const char *path, Opener open, std::uint64_t firstKey);
    // Where what is remembered of a file places it, as a comparison would;
    // unsettled when it does not settle it. Fills `outline`.
    Placement recall(const Remembered &remembered, Outline &outline);
    std::vector<std::uint32_t> nearbyGroups(const Outline &outline) const;
    // Where comparing an audible file with the groups places it; unsettled
    // when the file itself fails to decode on the way. Fills the outline's
    // anchor prints.
    // `open` opens the new file at `path` again, should a second source help
    // read it.
    Placement find(StretchReader &reader, Outline &outline, const char *path, Opener open, Remembered *learn = nullptr);
    std::vector<Candidate> alignments(std::uint32_t index, const Outline &outline, const AnchorSearch &search) const;
    std::vector<Candidate> candidatesOf(const std::vector<std::uint32_t> &nearby, const Outline &outline,
                                        const AnchorSearch &search) const;
    // Counts a group's freshly read prints against the budget.
    void keep(std::uint32_t index);
    void keepWithinBudget(std::uint32_t keep);
    const Group *findSilent(const Outline &outline) const;
    Key freshKey(const Outline &outline);
    static std::string text(const Key &key);
    static std::int64_t bucketOf(std::int64_t ms, std::int64_t width) { return ms / width; }

    MatchRules rules_;
    // A deque grows without the slack a vector keeps for doubling.
    std::deque<Group> groups_;
    std::unordered_map<std::int64_t, std::vector<std::uint32_t>> byAudible_, bySilentLength_;
    std::unordered_set<Key, KeyHash> issued_;
    // Every stream signed, by its digest: whatever groups opened since, and
    // whichever of them a comparison would favour now, a copy of a stream
    // lands where the stream did. Groups never move in the deque.
    std::unordered_map<StreamDigest, const Group *, StreamDigestHash> byStream_;
    // Groups whose compared prints are kept, and their bytes in all.
    std::vector<std::uint32_t> kept_;
    std::size_t keptBytes_ = 0;
    std::uint64_t comparisons_ = 0;
};

} // namespace trm
