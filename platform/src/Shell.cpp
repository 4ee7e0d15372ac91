#include "platform/Shell.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "FolderDialog.h"
#include "HomeFolder.h"
#include "platform/Wnd.h"

struct ITEMIDLIST {
    std::string path; // empty: no file-system path
};

namespace {

platform::FolderChooser g_chooser;

using platform::HomeFolder;

// The name the chooser shows for a folder: its last component, or the
// path itself for the file-system root.
std::string DisplayName(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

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
    ULONG Release() override { return 1; }
};

// The chooser's window as its callback sees it: the callback may move the
// folder it starts at.
class ChooserWindow final : public CWnd {
public:
    explicit ChooserWindow(std::string& startFolder) : m_startFolder(startFolder) {}

    LRESULT SendMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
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
    if (info->lpfn) {
        ChooserWindow window(request.startFolder);
        info->lpfn(&window, BFFM_INITIALIZED, 0, info->lParam);
    }
    std::optional<std::string> chosen = g_chooser ? g_chooser(request) : platform::ShowFolderDialog(request);
    if (!chosen)
        return nullptr;
    if (info->pszDisplayName)
        CopyBounded(chosen->empty() ? std::string() : DisplayName(*chosen), info->pszDisplayName);
    return new ITEMIDLIST {std::move(*chosen)};
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST item, char* path)
{
    if (!path)
        return FALSE;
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
