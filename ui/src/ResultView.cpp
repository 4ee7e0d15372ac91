// The dialog's side of the result table: the duplicates view, the sizes'
// tooltips, the rows' check boxes, emptying the results and the paths they
// hang from.
#include <algorithm>
#include <cstring>

#include "platform/ByteSize.h"
#include "search/Paths.h"
#include "ui/DupSearchDlg.h"

void CDupSearchDlg::FillDuplicatesView(const CStringArray* duplicates)
{
    m_lstDuplicates.DeleteAllItems();
    if (!duplicates)
        return;
    for (int i = 0; i < duplicates->GetSize(); ++i) {
        // View rows keep the order of the group's list, so row 2 is entry 2. OnAssumeOriginal
        // depends on this when it passes the selected view row to SwapOriginal.
        const int row = m_lstDuplicates.InsertItem(i, duplicates->GetAt(i));
        m_lstDuplicates.SetItemText(row, kDuplicateSizeColumn, m_table.SizeText(duplicates->GetAt(i)));
    }
}

void CDupSearchDlg::OnGetInfoTip(NMHDR* notification, LRESULT* result)
{
    auto* tip = reinterpret_cast<NMLVGETINFOTIPA*>(notification);
    *result = 0;
    const bool originals = tip->hdr.idFrom == IDC_ORIGINALS;
    const CListCtrl& list = originals ? m_lstOriginals : m_lstDuplicates;
    if (tip->iSubItem != (originals ? search::kSizeColumn : kDuplicateSizeColumn) || !tip->pszText
        || tip->cchTextMax <= 0)
        return;
    const std::optional<ULONGLONG> size
        = m_table.SizeOf(list.GetItemText(tip->iItem, originals ? search::kPathColumn : kDuplicatePathColumn));
    if (!size)
        return;
    const CString exact = platform::ExactByteSize(*size);
    // Leaves room for the terminator: with cchTextMax 8, a 13-character text is cut to 7
    // characters and the zero goes to index 7.
    const size_t length = std::min(static_cast<size_t>(exact.GetLength()), static_cast<size_t>(tip->cchTextMax - 1));
    std::memcpy(tip->pszText, exact.c_str(), length);
    tip->pszText[length] = '\0';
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
    // Zero tells StepProgress there is no average yet, so the first file's time is taken whole:
    // 400 ms, then 200 ms, gives 300.
    m_nAvgMs = 0;
    // OnStartSearch must therefore set this flag after it calls ClearResults, or its walk would
    // stop at once.
    m_bSearching = FALSE;
    m_progress.ShowWindow(SW_HIDE);
}

CString CDupSearchDlg::FullPath(const CString& relativePath) const
{
    // Uses the folder the results were searched in, not m_strDirectory, which OnBrowse can change
    // while the old rows are still listed.
    return search::JoinPath(m_strResultRoot, relativePath);
}
