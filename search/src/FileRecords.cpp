/*
 * Keeps two separate indexes, one for files and one for folders, each filled by the same Record
 * step and searched by path or by device and inode. Returned pointers lead into the maps and hold
 * until Clear.
 */
#include "search/FileRecords.h"

namespace search {

void FileRecords::Kind::Record(const CString& relativePath, const FileIdentity& identity)
{
    byPath[relativePath.str()] = identity;
    // Recording a path again replaces its identity above, but the first name of a device and inode
    // stays: after a/x.mp3 and its hard link b/x.mp3, FirstLike gives a/x.mp3 for both.
    firstPath.try_emplace(Key {identity.device, identity.inode}, relativePath.str());
}

const FileIdentity* FileRecords::Kind::At(const CString& relativePath) const
{
    const auto found = byPath.find(relativePath.str());
    return found != byPath.end() ? &found->second : nullptr;
}

const std::string* FileRecords::Kind::FirstLike(const FileIdentity& identity) const
{
    const auto found = firstPath.find(Key {identity.device, identity.inode});
    return found != firstPath.end() ? &found->second : nullptr;
}

void FileRecords::RecordFile(const CString& relativePath, const FileIdentity& identity)
{
    m_files.Record(relativePath, identity);
}

void FileRecords::RecordFolder(const CString& relativePath, const FileIdentity& identity)
{
    m_folders.Record(relativePath, identity);
}

const FileIdentity* FileRecords::FileAt(const CString& relativePath) const
{
    return m_files.At(relativePath);
}

const FileIdentity* FileRecords::FolderAt(const CString& relativePath) const
{
    return m_folders.At(relativePath);
}

const std::string* FileRecords::FirstFileLike(const FileIdentity& identity) const
{
    return m_files.FirstLike(identity);
}

const std::string* FileRecords::FirstFolderLike(const FileIdentity& identity) const
{
    return m_folders.FirstLike(identity);
}

void FileRecords::Clear()
{
    m_files = {};
    m_folders = {};
}

} // namespace search
