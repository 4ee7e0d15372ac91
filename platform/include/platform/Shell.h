#pragma once
// The shell's folder browser. The user picks a folder; the answer is an
// item-id list, turned into a path with SHGetPathFromIDListA and freed through
// the shell's allocator. A test answers the chooser instead of a screen.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/Types.h"

class CWnd;

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);

inline constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
// The resizable chooser that can also make new folders.
inline constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;

// One chosen folder; opaque to its users. Only the shell allocator frees it.
struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;

// The callback hears BFFM_INITIALIZED once, before the chooser shows. The
// window it is handed takes BFFM_SETSELECTIONA with wParam TRUE and lParam a
// path: the chooser then starts at that folder, if it is one.
using BFFCALLBACK = int (*)(CWnd* window, UINT message, LPARAM lParam, LPARAM data);
inline constexpr UINT BFFM_INITIALIZED = 1;
inline constexpr UINT BFFM_SETSELECTIONA = 0x0400 + 102;

struct BROWSEINFOA {
    CWnd* hwndOwner = nullptr;
    LPCITEMIDLIST pidlRoot = nullptr; // where the chooser starts; null: the user's home folder
    char* pszDisplayName = nullptr; // receives the chosen folder's name, MAX_PATH bytes
    const char* lpszTitle = nullptr;
    UINT ulFlags = 0;
    BFFCALLBACK lpfn = nullptr;
    LPARAM lParam = 0; // handed to lpfn
};

// Shows the folder chooser; the chosen folder, or null when the user cancels.
LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* info);

// Writes the folder's path into path (MAX_PATH bytes, terminator included).
// FALSE, with an empty path, when the item has no file-system path or its
// path does not fit.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST item, char* path);

// The shell's allocator, which owns the item-id lists the chooser returns.
class IMalloc {
public:
    virtual void Free(void* block) = 0;
    virtual ULONG Release() = 0;

protected:
    ~IMalloc() = default;
};

HRESULT SHGetMalloc(IMalloc** allocator);

namespace platform {

// What the chooser is asked to show.
struct FolderChooserRequest {
    CWnd* owner = nullptr;
    std::string title;
    std::string startFolder; // bytes of a local path
    UINT flags = 0;
};

// The folder's path as bytes, or nullopt when the user cancels. An empty
// path stands for an item without a file-system path.
using FolderChooser = std::function<std::optional<std::string>(const FolderChooserRequest&)>;

// Answers every folder chooser instead of showing it (nullptr shows it again).
void SetFolderChooserForTesting(FolderChooser chooser);

} // namespace platform
