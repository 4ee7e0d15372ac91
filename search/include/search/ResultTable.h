#pragma once
// The result table, kept in the rows of a list control, which is its only
// store: one row per group of identical files, in the order they were met.
// Column 0 holds the original's path relative to the search root, column 1
// the signature (or the failure text), column 2 the duplicates count ("None"
// without any, empty on a failure row), column 3 the original's size in its
// short form (empty on a failure row); a row's item data points at its
// duplicate list, which the table owns. Every size shown is the one read
// when the file was signed.
//
// A list control needs no window to hold rows: a caller without a dialog
// gives the table a CListCtrl of its own and calls AddColumns once.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ListCtrl.h"
#include "platform/String.h"
#include "platform/StringArray.h"

namespace search {

inline constexpr int kPathColumn = 0;
inline constexpr int kSignatureColumn = 1;
inline constexpr int kCountColumn = 2;
inline constexpr int kSizeColumn = 3;
// The size column's heading and width, in both result lists.
inline constexpr const char* kSizeHeading = "Size";
inline constexpr int kSizeWidth = 80;
inline constexpr const char* kSignatureFailedText = "An error occured while calculating TRM";
inline constexpr const char* kNoDuplicatesText = "None";

class ResultTable {
public:
    explicit ResultTable(CListCtrl& rows) : m_rows(rows) {}
    ResultTable(const ResultTable&) = delete;
    ResultTable& operator=(const ResultTable&) = delete;

    // Inserts the table's four columns into a list that has none.
    void AddColumns();

    int RowCount() const { return m_rows.GetItemCount(); }
    CString OriginalOf(int row) const { return m_rows.GetItemText(row, kPathColumn); }
    CString SignatureOf(int row) const { return m_rows.GetItemText(row, kSignatureColumn); }
    bool IsFailureRow(int row) const { return SignatureOf(row) == kSignatureFailedText; }
    // The row's duplicate list, or nullptr while it has none.
    CStringArray* DuplicatesOf(int row) const;
    // How many files every duplicate list holds.
    int DuplicateCount() const;

    // The first row whose column 1 equals signature byte for byte, or -1.
    int FindRowBySignature(const char* signature) const;
    int AddOriginalRow(const CString& relativePath, const char* signature);
    int AddFailureRow(const CString& relativePath);
    // Appends to the row's list, creating it on first use, and rewrites the count.
    void AddDuplicate(int row, const CString& relativePath);
    // Writes the size of the row's list into its count column.
    void UpdateDuplicatesCount(int row);
    // Swaps the row's original with entry of its list; an entry outside the
    // list is the invalid-argument error, a row without a list does nothing.
    void SwapOriginal(int row, int entry);

    // Files a signed file under root: a new original row, or a duplicate of
    // the row with its signature, where the larger of the file and the
    // row's original (sizes read from disk, an unreadable size counting as
    // none) is kept as the original. Returns the row.
    int FileSigned(const CString& root, const CString& relativePath, const char* signature);

    // The size recorded when the file under this relative path was signed;
    // nullopt for a file the table holds no size of (a failure row's, one
    // whose size could not be read).
    std::optional<ULONGLONG> SizeOf(const CString& relativePath) const;
    // That size in its short form, or empty.
    CString SizeText(const CString& relativePath) const;

    // Deletes every row and frees every list.
    void Clear();

private:
    // Writes the size of the row's original into its size column, where
    // the list has one.
    void ShowSize(int row);

    CListCtrl& m_rows;
    std::vector<std::unique_ptr<CStringArray>> m_lists;

    // Interim store of the sizes FileSigned reads, until the identity of
    // every signed file is recorded beside the table; SizeOf is its one
    // reader.
    void RecordSize(const CString& relativePath, std::optional<ULONGLONG> size);
    std::unordered_map<std::string, ULONGLONG> m_sizes;
};

} // namespace search
