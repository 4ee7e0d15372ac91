/*
 * Groups signed files by signature in a list control: a row shows the group's original, and its
 * item data holds a raw pointer to the list of the other paths, which m_lists owns. A signed file
 * enters through FileSigned, which records its identity, looks up the signature, then adds a row
 * or a duplicate and may make the newcomer the original if it is larger. Files that failed get
 * rows of their own, marked in m_failureRows; that vector goes by row index, so it grows with each
 * row added.
 */
#include "search/ResultTable.h"

#include "platform/ByteSize.h"
#include "platform/Exceptions.h"

namespace search {

void ResultTable::AddColumns()
{
    m_rows.InsertColumn(kPathColumn, "Relative path", LVCFMT_LEFT, 200);
    m_rows.InsertColumn(kSignatureColumn, "TRM signature", LVCFMT_CENTER, 200);
    m_rows.InsertColumn(kCountColumn, "Duplicates count", LVCFMT_RIGHT, 100);
    m_rows.InsertColumn(kSizeColumn, kSizeHeading, LVCFMT_RIGHT, kSizeWidth);
}

CStringArray* ResultTable::DuplicatesOf(int row) const
{
    return reinterpret_cast<CStringArray*>(m_rows.GetItemData(row));
}

int ResultTable::DuplicateCount() const
{
    int count = 0;
    for (int row = 0; row < RowCount(); ++row)
        if (const CStringArray* duplicates = DuplicatesOf(row))
            count += duplicates->GetSize();
    return count;
}

int ResultTable::FindRowBySignature(const char* signature) const
{
    // Every row takes part, failure rows included: the first row holding
    // exactly this text wins.
    return m_rows.FindItemWithText(kSignatureColumn, signature);
}

bool ResultTable::IsFailureRow(int row) const
{
    return row >= 0 && row < static_cast<int>(m_failureRows.size()) && m_failureRows[static_cast<size_t>(row)];
}

int ResultTable::AddOriginalRow(const CString& relativePath, const char* signature)
{
    // Inserting at RowCount() appends, so the rows before it keep their indexes and with them
    // their failure marks.
    const int row = m_rows.InsertItem(RowCount(), relativePath);
    m_failureRows.resize(static_cast<size_t>(RowCount()), false);
    m_rows.SetItemText(row, kSignatureColumn, signature);
    m_rows.SetItemText(row, kCountColumn, kNoDuplicatesText);
    m_rows.SetItemData(row, 0);
    // The size comes from the records: a path that was not recorded first gets an empty cell.
    ShowSize(row);
    return row;
}

int ResultTable::AddFailureRow(const CString& relativePath, const char* reason)
{
    const int row = m_rows.InsertItem(RowCount(), relativePath);
    m_rows.SetItemText(row, kSignatureColumn, reason);
    m_failureRows.resize(static_cast<size_t>(RowCount()), false);
    m_failureRows[static_cast<size_t>(row)] = true;
    return row;
}

void ResultTable::AddDuplicate(int row, const CString& relativePath)
{
    CStringArray* duplicates = DuplicatesOf(row);
    if (!duplicates) {
        // The array lives on the heap by itself, so the pointer kept in the row stays valid when
        // m_lists grows and moves its elements.
        duplicates = m_lists.emplace_back(std::make_unique<CStringArray>()).get();
        m_rows.SetItemData(row, reinterpret_cast<DWORD_PTR>(duplicates));
    }
    duplicates->SetAtGrow(duplicates->GetSize(), relativePath);
    UpdateDuplicatesCount(row);
}

void ResultTable::UpdateDuplicatesCount(int row)
{
    const CStringArray* duplicates = DuplicatesOf(row);
    CString count = kNoDuplicatesText;
    if (duplicates && duplicates->GetSize() > 0)
        count.Format("%d", duplicates->GetSize());
    m_rows.SetItemText(row, kCountColumn, count);
}

void ResultTable::SwapOriginal(int row, int entry)
{
    CStringArray* duplicates = DuplicatesOf(row);
    if (!duplicates)
        return;
    if (entry < 0 || entry >= duplicates->GetSize())
        AfxThrowInvalidArgException();
    // Copied before the cell is overwritten, then put in the slot the new original leaves:
    // original A with duplicates B, C and entry 1 becomes C with B, A.
    const CString formerOriginal = OriginalOf(row);
    m_rows.SetItemText(row, kPathColumn, duplicates->GetAt(entry));
    duplicates->SetAt(entry, formerOriginal);
    ShowSize(row);
}

int ResultTable::FileSigned(const CString& relativePath, const char* signature, const FileIdentity& identity)
{
    m_records.RecordFile(relativePath, identity);
    const int row = FindRowBySignature(signature);
    if (row < 0)
        return AddOriginalRow(relativePath, signature);
    AddDuplicate(row, relativePath);
    // An original whose size is 0 or unknown keeps its row, as does one of equal size. Over an
    // original of 3000 bytes, a file of 5000 takes the row.
    const ULONGLONG originalSize = SizeOf(OriginalOf(row)).value_or(0);
    if (originalSize != 0 && identity.size > originalSize)
        SwapOriginal(row, DuplicatesOf(row)->GetUpperBound());
    return row;
}

std::optional<ULONGLONG> ResultTable::SizeOf(const CString& relativePath) const
{
    if (const FileIdentity* identity = m_records.FileAt(relativePath))
        return identity->size;
    return std::nullopt;
}

CString ResultTable::SizeText(const CString& relativePath) const
{
    const std::optional<ULONGLONG> size = SizeOf(relativePath);
    return size ? platform::ShortByteSize(*size) : CString();
}

void ResultTable::ShowSize(int row)
{
    if (m_rows.GetColumnCount() > kSizeColumn)
        m_rows.SetItemText(row, kSizeColumn, SizeText(OriginalOf(row)));
}

void ResultTable::Clear()
{
    // The rows go first, so that no row points at a freed list.
    m_rows.DeleteAllItems();
    m_lists.clear();
    m_failureRows.clear();
    m_records.Clear();
}

} // namespace search
