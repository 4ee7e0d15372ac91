#pragma once
// A search through the main dialog's controls on a real folder tree, with
// the test signature library, and what a user then sees and does.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/ListCtrl.h"
#include "test_support/EventQueue.h"
#include "test_support/FixtureTree.h"
#include "test_support/MessageBoxes.h"
#include "test_support/SignatureLibrary.h"
#include "test_support/Summaries.h"
#include "ui/DupSearchDlg.h"

namespace bad_input {

inline constexpr const char* kFailureText = "An error occured while calculating TRM";

inline std::string SearchSummary(int originals, int processed)
{
    return "Search completed.\n\nOriginal files found: " + std::to_string(originals)
        + ".\n\nTotal files processed: " + std::to_string(processed);
}

using test_support::DeletedSummary;

inline std::string FolderUnreadable(const std::string& why)
{
    return "The folder could not be read: " + why;
}

class SearchFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dialog.Create()); }

    void Press(int id) { test_support::PressButton(dialog, id); }

    // Types the tree's root into the folder edit and presses "Start search".
    void Search(const std::string& root)
    {
        dialog.SetDlgItemText(IDC_DIRECTORY, root.c_str());
        Press(IDC_START);
    }
    void Search() { Search(tree.Root()); }

    void DeleteEveryGroupsDuplicates()
    {
        Press(IDC_SELECT_ALL);
        Press(IDC_DELETE);
    }

    CListCtrl& Originals() const { return *static_cast<CListCtrl*>(dialog.GetDlgItem(IDC_ORIGINALS)); }
    CListCtrl& DuplicatesView() const { return *static_cast<CListCtrl*>(dialog.GetDlgItem(IDC_DUPLICATES)); }
    std::string Label(int id) const { return dialog.GetDlgItem(id)->GetWindowText().str(); }
    bool Enabled(int id) const { return dialog.GetDlgItem(id)->IsWindowEnabled() != FALSE; }

    int Row(const std::string& original) const { return Originals().FindItemWithText(0, original.c_str()); }
    std::string Cell(int row, int column) const { return Originals().GetItemText(row, column).str(); }
    std::vector<std::string> Column(int column) const
    {
        std::vector<std::string> cells;
        for (int row = 0; row < Originals().GetItemCount(); ++row)
            cells.push_back(Cell(row, column));
        return cells;
    }

    // Clicks the row, as a user does, and reads the "Duplicate files" list.
    std::set<std::string> ShownDuplicates(int row)
    {
        Originals().UserSetState(row, 0, LVIS_FOCUSED | LVIS_SELECTED);
        Originals().UserSetState(row, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
        Originals().UserSetSelectionMark(row);
        std::set<std::string> shown;
        for (int i = 0; i < DuplicatesView().GetItemCount(); ++i)
            shown.insert(DuplicatesView().GetItemText(i, 0).str());
        return shown;
    }

    // Whether the entry exists, a link itself counting (never its target).
    bool OnDisk(const std::string& relative) const
    {
        struct stat st {};
        return lstat(tree.Path(relative).c_str(), &st) == 0;
    }

    // After a run the window is usable again: nothing left disabled.
    void ExpectIdle() const
    {
        for (int id : {IDC_DIRECTORY, IDC_BROWSE, IDC_FILTER, IDC_RECURSE, IDC_CLEAR, IDC_SELECT_ALL, IDC_DESELECT_ALL,
                 IDC_INVERT, IDC_DELETE, IDC_ASSUME_ORIGINAL, IDCANCEL})
            EXPECT_TRUE(Enabled(id)) << "control " << id << " left disabled";
        EXPECT_EQ(Label(IDC_START), "Search for duplicates");
    }

    test_support::FixtureTree tree;
    test_support::MessageBoxRecorder boxes;
    CDupSearchDlg dialog;
};

} // namespace bad_input
