/*
 * Lets a test drive the dialog either through its controls or, after PrepareWalk, by calling
 * ScanFolder directly. The row operations go to the dialog's own m_table, while Rows reads the
 * cells of the list control, so a test compares what the window would show. The using-declarations
 * just widen access: a test reads and writes the dialog's own members, not copies.
 */
#pragma once
// The main dialog, created without a screen, with its search members and
// result-table operations open to the tests.

#include <string>
#include <vector>

#include "platform/Controls.h"
#include "ui/DupSearchDlg.h"

class DialogUnderTest : public CDupSearchDlg {
public:
    // The controls have to exist before a test reaches for one through GetDlgItem.
    DialogUnderTest() { Create(); }

    using CDupSearchDlg::ClearResults;
    using CDupSearchDlg::DuplicatesOf;
    using CDupSearchDlg::FillDuplicatesView;
    using CDupSearchDlg::FullPath;
    using CDupSearchDlg::GetRowCheck;
    using CDupSearchDlg::ScanFolder;
    using CDupSearchDlg::SetRowCheck;

    // The table the dialog keeps in its originals list.
    int FindRowBySignature(const char* signature) const { return m_table.FindRowBySignature(signature); }
    int AddOriginalRow(const CString& relativePath, const char* signature)
    {
        // Goes round FileSigned, so no file identity is recorded and nothing is swapped by size;
        // the test decides the grouping.
        return m_table.AddOriginalRow(relativePath, signature);
    }
    int AddFailureRow(const CString& relativePath) { return m_table.AddFailureRow(relativePath); }
    void AddDuplicate(int row, const CString& relativePath) { m_table.AddDuplicate(row, relativePath); }
    void SwapOriginal(int row, int entry) { m_table.SwapOriginal(row, entry); }

    using CDupSearchDlg::m_bRecurse;
    using CDupSearchDlg::m_bSearching;
    using CDupSearchDlg::m_lstDuplicates;
    using CDupSearchDlg::m_lstOriginals;
    using CDupSearchDlg::m_nAvgMs;
    using CDupSearchDlg::m_nTotalFiles;
    using CDupSearchDlg::m_pBoldFont;
    using CDupSearchDlg::m_progress;
    using CDupSearchDlg::m_spanLeft;
    using CDupSearchDlg::m_spanTotal;
    using CDupSearchDlg::m_strDirectory;
    using CDupSearchDlg::m_strResultRoot;

    CString Label(int id) const { return GetDlgItem(id)->GetWindowText(); }
    void SelectFilter(int index) { static_cast<CComboBox*>(GetDlgItem(IDC_FILTER))->SetCurSel(index); }
    void SetRecurseBox(bool on) { static_cast<CButton*>(GetDlgItem(IDC_RECURSE))->SetCheck(on ? BST_CHECKED : BST_UNCHECKED); }

    // Gets the walk ready as a search run would, without running one.
    void PrepareWalk(const std::string& root, int filter = 0, bool recurse = true)
    {
        m_strResultRoot = root.c_str();
        SelectFilter(filter);
        // ScanFolder reads the filter from the combo box but recursion from this member, so
        // SetRecurseBox alone would not change a walk prepared here.
        m_bRecurse = recurse ? TRUE : FALSE;
        // Asked before each entry: were it FALSE, the walk would end at the first one and count as
        // stopped early.
        m_bSearching = TRUE;
    }

    // Column texts of every row: path, signature, count.
    std::vector<std::vector<std::string>> Rows() const
    {
        std::vector<std::vector<std::string>> rows;
        for (int row = 0; row < m_lstOriginals.GetItemCount(); ++row)
            rows.push_back({m_lstOriginals.GetItemText(row, 0).str(), m_lstOriginals.GetItemText(row, 1).str(),
                m_lstOriginals.GetItemText(row, 2).str()});
        return rows;
    }
    std::vector<std::string> Duplicates(int row) const
    {
        std::vector<std::string> entries;
        // A row without a list and a row with an empty one both give an empty result.
        if (const CStringArray* list = DuplicatesOf(row))
            for (int i = 0; i < list->GetSize(); ++i)
                entries.push_back(list->GetAt(i).str());
        return entries;
    }
};
