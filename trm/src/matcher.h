// Turns fingerprints into group texts. Each group is represented by its first
// file only, so a chain of near matches can never walk from one recording to
// another; candidates come from an index on duration, a part of the print
// that re-encodes keep and that tells most recordings apart by itself.
#pragma once

#include "fingerprint.h"

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace trm {

struct MatchRules {
    // Recordings whose lengths differ by more than this are never one group:
    // deleting the longer file would lose audio.
    std::int32_t durationToleranceMs = 1000;
    // Highest share of differing bits still taken for the same recording.
    double maxBitErrorRate = 0.30;
};

class Matcher {
public:
    explicit Matcher(MatchRules rules = {}) : rules_(rules) {}

    // The text of the group the probe belongs to, opening a new group when it
    // matches none: 32 lowercase hex digits.
    std::string sign(const Probe &probe);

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
        KeptPrint print;
        Key key;
    };

    const Group *findGroup(const Probe &probe) const;
    Key freshKey(const KeptPrint &print);
    static std::string text(const Key &key);
    std::int32_t bucketOf(std::int64_t durationMs) const;

    MatchRules rules_;
    // A deque grows without the slack a vector keeps for doubling.
    std::deque<Group> groups_;
    std::unordered_map<std::int32_t, std::vector<std::uint32_t>> byDuration_;
    std::unordered_set<Key, KeyHash> issued_;
};

} // namespace trm
