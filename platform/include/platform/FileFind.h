#pragma once
// Folder enumeration. A pattern is a folder, the path separator and
// kAllEntries; it is refused when it is MAX_PATH characters or longer.
// Entries are reported in the order the file system returns them, "." and
// ".." included, symbolic links as links (never followed).

#include <memory>
#include <optional>

#include "platform/FileIdentity.h"
#include "platform/String.h"
#include "platform/Types.h"

inline constexpr char kPathSeparator = '/';
inline constexpr const char* kAllEntries = "*";

class CFileFind {
public:
    CFileFind();
    ~CFileFind();
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    // Starts an enumeration; FALSE when the folder cannot be read or the
    // pattern is too long or is not "<folder>/*", and LastError tells why.
    BOOL FindFile(const char* pattern);
    // The system's error number of the last FindFile that failed.
    int LastError() const { return m_error; }
    // The folder being listed: the one opened, whatever its path leads to now.
    std::optional<FileIdentity> FolderIdentity() const;
    // Moves to the next entry; returns whether another entry follows it.
    BOOL FindNextFile();
    void Close();

    CString GetFileName() const;
    CString GetFilePath() const;
    BOOL IsDots() const;
    BOOL IsDirectory() const;
    BOOL IsSymbolicLink() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
    int m_error = 0;
};
