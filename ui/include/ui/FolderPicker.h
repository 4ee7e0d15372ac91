#pragma once
// The shell's folder browser with its settings, answering with a path.

#include "platform/Shell.h"
#include "platform/String.h"
#include "platform/Types.h"

class CWnd;

class CFolderPicker {
public:
    // What Browse returns.
    static constexpr int kCancelled = 0;
    static constexpr int kNoPath = 1; // no buffer, or a folder without a file-system path
    static constexpr int kPath = 2;

    CFolderPicker();

    // flags = add | (flags & ~remove)
    void ModifyFlags(DWORD add, DWORD remove);
    DWORD GetFlags() const { return m_dwFlags; }
    // Where the browser opens when that folder exists; empty: the default.
    void SetStartFolder(const CString& folder) { m_strStartFolder = folder; }

    // Shows the browser owned by owner and writes the chosen folder's path
    // into path (MAX_PATH bytes).
    int Browse(CWnd* owner, char* path);

private:
    DWORD m_dwFlags;
    char m_szDisplayName[MAX_PATH];
    LPITEMIDLIST m_pidlRoot;
    char m_szTitle[MAX_PATH];
    CString m_strStartFolder;
};
