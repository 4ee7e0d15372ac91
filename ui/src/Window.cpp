// The window's own messages: system menu, painting, the drag icon.
#include "ui/AboutBoxDlg.h"
#include "ui/DupSearchDlg.h"

void CDupSearchDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    if ((id & 0xFFF0) == IDM_ABOUT) {
        CAboutBoxDlg about;
        about.DoModal();
    } else if ((id & 0xFFF0) == IDM_SAVE_REPORT) {
        OnSaveReport();
    } else {
        CDialog::OnSysCommand(id, lParam);
    }
}

// A minimised window is drawn here by the window manager from the window's
// icon (set in OnInitDialog), so the dialog never paints its own icon.
void CDupSearchDlg::OnPaint()
{
    CDialog::OnPaint();
}

HICON CDupSearchDlg::OnQueryDragIcon()
{
    return m_hIcon;
}
