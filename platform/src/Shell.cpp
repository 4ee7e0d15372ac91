/*
 * Provides shell calls for choosing a folder, opening a file and showing it in the file manager.
 * An ITEMIDLIST here is just a path on the heap: SHBrowseForFolderA and ILCreateFromPathA create
 * it, SHGetPathFromIDListA reads it, and the caller frees it with ILFree or the allocator from
 * SHGetMalloc. Desktop and chooser work goes to an installed handler if there is one, else to the
 * platform functions.
 */
#include "platform/Shell.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Desktop.h"
#include "FolderDialog.h"
#include "HomeFolder.h"
#include "platform/Wnd.h"

struct ITEMIDLIST {
    std::string path; // empty: no file-system path
};

namespace {

platform::FolderChooser g_chooser;
platform::DesktopHandler g_desktop;

bool AskDesktop(platform::DesktopRequest request, const std::string& path)
{
    if (g_desktop)
        return g_desktop(request, path);
    if (request == platform::DesktopRequest::Open)
        return platform::OpenWithApplication(path);
    // Opening the containing folder is the fallback when the file manager cannot show the item
    // itself.
    return platform::ShowInFileManager(path) || platform::OpenFolderOf(path);
}

using platform::HomeFolder;

// The name the chooser shows for a folder: its last component, or the
// path itself for the file-system root.
std::string DisplayName(std::string path)
{
    // "/home/docs/" is trimmed to "/home/docs" and gives "docs"; the size test keeps "/" from
    // becoming empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

// The buffer must have room for MAX_PATH characters; longer text is cut to fit with its
// terminator.
void CopyBounded(const std::string& text, char* buffer)
{
    const size_t length = std::min(text.size(), static_cast<size_t>(MAX_PATH - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

// Hands out nothing itself; it frees the item-id lists the chooser made.
class ShellAllocator final : public IMalloc {
public:
    void Free(void* block) override { delete static_cast<ITEMIDLIST*>(block); }
    // The allocator is a static object, so releasing it destroys nothing.
    ULONG Release() override { return 1; }
};

// The chooser's window as its callback sees it: the callback may move the
// folder it starts at.
class ChooserWindow final : public CWnd {
public:
    explicit ChooserWindow(std::string& startFolder) : m_startFolder(startFolder) {}

    LRESULT SendMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Only a selection given as a path string is handled, which a non-zero wParam signals. A
        // path that is no folder leaves the start folder as it was.
        if (message != BFFM_SETSELECTIONA || !wParam || !lParam)
            return FALSE;
        const char* folder = reinterpret_cast<const char*>(lParam);
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error))
            return FALSE;
        m_startFolder = folder;
        return TRUE;
    }

private:
    std::string& m_startFolder;
};

} // namespace

namespace platform {

void SetFolderChooserForTesting(FolderChooser chooser)
{
    g_chooser = std::move(chooser);
}

void SetDesktopForTesting(DesktopHandler handler)
{
    g_desktop = std::move(handler);
}

} // namespace platform

LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* info)
{
    if (!info)
        return nullptr;
    platform::FolderChooserRequest request;
    request.owner = info->hwndOwner;
    request.title = info->lpszTitle ? info->lpszTitle : "";
    request.startFolder = info->pidlRoot ? info->pidlRoot->path : HomeFolder();
    request.flags = info->ulFlags;
    // Must run before the chooser opens: the callback's BFFM_SETSELECTIONA changes
    // request.startFolder through the window's reference.
    if (info->lpfn) {
        ChooserWindow window(request.startFolder);
        info->lpfn(&window, BFFM_INITIALIZED, 0, info->lParam);
    }
    std::optional<std::string> chosen = g_chooser ? g_chooser(request) : platform::ShowFolderDialog(request);
    // No value means no choice was made. An empty path is still a choice, one without a
    // file-system path, and returns a list that SHGetPathFromIDListA answers with FALSE.
    if (!chosen)
        return nullptr;
    // Uses the path before the return statement moves it away.
    if (info->pszDisplayName)
        CopyBounded(chosen->empty() ? std::string() : DisplayName(*chosen), info->pszDisplayName);
    return new ITEMIDLIST {std::move(*chosen)};
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST item, char* path)
{
    if (!path)
        return FALSE;
    // Set first, so every failure below leaves an empty string. A path too long for MAX_PATH is
    // refused, not cut.
    path[0] = '\0';
    if (!item || item->path.empty() || item->path.size() >= static_cast<size_t>(MAX_PATH))
        return FALSE;
    std::memcpy(path, item->path.c_str(), item->path.size() + 1);
    return TRUE;
}

HRESULT SHGetMalloc(IMalloc** allocator)
{
    if (!allocator)
        return E_INVALIDARG;
    static ShellAllocator shellAllocator;
    *allocator = &shellAllocator;
    return S_OK;
}

LPITEMIDLIST ILCreateFromPathA(const char* path)
{
    struct stat st {};
    // lstat does not follow links, so a link whose target is gone is still accepted.
    if (!path || !*path || lstat(path, &st) != 0)
        return nullptr;
    return new ITEMIDLIST {path};
}

void ILFree(LPITEMIDLIST item)
{
    delete item;
}

HINSTANCE ShellExecuteA(CWnd* /*owner*/, const char* operation, const char* file, const char* /*parameters*/,
    const char* /*directory*/, int /*showCommand*/)
{
    if (operation && std::strcmp(operation, "open") != 0)
        return SE_ERR_NOASSOC;
    struct stat st {};
    // stat follows links, so here a link without a target counts as not found.
    if (!file || !*file || stat(file, &st) != 0)
        return SE_ERR_FNF;
    // The application would find out too late to say so.
    if (access(file, R_OK) != 0)
        return SE_ERR_ACCESSDENIED;
    constexpr HINSTANCE kHandedOn = 33; // any value above 32
    return AskDesktop(platform::DesktopRequest::Open, file) ? kHandedOn : SE_ERR_NOASSOC;
}

HRESULT SHOpenFolderAndSelectItems(LPCITEMIDLIST pidlFolder, UINT cidl, LPCITEMIDLIST* /*apidl*/, DWORD /*flags*/)
{
    // The list must name the item to show itself; child items, counted by cidl, are refused.
    if (!pidlFolder || pidlFolder->path.empty() || cidl != 0)
        return E_INVALIDARG;
    return AskDesktop(platform::DesktopRequest::ShowInFolder, pidlFolder->path) ? S_OK : E_FAIL;
}
