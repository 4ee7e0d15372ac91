#pragma once
// What the sign pass saw of every file it looked at and every folder it
// entered, by path relative to the root (the root itself is ""). A later
// command asks it whether a path still leads to what the search saw, and the
// walk whether a file or folder was met before under another name.

#include <optional>
#include <string>
#include <unordered_map>

#include "platform/FileIdentity.h"
#include "platform/String.h"

namespace search {

class FileRecords {
public:
    void RecordFile(const CString& relativePath, const FileIdentity& identity);
    void RecordFolder(const CString& relativePath, const FileIdentity& identity);
    // What was recorded for the path, or nullptr.
    const FileIdentity* FileAt(const CString& relativePath) const;
    const FileIdentity* FolderAt(const CString& relativePath) const;
    // The path under which the same file or folder (device and inode) was
    // recorded first, or nullptr.
    const std::string* FirstFileLike(const FileIdentity& identity) const;
    const std::string* FirstFolderLike(const FileIdentity& identity) const;

    void Clear();

private:
    struct Key {
        std::uint64_t device;
        std::uint64_t inode;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const { return std::hash<std::uint64_t>()(key.inode * 31 + key.device); }
    };
    struct Kind {
        std::unordered_map<std::string, FileIdentity> byPath;
        std::unordered_map<Key, std::string, KeyHash> firstPath;

        void Record(const CString& relativePath, const FileIdentity& identity);
        const FileIdentity* At(const CString& relativePath) const;
        const std::string* FirstLike(const FileIdentity& identity) const;
    };
    Kind m_files;
    Kind m_folders;
};

} // namespace search
