// What a cache remembers of a file between loads (see cache.h), and what a
// call that read the file learns for it.
#pragma once

#include "dense.h"
#include "outline.h"
#include "stream_digest.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace trm {

struct Remembered {
    std::optional<StreamDigest> digest;
    // Empty for a copy whose stream had been seen: it was never outlined.
    std::optional<Outline> outline;
    // How the outline's anchors were read: on their own, or from the
    // stretches searched for a candidate's (kept in `search`).
    bool anchorsFromSearch = false;
    std::optional<AnchorSearch> search;
    struct Comparison {
        std::uint64_t first; // fileKey() of the group's first file
        double delta;
        DenseResult result;
    };
    std::vector<Comparison> comparisons;
};

} // namespace trm
