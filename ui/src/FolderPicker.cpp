// Picking the search folder.
#include "ui/FolderPicker.h"

#include "ui/DupSearchDlg.h"

namespace {

int StartAtFolder(CWnd* browser, UINT message, LPARAM, LPARAM folder)
{
    if (message == BFFM_INITIALIZED)
        browser->SendMessage(BFFM_SETSELECTIONA, TRUE, folder);
    return 0;
}

} // namespace

CFolderPicker::CFolderPicker() : m_dwFlags(0), m_szDisplayName {}, m_pidlRoot(nullptr), m_szTitle {}
{
}

void CFolderPicker::ModifyFlags(DWORD add, DWORD remove)
{
    m_dwFlags = add | (m_dwFlags & ~remove);
}

int CFolderPicker::Browse(CWnd* owner, char* path)
{
    if (!path)
        return kNoPath;

    BROWSEINFOA info;
    info.hwndOwner = owner;
    info.pidlRoot = m_pidlRoot;
    info.pszDisplayName = m_szDisplayName;
    info.lpszTitle = m_szTitle;
    info.ulFlags = m_dwFlags;
    info.lpfn = m_strStartFolder.IsEmpty() ? nullptr : StartAtFolder;
    info.lParam = reinterpret_cast<LPARAM>(m_strStartFolder.c_str());

    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    if (!chosen)
        return kCancelled;

    const BOOL converted = SHGetPathFromIDListA(chosen, path);
    IMalloc* allocator = nullptr;
    if (SHGetMalloc(&allocator) == S_OK) {
        allocator->Free(chosen);
        allocator->Release();
    }
    return converted ? kPath : kNoPath;
}

void CDupSearchDlg::OnBrowse()
{
    CFolderPicker picker;
    picker.ModifyFlags(BIF_NEWDIALOGSTYLE, 0);
    // The folder typed so far is where the user means to look.
    picker.SetStartFolder(GetDlgItem(IDC_DIRECTORY)->GetWindowText());

    CString chosen;
    const int result = picker.Browse(this, chosen.GetBuffer(MAX_PATH + 1));
    chosen.ReleaseBuffer();
    // Only a chosen folder changes the folder text. Moving every member back
    // into its control, as a cancel once did, also put back the recurse box
    // of the last search: unticked and then browsed, it silently ticked again.
    if (result == CFolderPicker::kPath) {
        m_strDirectory = chosen;
        SetDlgItemText(IDC_DIRECTORY, m_strDirectory);
    }
}
