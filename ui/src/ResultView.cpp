// The dialog's side of the result table: the duplicates view, the rows'
// check boxes, emptying the results and the paths they hang from.
#include "search/Paths.h"
#include "ui/DupSearchDlg.h"

void CDupSearchDlg::FillDuplicatesView(const CStringArray* duplicates)
{
    m_lstDuplicates.DeleteAllItems();
    if (!duplicates)
        return;
    for (int i = 0; i < duplicates->GetSize(); ++i)
        m_lstDuplicates.InsertItem(i, duplicates->GetAt(i));
}

BOOL CDupSearchDlg::GetRowCheck(int row) const
{
    return m_lstOriginals.GetCheck(row);
}

void CDupSearchDlg::SetRowCheck(int row, BOOL checked)
{
    m_lstOriginals.SetCheck(row, checked);
}

void CDupSearchDlg::ClearResults()
{
    m_table.Clear();
    m_lstDuplicates.DeleteAllItems();
    m_progress.SetPos(0);
    m_nTotalFiles = 0;
    m_nAvgMs = 0;
    m_bSearching = FALSE;
    m_progress.ShowWindow(SW_HIDE);
}

CString CDupSearchDlg::FullPath(const CString& relativePath) const
{
    return search::JoinPath(m_strResultRoot, relativePath);
}
