#include "search/ResultTable.h"

#include "search/Paths.h"
#include "platform/ByteSize.h"
#include "platform/Exceptions.h"
#include "platform/File.h"

namespace search {
namespace {

// None for a file that cannot be opened (gone, unreadable).
std::optional<ULONGLONG> SizeRead(const CString& path)
{
    try {
        CFile file(path, CFile::modeRead | CFile::shareExclusive);
        const ULONGLONG size = file.GetLength();
        file.Close();
        return size;
    } catch (const CFileException&) {
        return std::nullopt;
    }
}

} // namespace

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

int ResultTable::AddOriginalRow(const CString& relativePath, const char* signature)
{
    const int row = m_rows.InsertItem(RowCount(), relativePath);
    m_rows.SetItemText(row, kSignatureColumn, signature);
    m_rows.SetItemText(row, kCountColumn, kNoDuplicatesText);
    m_rows.SetItemData(row, 0);
    ShowSize(row);
    return row;
}

int ResultTable::AddFailureRow(const CString& relativePath)
{
    const int row = m_rows.InsertItem(RowCount(), relativePath);
    m_rows.SetItemText(row, kSignatureColumn, kSignatureFailedText);
    return row;
}

void ResultTable::AddDuplicate(int row, const CString& relativePath)
{
    CStringArray* duplicates = DuplicatesOf(row);
    if (!duplicates) {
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
    const CString formerOriginal = OriginalOf(row);
    m_rows.SetItemText(row, kPathColumn, duplicates->GetAt(entry));
    duplicates->SetAt(entry, formerOriginal);
    ShowSize(row);
}

int ResultTable::FileSigned(const CString& root, const CString& relativePath, const char* signature)
{
    const int row = FindRowBySignature(signature);
    if (row < 0) {
        RecordSize(relativePath, SizeRead(JoinPath(root, relativePath)));
        return AddOriginalRow(relativePath, signature);
    }
    AddDuplicate(row, relativePath);
    const CStringArray& duplicates = *DuplicatesOf(row);
    const int last = duplicates.GetUpperBound();
    // An unreadable size counts as 0, which never takes part in a swap.
    const std::optional<ULONGLONG> originalSize = SizeRead(JoinPath(root, OriginalOf(row)));
    const std::optional<ULONGLONG> duplicateSize = SizeRead(JoinPath(root, duplicates.GetAt(last)));
    RecordSize(OriginalOf(row), originalSize);
    RecordSize(duplicates.GetAt(last), duplicateSize);
    if (originalSize.value_or(0) != 0 && duplicateSize.value_or(0) != 0 && *duplicateSize > *originalSize)
        SwapOriginal(row, last);
    else
        ShowSize(row); // the original's size as just read
    return row;
}

std::optional<ULONGLONG> ResultTable::SizeOf(const CString& relativePath) const
{
    const auto found = m_sizes.find(relativePath.str());
    return found == m_sizes.end() ? std::nullopt : std::optional<ULONGLONG>(found->second);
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

void ResultTable::RecordSize(const CString& relativePath, std::optional<ULONGLONG> size)
{
    if (size)
        m_sizes[relativePath.str()] = *size;
    else
        m_sizes.erase(relativePath.str());
}

void ResultTable::Clear()
{
    // The rows go first, so that no row points at a freed list.
    m_rows.DeleteAllItems();
    m_lists.clear();
    m_sizes.clear();
}

} // namespace search
