#pragma once
// The main dialog without a screen, read and worked through its controls
// only, as a user would: the labels, the two lists, the progress bar and the
// buttons.

#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/ListCtrl.h"
#include "res/Resource.h"
#include "test_support/EventQueue.h"
#include "ui/DupSearchDlg.h"

namespace ui_tests {

using Texts = std::vector<std::string>;
using Rows = std::vector<Texts>;

// Controls a running search disables and enables again.
inline constexpr int kLocked[] = {IDC_DIRECTORY, IDC_BROWSE, IDC_FILTER, IDC_RECURSE, IDC_CLEAR, IDC_SELECT_ALL,
    IDC_DESELECT_ALL, IDC_INVERT, IDC_DELETE, IDC_ASSUME_ORIGINAL, IDCANCEL};

class DialogControls {
public:
    explicit DialogControls(CDupSearchDlg& dialog) : m_dialog(dialog) {}

    CWnd& Item(int id) const { return *m_dialog.GetDlgItem(id); }
    std::string Label(int id) const { return Item(id).GetWindowText().str(); }
    bool Enabled(int id) const { return Item(id).IsWindowEnabled() != FALSE; }
    CListCtrl& Originals() const { return static_cast<CListCtrl&>(Item(IDC_ORIGINALS)); }
    CListCtrl& DuplicatesView() const { return static_cast<CListCtrl&>(Item(IDC_DUPLICATES)); }
    CProgressCtrl& Progress() const { return static_cast<CProgressCtrl&>(Item(IDC_PROGRESS)); }

    void Press(int id) { test_support::PressButton(m_dialog, id); }
    // Types the folder into its edit and presses "Start search".
    void Search(const std::string& folder)
    {
        m_dialog.SetDlgItemText(IDC_DIRECTORY, folder.c_str());
        Press(IDC_START);
    }
    // Chooses the filter box's entry, as a user picks it from the list.
    void ChooseFilter(int index) { static_cast<CComboBox&>(Item(IDC_FILTER)).SetCurSel(index); }
    void SetRecurseBox(bool on) { static_cast<CButton&>(Item(IDC_RECURSE)).SetCheck(on ? BST_CHECKED : BST_UNCHECKED); }

    // What the originals list shows: path, signature, count of each row.
    Rows ShownRows() const
    {
        Rows rows;
        for (int row = 0; row < Originals().GetItemCount(); ++row)
            rows.push_back({Originals().GetItemText(row, 0).str(), Originals().GetItemText(row, 1).str(),
                Originals().GetItemText(row, 2).str()});
        return rows;
    }
    int Row(const std::string& original) const { return Originals().FindItemWithText(0, original.c_str()); }
    // A click on the row: it takes the focus, the selection and the mark.
    void Click(int row)
    {
        Originals().UserSetState(row, 0, LVIS_FOCUSED | LVIS_SELECTED);
        Originals().UserSetState(row, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
        Originals().UserSetSelectionMark(row);
    }
    // What the "Duplicate files" list shows, in order.
    Texts ShownDuplicates() const
    {
        Texts texts;
        for (int i = 0; i < DuplicatesView().GetItemCount(); ++i)
            texts.push_back(DuplicatesView().GetItemText(i, 0).str());
        return texts;
    }

private:
    CDupSearchDlg& m_dialog;
};

} // namespace ui_tests
