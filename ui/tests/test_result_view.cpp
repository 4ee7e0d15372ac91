// The dialog's side of the result table, after a search: the "Duplicate
// files" list a click on a row fills, the rows' check boxes, and "Clear".
#include <gtest/gtest.h>

#include "DialogControls.h"
#include "test_support/FakeClock.h"
#include "test_support/FixtureTree.h"
#include "test_support/MessageBoxes.h"
#include "test_support/SignatureLibrary.h"
#include "test_support/WalkOrder.h"

namespace {

using test_support::SignatureContent;
using ui_tests::Texts;

// A group of three, the first met being the largest so that its list holds
// the other two in the order they were met, and a lone file.
class ResultView : public testing::Test {
protected:
    void SetUp() override
    {
        // The three files must exist before their walk order can be asked for. Content and size
        // are then given by position in that order, not by name, so group[0] is both the first met
        // and the largest whatever order the folder yields.
        for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
            tree.File(std::string("Album/") + name, "");
        for (const std::string& name : WalkOrder(tree.Path("Album")))
            group.push_back("Album/" + name);
        tree.File(group[0], SignatureContent("same", 1000), 3000);
        tree.File(group[1], SignatureContent("same", 1000), 2000);
        tree.File(group[2], SignatureContent("same", 1000), 1000);
        tree.File("lone.mp3", SignatureContent("lone", 1000));
        ASSERT_TRUE(dialog.Create());
        controls.Search(tree.Root());
        // Two rows: one for the group of three, one for the lone file.
        ASSERT_EQ(controls.Originals().GetItemCount(), 2);
        // Drops the boxes the search showed, so that a test can expect none of its own.
        boxes.Clear();
    }
    int GroupRow() const { return controls.Row(group[0]); }

    test_support::FakeClock clock;
    test_support::FixtureTree tree;
    test_support::MessageBoxRecorder boxes;
    CDupSearchDlg dialog;
    // Declared after the dialog because it is initialised from it; members are built in this order
    // and destroyed in reverse.
    ui_tests::DialogControls controls {dialog};
    std::vector<std::string> group;
};

TEST_F(ResultView, FillsTheDuplicatesViewFromAListOrEmptiesIt)
{
    const Texts duplicates {group[1], group[2]};
    controls.Click(GroupRow());
    EXPECT_EQ(controls.ShownDuplicates(), duplicates);
    // The same row again: a view that was appended to would now hold four names instead of two.
    controls.Click(GroupRow());
    EXPECT_EQ(controls.ShownDuplicates(), duplicates) << "refilled, not appended";
    controls.Click(controls.Row("lone.mp3"));
    EXPECT_EQ(controls.ShownDuplicates(), Texts {}) << "a row without a list empties the view";
    controls.Click(GroupRow());
    EXPECT_EQ(controls.ShownDuplicates(), duplicates);
}

TEST_F(ResultView, CheckBoxesUseStateImagesOneAndTwo)
{
    CListCtrl& rows = controls.Originals();
    // In a list view state image 1 is the empty box and 2 the ticked one; the macro shifts the
    // index into the bits that LVIS_STATEIMAGEMASK selects.
    for (int row = 0; row < rows.GetItemCount(); ++row)
        EXPECT_EQ(rows.GetItemState(row, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1)) << "unchecked: " << row;
    controls.Press(IDC_SELECT_ALL);
    for (int row = 0; row < rows.GetItemCount(); ++row) {
        EXPECT_EQ(rows.GetItemState(row, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2)) << "checked: " << row;
        EXPECT_TRUE(rows.GetCheck(row));
    }
    controls.Press(IDC_DESELECT_ALL);
    for (int row = 0; row < rows.GetItemCount(); ++row)
        EXPECT_EQ(rows.GetItemState(row, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1)) << row;
}

TEST_F(ResultView, ClearEmptiesBothListsAndTheProgressButKeepsLabels)
{
    controls.Click(GroupRow());
    ASSERT_EQ(controls.ShownDuplicates().size(), 2u);
    // One step for each file searched: three in the group and the lone one.
    ASSERT_EQ(controls.Progress().GetPos(), 4);
    // Taken before the press, so that the labels can be compared word for word afterwards.
    Texts labels;
    for (int id : {IDC_TIME_LEFT, IDC_TOTAL_TIME, IDC_FILES_PROCESSED, IDC_DUPLICATES_FOUND})
        labels.push_back(controls.Label(id));
    // Four files at 1000 ms each on the fake clock make exactly four seconds.
    ASSERT_EQ(labels[1], "Total time: 0:0:4");

    controls.Press(IDC_CLEAR);

    EXPECT_EQ(controls.Originals().GetItemCount(), 0);
    EXPECT_EQ(controls.DuplicatesView().GetItemCount(), 0);
    EXPECT_EQ(controls.Progress().GetPos(), 0);
    // The bar is hidden as well as set back to zero.
    EXPECT_FALSE(controls.Progress().IsWindowVisible());
    Texts after;
    for (int id : {IDC_TIME_LEFT, IDC_TOTAL_TIME, IDC_FILES_PROCESSED, IDC_DUPLICATES_FOUND})
        after.push_back(controls.Label(id));
    EXPECT_EQ(after, labels);
    EXPECT_EQ(boxes.Texts(), Texts {});

    controls.Press(IDC_CLEAR); // an empty table clears as well
    EXPECT_EQ(controls.Originals().GetItemCount(), 0);
}

} // namespace
