#include "search/Deletion.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "platform/FolderHandle.h"

namespace search {
namespace {

using Outcome = Deletion::Outcome;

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

// Opens the folders of folderPath one by one from the root, each checked
// against the folder the walk entered under that path.
bool OpenWalked(const CString& root, const FileRecords& records, const std::string& folderPath, CFolderHandle& folder,
    Deletion& failure)
{
    if (!folder.Open(root)) {
        failure = Failed(OutcomeOfError(folder.LastError()), folder.LastError());
        return false;
    }
    size_t start = 0;
    for (std::string walkedPath;;) {
        if (!IsWalked(folder, records, walkedPath)) {
            failure = Failed(Outcome::Changed);
            return false;
        }
        if (start >= folderPath.size())
            return true;
        size_t slash = folderPath.find('/', start);
        if (slash == std::string::npos)
            slash = folderPath.size();
        CFolderHandle child;
        if (!child.OpenChild(folder, folderPath.substr(start, slash - start).c_str())) {
            failure = Failed(OutcomeOfError(child.LastError()), child.LastError());
            return false;
        }
        folder = std::move(child);
        walkedPath = folderPath.substr(0, slash);
        start = slash + 1;
    }
}

std::string FolderPart(const std::string& relativePath)
{
    const size_t slash = relativePath.rfind('/');
    return slash == std::string::npos ? std::string() : relativePath.substr(0, slash);
}

std::string NamePart(const std::string& relativePath)
{
    const size_t slash = relativePath.rfind('/');
    return slash == std::string::npos ? relativePath : relativePath.substr(slash + 1);
}

// The entry as it is now, a link never followed.
std::optional<FileIdentity> Current(const CFolderHandle& folder, const std::string& name, Deletion& failure)
{
    std::optional<FileIdentity> now = folder.EntryIdentity(name.c_str());
    if (!now)
        failure = Failed(OutcomeOfError(folder.LastError()), folder.LastError());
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

struct DuplicateDeleter::OpenFolder {
    std::string path;
    CFolderHandle handle;
};

DuplicateDeleter::DuplicateDeleter(const CString& root, const FileRecords& records) : m_root(root), m_records(records)
{
}

DuplicateDeleter::~DuplicateDeleter() = default;

CFolderHandle* DuplicateDeleter::FolderOf(const std::string& relativePath, Deletion& failure)
{
    const std::string folderPath = FolderPart(relativePath);
    for (const std::unique_ptr<OpenFolder>& open : m_open)
        if (open && open->path == folderPath)
            return &open->handle;
    auto opened = std::make_unique<OpenFolder>();
    opened->path = folderPath;
    if (!OpenWalked(m_root, m_records, folderPath, opened->handle, failure))
        return nullptr;
    // The older of the two gives way.
    m_open[1] = std::move(m_open[0]);
    m_open[0] = std::move(opened);
    return &m_open[0]->handle;
}

Deletion DuplicateDeleter::Delete(const CString& original, const CString& duplicate)
{
    Deletion failure;
    const CFolderHandle* keptFolder = FolderOf(original.str(), failure);
    const std::optional<FileIdentity> keptNow
        = keptFolder ? Current(*keptFolder, NamePart(original.str()), failure) : std::nullopt;
    if (!keptNow || !Matches(*keptNow, m_records.FileAt(original)))
        return Failed(Outcome::OriginalGone);

    CFolderHandle* doomedFolder = FolderOf(duplicate.str(), failure);
    if (!doomedFolder)
        return failure;
    const std::string name = NamePart(duplicate.str());
    const std::optional<FileIdentity> doomedNow = Current(*doomedFolder, name, failure);
    if (!doomedNow)
        return failure;
    // Protected since the search or before: the user's word comes first.
    if (doomedNow->readOnly)
        return Failed(Outcome::ReadOnly);
    if (!Matches(*doomedNow, m_records.FileAt(duplicate)))
        return Failed(Outcome::Changed);
    if (doomedNow->SameFileAs(*keptNow))
        return Failed(Outcome::SameFileAsOriginal);
    if (!doomedFolder->RemoveEntry(name.c_str()))
        return Failed(Outcome::SystemError, doomedFolder->LastError());
    return {};
}

} // namespace search
