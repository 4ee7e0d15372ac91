/*
 * Turns the sign pass's result and the table into a run's outcome and figures: -1 files means an
 * invalid path, and zero files outranks a stop.
 */
#include "search/Summary.h"

namespace search {

Summary Summarise(const PassResult& signPass, const ResultTable& table)
{
    Summary summary;
    summary.originals = table.RowCount();
    summary.processed = signPass.files;
    if (signPass.files == -1) {
        summary.outcome = Summary::Outcome::InvalidPath;
        summary.duplicates = -1;
        return summary;
    }
    summary.duplicates = table.DuplicateCount();
    if (signPass.files == 0)
        summary.outcome = Summary::Outcome::NoFiles;
    else
        summary.outcome = signPass.stopped ? Summary::Outcome::Stopped : Summary::Outcome::Completed;
    return summary;
}

} // namespace search
