#pragma once
// Deleting a listed duplicate, but only while it is still the file the search
// signed and its original is still there: both are looked up again through
// the folders the walk entered, from the root down, never through a link,
// and each must still be the regular file recorded when it was signed. The
// name is then removed from the folder that was checked, not from whatever
// its path leads to by then.

#include "platform/String.h"
#include "search/FileRecords.h"

namespace search {

struct Deletion {
    enum class Outcome {
        Deleted,
        // The duplicate, or a folder on its path, is not what was signed.
        Changed,
        // The original is gone, or not the file that was signed.
        OriginalGone,
        // Both names lead to one file: removing it would leave no copy.
        SameFileAsOriginal,
        ReadOnly,
        // error holds the system's error number.
        SystemError,
    };
    Outcome outcome = Outcome::Deleted;
    int error = 0;

    bool Succeeded() const { return outcome == Outcome::Deleted; }
    // Why it was not deleted, as the user reads it.
    CString Reason() const;
};

Deletion DeleteDuplicate(
    const CString& root, const FileRecords& records, const CString& original, const CString& duplicate);

} // namespace search
