// Listening before deleting: a listed file opened with the desktop's
// application for it (a double click, or "Open" on the row's menu), or shown
// in its folder ("Show in folder"). Neither touches the table, the checks
// or the selection.
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "ui/DupSearchDlg.h"

namespace {
// Command numbers start at 1 because TrackPopupMenu answers 0 when the menu is dismissed without a
// choice.
constexpr UINT kOpenCommand = 1;
constexpr UINT kShowInFolderCommand = 2;
constexpr const char* kOpenItem = "Open";
constexpr const char* kShowInFolderItem = "Show in folder";
constexpr const char* kNotOpened = "The file cannot be opened: %s\n\n%s";
constexpr const char* kNotShown = "The file cannot be shown in its folder: %s\n\n%s";
constexpr const char* kGone = "it is no longer there.";
constexpr const char* kUnreadable = "it cannot be read.";
constexpr const char* kNoApplication = "no application to open it was found.";
constexpr const char* kNoFileManager = "no file manager or application to open the folder was found.";

// The format in what must hold exactly two %s, filled with the path first and the reason second.
void SayNot(const char* what, const char* why, const CString& path)
{
    CString text;
    text.Format(what, why, path.c_str());
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
}
} // namespace

// Checks the row against the list it came from, since a click on empty space arrives as row -1.
// Both callers take the empty answer as nothing to act on.
CString CDupSearchDlg::ListedPath(UINT listId, int row) const
{
    if (listId == IDC_ORIGINALS)
        return row >= 0 && row < m_table.RowCount() ? FullPath(m_table.OriginalOf(row)) : CString();
    return row >= 0 && row < m_lstDuplicates.GetItemCount()
        ? FullPath(m_lstDuplicates.GetItemText(row, kDuplicatePathColumn))
        : CString();
}

void CDupSearchDlg::OnRowDoubleClick(NMHDR* notification, LRESULT* result)
{
    const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(notification);
    if (const CString path = ListedPath(click->hdr.idFrom, click->iItem); !path.IsEmpty())
        OpenListedFile(path);
    *result = 0;
}

void CDupSearchDlg::OnRowRightClick(NMHDR* notification, LRESULT* result)
{
    *result = 0;
    const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(notification);
    // Taken before the menu opens, so the chosen command acts on the file that was clicked,
    // whatever happens to the rows meanwhile.
    const CString path = ListedPath(click->hdr.idFrom, click->iItem);
    if (path.IsEmpty())
        return;
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, kOpenCommand, kOpenItem);
    menu.AppendMenu(MF_STRING, kShowInFolderCommand, kShowInFolderItem);
    POINT at;
    // The menu is placed in screen coordinates, which the cursor position already has; the point
    // in the notification is relative to the list.
    GetCursorPos(&at);
    // TPM_RETURNCMD hands the choice back as the return value instead of sending a command
    // message, so these numbers need no message map entry. A dismissed menu gives 0 and ends in
    // the default case.
    switch (static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, this))) {
    case kOpenCommand:
        OpenListedFile(path);
        break;
    case kShowInFolderCommand:
        ShowListedFile(path);
        break;
    default:
        break;
    }
}

void CDupSearchDlg::OpenListedFile(const CString& path)
{
    const HINSTANCE opened = ShellExecuteA(this, "open", path, nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecute reports success as a value above 32, not as a real handle. Lower values are
    // error codes: SE_ERR_FNF reads as gone, SE_ERR_ACCESSDENIED as unreadable, and the others as
    // no application.
    if (opened > 32)
        return;
    SayNot(kNotOpened,
        opened == SE_ERR_FNF                ? kGone
            : opened == SE_ERR_ACCESSDENIED ? kUnreadable
                                            : kNoApplication,
        path);
}

void CDupSearchDlg::ShowListedFile(const CString& path)
{
    LPITEMIDLIST item = ILCreateFromPathA(path);
    if (!item) {
        SayNot(kNotShown, kGone, path);
        return;
    }
    // With a count of 0 the item list names the file itself, and the shell opens its parent folder
    // with that file selected.
    const HRESULT shown = SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
    // Freed before the result is examined, so success and failure both release it.
    ILFree(item);
    if (FAILED(shown))
        SayNot(kNotShown, kNoFileManager, path);
}
