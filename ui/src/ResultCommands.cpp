// Commands that act on the result table: browsing a group, checking groups,
// deleting duplicates, promoting a duplicate, emptying the table.
#include <vector>

#include "platform/Exceptions.h"
#include "platform/MessageBox.h"
#include "search/Deletion.h"
#include "ui/DupSearchDlg.h"

namespace {
constexpr const char* kDeletedSummary = "Operation finished. Total files deleted: %d.";
constexpr const char* kNotDeletedSummary = "\n\nFiles that could not be deleted: %d.";
constexpr const char* kNotDeletedLine = "\n%s: %s";
constexpr const char* kMoreNotDeleted = "\nand %d more.";
// The files named in the summary; the rest are counted.
constexpr int kNamedFailures = 10;
constexpr const char* kSelectOriginalFirst = "Please select original file first";
constexpr const char* kSelectDuplicateFirst = "Please select duplicate file first";
} // namespace

void CDupSearchDlg::OnOriginalsItemChanged(NMHDR* notification, LRESULT* result)
{
    // Only the row that gains or keeps the focus is shown: a check box click
    // on another row, or a row losing its selection, leaves the view alone.
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(notification);
    if (change->uNewState & LVIS_FOCUSED)
        FillDuplicatesView(reinterpret_cast<const CStringArray*>(change->lParam));
    *result = 0;
}

void CDupSearchDlg::OnClear()
{
    ClearResults();
}

void CDupSearchDlg::OnSelectAll()
{
    for (int row = 0; row < m_lstOriginals.GetItemCount(); ++row)
        SetRowCheck(row, TRUE);
}

void CDupSearchDlg::OnDeselectAll()
{
    for (int row = 0; row < m_lstOriginals.GetItemCount(); ++row)
        SetRowCheck(row, FALSE);
}

void CDupSearchDlg::OnInvertSelection()
{
    for (int row = 0; row < m_lstOriginals.GetItemCount(); ++row)
        SetRowCheck(row, !GetRowCheck(row));
}

void CDupSearchDlg::OnDeleteDuplicates()
{
    int deletedInTotal = 0;
    int failedInTotal = 0;
    CString named;
    bool anyList = false;
    search::DuplicateDeleter deleter(m_strResultRoot, m_table.Records());
    for (int row = 0; row < m_lstOriginals.GetItemCount(); ++row) {
        CStringArray* duplicates = DuplicatesOf(row);
        if (!GetRowCheck(row) || !duplicates)
            continue;
        anyList = true;
        // A file that could not go stays listed, so that a second press tries
        // it again and the user sees what is still on disk.
        const CString original = m_table.OriginalOf(row);
        int left = 0;
        for (int entry = 0; entry < duplicates->GetSize(); ++entry) {
            const CString duplicate = duplicates->GetAt(entry);
            const search::Deletion deletion = deleter.Delete(original, duplicate);
            if (deletion.Succeeded()) {
                ++deletedInTotal;
                continue;
            }
            if (++failedInTotal <= kNamedFailures) {
                CString line;
                line.Format(kNotDeletedLine, duplicate.c_str(), deletion.Reason().c_str());
                named += line;
            }
            duplicates->SetAt(left++, duplicate);
        }
        duplicates->SetSize(left);
        if (left == 0)
            SetRowCheck(row, FALSE);
        m_table.UpdateDuplicatesCount(row);
    }
    // The view shows the focused group as it now is.
    if (anyList)
        FillDuplicatesView(DuplicatesOf(m_lstOriginals.GetNextItem(-1, LVNI_FOCUSED)));
    CString summary;
    summary.Format(kDeletedSummary, deletedInTotal);
    if (failedInTotal > 0) {
        CString failed;
        failed.Format(kNotDeletedSummary, failedInTotal);
        summary += failed + named;
        if (failedInTotal > kNamedFailures) {
            CString more;
            more.Format(kMoreNotDeleted, failedInTotal - kNamedFailures);
            summary += more;
        }
    }
    AfxMessageBox(summary);
}

void CDupSearchDlg::OnAssumeOriginal()
{
    const int row = m_lstOriginals.GetSelectionMark();
    const int entry = m_lstDuplicates.GetSelectionMark();
    if (row < 0 || row >= m_lstOriginals.GetItemCount()) {
        AfxMessageBox(kSelectOriginalFirst);
        return;
    }
    if (entry < 0 || entry >= m_lstDuplicates.GetItemCount()) {
        AfxMessageBox(kSelectDuplicateFirst);
        return;
    }
    // The selection mark's row may not be the one list 1006 shows; an entry
    // beyond that row's list ends the command with the error box.
    try {
        m_table.SwapOriginal(row, entry);
        FillDuplicatesView(DuplicatesOf(row));
    } catch (const CException& error) {
        error.ReportError();
    }
}
