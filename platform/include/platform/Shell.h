#pragma once
// The shell's folder browser. The user picks a folder; the answer is an
// item-id list, turned into a path with SHGetPathFromIDListA and freed through
// the shell's allocator. A test answers the chooser instead of a screen.
// Also the shell's ways to hand a file to the desktop: opening it with its
// application, showing it in its folder.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/Types.h"

class CWnd;

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
inline constexpr bool FAILED(HRESULT result)
{
    return result < 0;
}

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

// The item-id list of the file or folder at path, or null when nothing is
// there; freed with ILFree.
LPITEMIDLIST ILCreateFromPathA(const char* path);
void ILFree(LPITEMIDLIST item);

// Opens a file with the desktop's default application for its type; the
// "open" operation is the only one. Above 32 once the application has been
// asked to open it; otherwise why not: SE_ERR_FNF no file is there,
// SE_ERR_ACCESSDENIED it cannot be read, SE_ERR_NOASSOC nothing on this
// desktop opens files (or another operation was asked for).
using HINSTANCE = std::intptr_t;
inline constexpr HINSTANCE SE_ERR_FNF = 2;
inline constexpr HINSTANCE SE_ERR_ACCESSDENIED = 5;
inline constexpr HINSTANCE SE_ERR_NOASSOC = 31;
inline constexpr int SW_SHOWNORMAL = 1;
HINSTANCE ShellExecuteA(CWnd* owner, const char* operation, const char* file, const char* parameters,
    const char* directory, int showCommand);

// Shows the folder that holds an item in the file manager, the item
// selected (cidl 0: pidlFolder is the item itself, the only form known):
// through the file manager's D-Bus interface, or where no file manager
// answers, by opening the folder with its application. E_INVALIDARG for no
// item, E_FAIL when neither could be asked.
HRESULT SHOpenFolderAndSelectItems(LPCITEMIDLIST pidlFolder, UINT cidl, LPCITEMIDLIST* apidl, DWORD flags);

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

// What the shell asks of the desktop, for a file that is there: to open it,
// or to show it in its folder. A handler answers whether that was done.
enum class DesktopRequest { Open, ShowInFolder };
using DesktopHandler = std::function<bool(DesktopRequest request, const std::string& path)>;
// Answers every request instead of the desktop (nullptr asks the desktop
// again).
void SetDesktopForTesting(DesktopHandler handler);

} // namespace platform
