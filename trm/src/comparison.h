// What comparing a new file with the groups comes to. Nothing here depends
// on which thread runs it or on what was read before: the new file's side of
// every comparison is read by sources of its own, opened fresh, and a
// reference's prints are read the same way whoever reads them. So an
// outcome worked out ahead, on another thread, is the one the call would
// have found itself.
#pragma once

#include "match_rules.h"
#include "reference.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace trm {

// A new file, as its comparisons read it.
struct NewFile {
    const Outline &outline;
    const AnchorSearch *search; // of an audible outline
    const char *path;
    const AudioSource &source; // reopened for each comparison
    Opener open;               // where it cannot be
    // A source reading as a freshly opened one would; null when the file
    // cannot be opened again.
    std::unique_ptr<AudioSource> fresh() const;
};

// The offsets at which the references' anchors fit the new file, best
// anchors first (ties: the older group), after those `known` already (of
// older groups than all of `nearby`), as if all had been found at once.
std::vector<Candidate> candidatesOf(const std::vector<std::shared_ptr<Reference>> &nearby, const Outline &outline,
                                    const AnchorSearch &search, const MatchRules &rules,
                                    std::vector<Candidate> known = {});

// Compares the new file with a candidate's reference at its offset.
Outcome compare(const NewFile &file, const Candidate &candidate, References &references, const MatchRules &rules);

// Where the outcomes place a file: the closest of the groups whose
// comparison passes, none, or unsettled when the new file's stream fails.
// `outcomeOf` gives each comparison asked for, in the order asked.
struct Choice {
    bool settled = true;
    std::optional<std::uint32_t> group; // index; none: a group of its own
};
Choice choose(const std::vector<Candidate> &candidates, const std::function<Outcome(const Candidate &)> &outcomeOf,
              const MatchRules &rules);

} // namespace trm
