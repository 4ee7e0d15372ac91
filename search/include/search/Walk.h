#pragma once
// The folder walk, in two passes over the same tree: Count finds how many
// files pass the filter, Sign hands each to its signature entry point and
// files the result into the table. Folders are walked depth first in the
// order the file system lists them; links are never followed, and a folder
// or file met before under another name (a bind mount, a hard link) is
// listed as such, never walked or grouped twice. The sign pass records in
// the table what it saw of every folder it entered and every file it signed.
//
// Everything runs on the caller's thread. Between files, and while the
// library says a file's call would wait on others (TRM_fileReady), the walk
// asks its caller to drain pending messages, in which the caller's own
// handlers may ask it to stop, start another run or close: the walk asks
// again after every drain and never holds a row or a list across one.
//
//   search::WalkRequest request {root, true, search::FindFilter("*.mp3"), signature::LookUpEntryPoints()};
//   const search::PassResult total = search::Count(request, caller);
//   const search::PassResult signedFiles = search::Sign(request, table, caller);

#include "platform/String.h"
#include "platform/Types.h"
#include "search/Filters.h"
#include "search/ResultTable.h"
#include "signature/SignatureLibrary.h"

namespace search {

struct WalkRequest {
    // The folder walked, which the table's relative paths hang from.
    CString root;
    bool recurse = true;
    // The filter row; nullptr passes no file.
    const Filter* filter = nullptr;
    // A missing entry point makes its files failure rows, never a call.
    signature::EntryPoints entryPoints;
};

// What the walk did to the table for one file or folder.
enum class Filed {
    Original,
    Duplicate,
    FailedSignature,
    // Another name of a file this pass met before.
    SameFile,
    // Its size or times moved while the library read it.
    ChangedWhileSigned,
    // A folder that could not be listed, or one entered before.
    UnlistedFolder,
};

// What a walk asks of its caller and tells it. The Sign pass calls, for each
// entry: StopRequest, then for a file DrainMessages; for a file that passes
// the filter, while the library is not ready for its call, StepProgress for
// each file the library decided since the round before (TRM_filesDecided),
// then DrainMessages and StopRequest each round (a stop of either kind ends
// the walk there, the file neither signed nor filed); after its signature
// call, StepProgress unless the files decided while the walk waited already
// counted it, DrainMessages, StopRequest once more, and RowFiled. Count calls
// only StopRequest.
class WalkCaller {
public:
    enum class Stop {
        No,
        // Ends the walk before its next entry; the file in hand is filed,
        // unless it was still waiting for the library: it is never signed.
        BeforeNextEntry,
        // The table is no longer this walk's (another run took it over):
        // the file in hand is dropped and the walk ends.
        Abandon,
    };

    virtual Stop StopRequest() = 0;
    virtual void DrainMessages() = 0;
    // One per file, never moving back: while the walk waits, one for each
    // file the library decided, with startTick placed so that the time since
    // the step before is shared out evenly among them; after each signature
    // call, whether it succeeded or not, one unless those steps already
    // counted as many files as the walk has handed over, with the tick count
    // taken before the filter test and the call (or at the last step of its
    // wait). The steps so far are the greater of the two counts.
    virtual void StepProgress(DWORD startTick) = 0;
    // A row was added or changed; row is its index in the table.
    virtual void RowFiled(int row, Filed filed) = 0;

protected:
    ~WalkCaller() = default;
};

struct PassResult {
    // Files counted, or signed and filed as an original or a duplicate
    // (failure rows are not counted); -1 when the root is empty.
    int files = 0;
    // The walk ended at a stop request before its last entry.
    bool stopped = false;
};

PassResult Count(const WalkRequest& request, WalkCaller& caller);
PassResult Sign(const WalkRequest& request, ResultTable& table, WalkCaller& caller);

} // namespace search
