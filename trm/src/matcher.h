// Turns files into group texts. Each group is represented by its first file
// only, so a chain of near matches can never walk from one recording to
// another. A new file is compared in two steps: its outline against the
// outlines of groups of about the same audible length, then, at each offset
// where one of a group's anchors fits, the whole audible span against that
// group's first file (comparison.h); the closest group that passes wins.
// The comparisons do not depend on what was read before, so those with the
// groups open at the time, and with files held before that look as if they
// will open one, may be made ahead, on other threads (workAhead()); the
// decision is made in call order, from the same outcomes.
#pragma once

#include "analysis.h"
#include "audio_source.h"
#include "match_rules.h"
#include "reference.h"
#include "stream_digest.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace trm {

struct NewFile;
struct Remembered;

class Matcher {
public:
    explicit Matcher(MatchRules rules = {}) : rules_(rules), references_(rules.maxKeptDenseBytes) {}

    // The text of the group the stream belongs to, opening a new group when
    // it matches none: 32 lowercase hex digits; empty when the stream does
    // not decode. `open` opens `path` as `source` again, should a later file
    // need a closer look at this one. A stream whose `digest` was seen
    // before gets the text it got then, without a comparison.
    std::string sign(AudioSource &source, const char *path, Opener open,
                     const std::optional<StreamDigest> &digest = std::nullopt);
    // The same for a file analysed (perhaps ahead, on another thread) with
    // analyse(); reads its outline where it has none yet and uses what was
    // worked out ahead. What a cache remembers of it settles it where it can
    // without reading the file; what a call that reads the file learns goes
    // to `learn`.
    std::string sign(Analysis &analysis, const char *path, Remembered *learn = nullptr);

    // On any thread, beside the calls: compares an outlined analysis with
    // the groups open now that its call would compare it with, and with the
    // `provisional` references of files held before it that would open a
    // group, and keeps the outcomes in it. Stops early once `wanted` says no.
    void workAhead(Analysis &analysis, const char *path, const std::function<bool()> &wanted,
                   const std::vector<std::shared_ptr<Reference>> &provisional = {});
    // Beside the calls too: makes an analysis that would open a group the
    // provisional reference it would be, its prints read, so that files
    // after it may be compared with it before its call.
    void readAhead(Analysis &analysis, const char *path, const std::function<bool()> &wanted) const;

    std::size_t groupCount() const { return groups_.size(); }

    // On any thread: whether a stream of this digest was signed, so that
    // the file's call needs nothing read ahead.
    bool streamSigned(const std::optional<StreamDigest> &digest) const;

private:
    struct Key {
        std::uint64_t hi, lo;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key &k) const { return static_cast<std::size_t>(k.hi ^ k.lo); }
    };
    struct Group {
        Key key;
        std::int64_t durationMs = 0;          // of its first file
        std::shared_ptr<Reference> reference; // its first file; none for silence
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

    // The text of a digest seen before; empty otherwise. On the calls'
    // thread only, the one that remembers them.
    std::string seen(const std::optional<StreamDigest> &digest) const;
    void remember(const StreamDigest &digest, const Group *group);
    // The group the file joins or opens; null when it does not decode.
    // `ahead` holds what was worked out ahead, if anything.
    const Group *place(const NewFile &file, const Analysis *ahead, Remembered *learn, std::uint64_t firstKey);
    // `provisional`: the reference the first file was while held ahead.
    const Group *open(const Outline &outline, const char *path, Opener open, std::uint64_t firstKey,
                      const Reference *provisional = nullptr);
    // Where what is remembered of a file places it, as a comparison would;
    // unsettled when it does not settle it. Fills `outline`. `ahead` holds
    // the candidates found ahead, if any.
    Placement recall(const Remembered &remembered, Outline &outline, const Analysis &ahead);
    // Where comparing an audible file with the groups places it; unsettled
    // when the file itself fails to decode on the way.
    Placement find(const NewFile &file, const Analysis *ahead, Remembered *learn);
    const Group *findSilent(const Outline &outline) const;
    // Whether a call compares the file with groups, and so needs the words
    // around its anchors: it is audible and a group near its length is open.
    bool seeksAnchors(const Outline &outline) const;
    // The comparisons of workAhead() with the groups open now, in the
    // order of its call; false when the file's stream failed or `wanted`
    // said stop, so that no call would go on.
    bool chooseAhead(Analysis &analysis, const NewFile &file, const std::function<bool()> &wanted);
    Key freshKey(const Outline &outline);
    static std::string text(const Key &key);
    static std::int64_t bucketOf(std::int64_t ms, std::int64_t width) { return ms / width; }

    const MatchRules rules_;
    // A deque grows without the slack a vector keeps for doubling.
    std::deque<Group> groups_;
    // The audible groups' first files, shared with the comparisons made ahead.
    References references_;
    std::unordered_map<std::int64_t, std::vector<std::uint32_t>> bySilentLength_;
    std::unordered_set<Key, KeyHash> issued_;
    // Every stream signed, by its digest: whatever groups opened since, and
    // whichever of them a comparison would favour now, a copy of a stream
    // lands where the stream did. Groups never move in the deque.
    std::unordered_map<StreamDigest, const Group *, StreamDigestHash> byStream_;
    mutable std::shared_mutex streamsMutex_; // for byStream_'s readers beside the calls
};

} // namespace trm
