#pragma once
// What a finished search run reports: how it ended and its numbers.

#include "search/ResultTable.h"
#include "search/Walk.h"

namespace search {

struct Summary {
    enum class Outcome {
        InvalidPath, // the root was empty
        NoFiles, // nothing signed and filed
        Completed,
        Stopped, // before the walk's last entry
    };
    Outcome outcome = Outcome::NoFiles;
    // Rows of the table, failure rows included.
    int originals = 0;
    // Files the signature pass signed and filed.
    int processed = 0;
    // Files the duplicate lists hold: never one the walk did not reach.
    // -1, as processed, for an empty root.
    int duplicates = 0;
};

Summary Summarise(const PassResult& signPass, const ResultTable& table);

} // namespace search
