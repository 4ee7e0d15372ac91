#pragma once
// What identifies one directory entry at one moment. The same device and
// inode is the same file under any name (a hard link, a bind mount); the
// same size and times besides say that its content has not been rewritten.
// Links are never followed: a link is an entry of its own type.

#include <cstdint>
#include <optional>

struct FileIdentity {
    enum class Type { Regular, Folder, Link, Other };

    Type type = Type::Other;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    // A regular file its owner may not write: the user protected it.
    bool readOnly = false;

    bool SameFileAs(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
    bool operator==(const FileIdentity&) const = default;
};

// The entry at path itself; nullopt, with errno telling why, when it cannot
// be looked at.
std::optional<FileIdentity> GetFileIdentity(const char* path);
