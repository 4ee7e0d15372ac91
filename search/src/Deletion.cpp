#include "search/Deletion.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "platform/FolderHandle.h"

namespace search {
namespace {

using Outcome = Deletion::Outcome;

// A name inside a folder opened from the root down.
struct Located {
    CFolderHandle folder;
    std::string name;
};

Deletion Failed(Outcome outcome, int error = 0)
{
    return {outcome, error};
}

// An entry that is not there any more, or is now a link or a file where a
// folder was, no longer is what the walk saw.
Outcome OutcomeOfError(int error)
{
    return error == ELOOP || error == ENOTDIR ? Outcome::Changed : Outcome::SystemError;
}

// Whether the open folder is the one the walk entered under relativePath.
bool IsWalked(const CFolderHandle& folder, const FileRecords& records, const std::string& relativePath)
{
    const FileIdentity* walked = records.FolderAt(CString(relativePath));
    const std::optional<FileIdentity> now = folder.Identity();
    return walked && now && now->SameFileAs(*walked);
}

// Opens the folders of relativePath one by one from the root, each checked
// against the folder the walk entered under that path.
std::optional<Located> Locate(
    const CString& root, const FileRecords& records, const std::string& relativePath, Deletion& failure)
{
    Located at;
    if (!at.folder.Open(root)) {
        failure = Failed(OutcomeOfError(at.folder.LastError()), at.folder.LastError());
        return std::nullopt;
    }
    size_t start = 0;
    for (std::string walkedPath;;) {
        if (!IsWalked(at.folder, records, walkedPath)) {
            failure = Failed(Outcome::Changed);
            return std::nullopt;
        }
        const size_t slash = relativePath.find('/', start);
        if (slash == std::string::npos)
            break;
        CFolderHandle child;
        if (!child.OpenChild(at.folder, relativePath.substr(start, slash - start).c_str())) {
            failure = Failed(OutcomeOfError(child.LastError()), child.LastError());
            return std::nullopt;
        }
        at.folder = std::move(child);
        walkedPath = relativePath.substr(0, slash);
        start = slash + 1;
    }
    at.name = relativePath.substr(start);
    return at;
}

// The entry as it is now, a link never followed.
std::optional<FileIdentity> Current(const Located& at, Deletion& failure)
{
    std::optional<FileIdentity> now = at.folder.EntryIdentity(at.name.c_str());
    if (!now)
        failure = Failed(OutcomeOfError(at.folder.LastError()), at.folder.LastError());
    return now;
}

// Still the regular file that was signed: same file, same size and times.
bool Matches(const FileIdentity& now, const FileIdentity* recorded)
{
    return recorded && now.type == FileIdentity::Type::Regular && now == *recorded;
}

} // namespace

CString Deletion::Reason() const
{
    switch (outcome) {
    case Outcome::Deleted:
        return {};
    case Outcome::Changed:
        return "changed since the search";
    case Outcome::OriginalGone:
        return "its original is gone";
    case Outcome::SameFileAsOriginal:
        return "the same file as its original";
    case Outcome::ReadOnly:
        return "read-only";
    case Outcome::SystemError:
        return std::strerror(error);
    }
    return {};
}

Deletion DeleteDuplicate(
    const CString& root, const FileRecords& records, const CString& original, const CString& duplicate)
{
    Deletion failure;
    const std::optional<Located> kept = Locate(root, records, original.str(), failure);
    const std::optional<FileIdentity> keptNow = kept ? Current(*kept, failure) : std::nullopt;
    if (!keptNow || !Matches(*keptNow, records.FileAt(original)))
        return Failed(Outcome::OriginalGone);

    std::optional<Located> doomed = Locate(root, records, duplicate.str(), failure);
    if (!doomed)
        return failure;
    const std::optional<FileIdentity> doomedNow = Current(*doomed, failure);
    if (!doomedNow)
        return failure;
    // Protected since the search or before: the user's word comes first.
    if (doomedNow->readOnly)
        return Failed(Outcome::ReadOnly);
    if (!Matches(*doomedNow, records.FileAt(duplicate)))
        return Failed(Outcome::Changed);
    if (doomedNow->SameFileAs(*keptNow))
        return Failed(Outcome::SameFileAsOriginal);
    if (!doomed->folder.RemoveEntry(doomed->name.c_str()))
        return Failed(Outcome::SystemError, doomed->folder.LastError());
    return {};
}

} // namespace search
