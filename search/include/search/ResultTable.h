#pragma once
// The result table, kept in the rows of a list control, which is its only
// store: one row per group of identical files, in the order they were met.
// Column 0 holds the original's path relative to the search root, column 1
// the signature (or the failure text), column 2 the duplicates count ("None"
// without any, empty on a failure row), column 3 the original's size in its
// short form (empty on a failure row); a row's item data points at its
// duplicate list, which the table owns. Beside the rows the table keeps what
// the search saw of each file and folder (FileRecords), so that a later
// command can tell whether a path still leads to the same file; every size
// shown is the one recorded there when the file was signed.
//
// A list control needs no window to hold rows: a caller without a dialog
// gives the table a CListCtrl of its own and calls AddColumns once.

#include <memory>
#include <optional>
#include <vector>

#include "platform/FileIdentity.h"
#include "platform/ListCtrl.h"
#include "platform/String.h"
#include "platform/StringArray.h"
#include "search/FileRecords.h"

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
// Column 1 of the failure rows that no signature call made; each names why the
// file or folder is listed without a group.
inline constexpr const char* kSameFileText = "The same file as %s";
inline constexpr const char* kSameFolderText = "The same folder as %s";
inline constexpr const char* kSearchFolderName = "the search folder";
inline constexpr const char* kChangedWhileSignedText = "Changed while it was being signed";
inline constexpr const char* kFolderUnreadableText = "The folder could not be read: %s";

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
    // A row of a file or folder that has no group: column 1 says why.
    bool IsFailureRow(int row) const;
    // The row's duplicate list, or nullptr while it has none.
    CStringArray* DuplicatesOf(int row) const;
    // How many files every duplicate list holds.
    int DuplicateCount() const;

    // The first row whose column 1 equals signature byte for byte, or -1.
    int FindRowBySignature(const char* signature) const;
    int AddOriginalRow(const CString& relativePath, const char* signature);
    int AddFailureRow(const CString& relativePath, const char* reason = kSignatureFailedText);
    // Appends to the row's list, creating it on first use, and rewrites the count.
    void AddDuplicate(int row, const CString& relativePath);
    // Writes the size of the row's list into its count column.
    void UpdateDuplicatesCount(int row);
    // Swaps the row's original with entry of its list; an entry outside the
    // list is the invalid-argument error, a row without a list does nothing.
    void SwapOriginal(int row, int entry);

    // Files a signed file: a new original row, or a duplicate of the row with
    // its signature, where the larger of the file and the row's original (as
    // they were signed; size 0 takes no part) is kept as the original.
    // Records the file's identity. Returns the row.
    int FileSigned(const CString& relativePath, const char* signature, const FileIdentity& identity);
    // The size a listed file had when it was signed.
    std::optional<ULONGLONG> SizeOf(const CString& relativePath) const;

    // That size in its short form, or empty.
    CString SizeText(const CString& relativePath) const;

    FileRecords& Records() { return m_records; }
    const FileRecords& Records() const { return m_records; }

    // Deletes every row, frees every list and forgets every record.
    void Clear();

private:
    // Writes the size of the row's original into its size column, where
    // the list has one.
    void ShowSize(int row);

    CListCtrl& m_rows;
    std::vector<std::unique_ptr<CStringArray>> m_lists;
    // Rows are only ever appended, so a row's index is its place here.
    std::vector<bool> m_failureRows;
    FileRecords m_records;
};

} // namespace search
