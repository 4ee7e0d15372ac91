#pragma once
// A folder held open, so that the names inside it are looked up in that very
// folder, never in whatever its path leads to by then. Opening a child never
// goes through a link, so a chain of handles opened from a root down stays
// inside the tree that was opened.
//
//   CFolderHandle root, album;
//   if (root.Open("/music") && album.OpenChild(root, "Album") && album.RemoveEntry("copy.mp3"))
//       ...;
//   else
//       why = strerror(album.LastError());

#include <optional>

#include "platform/FileIdentity.h"
#include "platform/Types.h"

class CFolderHandle {
public:
    CFolderHandle() = default;
    ~CFolderHandle();
    CFolderHandle(const CFolderHandle&) = delete;
    CFolderHandle& operator=(const CFolderHandle&) = delete;
    CFolderHandle(CFolderHandle&& other) noexcept;
    CFolderHandle& operator=(CFolderHandle&& other) noexcept;

    // The folder a path names; a link the path itself is or passes through
    // is followed, as the user named it.
    BOOL Open(const char* path);
    // The subfolder called name of parent, which must be a folder itself and
    // not a link to one.
    BOOL OpenChild(const CFolderHandle& parent, const char* name);
    void Close();

    // The open folder's own identity.
    std::optional<FileIdentity> Identity() const;
    // The entry called name in this folder, a link itself never followed.
    std::optional<FileIdentity> EntryIdentity(const char* name) const;
    // Removes the entry called name, which must not be a folder; a regular
    // file its owner may not write is read-only and is kept (EPERM).
    BOOL RemoveEntry(const char* name);

    // The system's error number of the last call that failed.
    int LastError() const { return m_error; }

private:
    BOOL Failed(int error) const;

    int m_fd = -1;
    mutable int m_error = 0;
};
