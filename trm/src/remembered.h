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
    // The words a candidate's anchors were sought in, when groups near its
    // length were open.
    std::optional<AnchorSearch> search;
    struct Comparison {
        std::uint64_t first; // fileKey() of the group's first file
        double delta;
        DenseResult result;
    };
    std::vector<Comparison> comparisons;
};

} // namespace trm
