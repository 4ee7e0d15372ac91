// The window's own messages: system menu, painting, the drag icon.
#include "ui/DupSearchDlg.h"

// TODO(window): the About box and the minimised icon.
void CDupSearchDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    CDialog::OnSysCommand(id, lParam);
}

void CDupSearchDlg::OnPaint()
{
    CDialog::OnPaint();
}

HICON CDupSearchDlg::OnQueryDragIcon()
{
    return m_hIcon;
}
