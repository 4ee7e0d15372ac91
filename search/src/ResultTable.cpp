// The result table kept in the rows of the originals list: column 0 the
// original's relative path, column 1 the signature, column 2 the duplicates
// count, the item data the row's own duplicate list.
#include "ui/DupSearchDlg.h"

#include "Paths.h"
#include "platform/Exceptions.h"

namespace {
constexpr int kPathColumn = 0;
constexpr int kSignatureColumn = 1;
constexpr int kCountColumn = 2;
constexpr const char* kSignatureFailedText = "An error occured while calculating TRM";
constexpr const char* kNoDuplicatesText = "None";
} // namespace

int CDupSearchDlg::FindRowBySignature(const char* signature) const
{
    // Every row takes part, failure rows included: the first row holding
    // exactly this text wins.
    return m_lstOriginals.FindItemWithText(kSignatureColumn, signature);
}

int CDupSearchDlg::AddOriginalRow(const CString& relativePath, const char* signature)
{
    const int row = m_lstOriginals.InsertItem(m_lstOriginals.GetItemCount(), relativePath);
    m_lstOriginals.SetItemText(row, kSignatureColumn, signature);
    m_lstOriginals.SetItemText(row, kCountColumn, kNoDuplicatesText);
    m_lstOriginals.SetItemData(row, 0);
    return row;
}

int CDupSearchDlg::AddFailureRow(const CString& relativePath)
{
    const int row = m_lstOriginals.InsertItem(m_lstOriginals.GetItemCount(), relativePath);
    m_lstOriginals.SetItemText(row, kSignatureColumn, kSignatureFailedText);
    return row;
}

void CDupSearchDlg::AddDuplicate(int row, const CString& relativePath)
{
    CStringArray* duplicates = DuplicatesOf(row);
    if (!duplicates) {
        duplicates = new CStringArray;
        m_lstOriginals.SetItemData(row, reinterpret_cast<DWORD_PTR>(duplicates));
    }
    duplicates->SetAtGrow(duplicates->GetSize(), relativePath);
    UpdateDuplicatesCount(row);
}

void CDupSearchDlg::UpdateDuplicatesCount(int row)
{
    const CStringArray* duplicates = DuplicatesOf(row);
    CString count = kNoDuplicatesText;
    if (duplicates && duplicates->GetSize() > 0)
        count.Format("%d", duplicates->GetSize());
    m_lstOriginals.SetItemText(row, kCountColumn, count);
}

int CDupSearchDlg::DuplicateCount() const
{
    int count = 0;
    for (int row = 0; row < m_lstOriginals.GetItemCount(); ++row)
        if (const CStringArray* duplicates = DuplicatesOf(row))
            count += duplicates->GetSize();
    return count;
}

void CDupSearchDlg::SwapOriginal(int row, int entry)
{
    CStringArray* duplicates = DuplicatesOf(row);
    if (!duplicates)
        return;
    if (entry < 0 || entry >= duplicates->GetSize())
        AfxThrowInvalidArgException();
    const CString formerOriginal = m_lstOriginals.GetItemText(row, kPathColumn);
    m_lstOriginals.SetItemText(row, kPathColumn, duplicates->GetAt(entry));
    duplicates->SetAt(entry, formerOriginal);
}

void CDupSearchDlg::FillDuplicatesView(const CStringArray* duplicates)
{
    m_lstDuplicates.DeleteAllItems();
    if (!duplicates)
        return;
    for (int i = 0; i < duplicates->GetSize(); ++i)
        m_lstDuplicates.InsertItem(i, duplicates->GetAt(i));
}

CStringArray* CDupSearchDlg::DuplicatesOf(int row) const
{
    return reinterpret_cast<CStringArray*>(m_lstOriginals.GetItemData(row));
}

BOOL CDupSearchDlg::GetRowCheck(int row) const
{
    return m_lstOriginals.GetCheck(row);
}

void CDupSearchDlg::SetRowCheck(int row, BOOL checked)
{
    m_lstOriginals.SetCheck(row, checked);
}

void CDupSearchDlg::DeleteDuplicateLists()
{
    for (int row = 0; row < m_lstOriginals.GetItemCount(); ++row) {
        delete DuplicatesOf(row);
        m_lstOriginals.SetItemData(row, 0);
    }
}

void CDupSearchDlg::ClearResults()
{
    DeleteDuplicateLists();
    m_lstOriginals.DeleteAllItems();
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
