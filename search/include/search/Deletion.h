#pragma once
// Deleting listed duplicates, but only while each is still the file the
// search signed and its original is still there: both are looked up again
// through the folders the walk entered, from the root down, never through a
// link, and each must still be the regular file recorded when it was signed.
// The name is then removed from the folder that was checked, not from
// whatever its path leads to by then.
//
//   search::DuplicateDeleter deleter(root, table.Records());
//   const search::Deletion deletion = deleter.Delete(original, duplicate);
//   if (!deletion.Succeeded()) show(duplicate + ": " + deletion.Reason());

#include <array>
#include <memory>
#include <string>

#include "platform/String.h"
#include "search/FileRecords.h"

class CFolderHandle;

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

// One command's deletions below one root. It keeps the last folders it
// checked open, as a group's files mostly share theirs: a folder once opened
// and checked stays that very folder while it is held, wherever it moves.
class DuplicateDeleter {
public:
    DuplicateDeleter(const CString& root, const FileRecords& records);
    ~DuplicateDeleter();
    DuplicateDeleter(const DuplicateDeleter&) = delete;
    DuplicateDeleter& operator=(const DuplicateDeleter&) = delete;

    Deletion Delete(const CString& original, const CString& duplicate);

private:
    struct OpenFolder;
    // The folder holding relativePath, checked against the walk, or nullptr
    // with failure telling why.
    CFolderHandle* FolderOf(const std::string& relativePath, Deletion& failure);

    CString m_root;
    const FileRecords& m_records;
    std::array<std::unique_ptr<OpenFolder>, 2> m_open;
};

} // namespace search
