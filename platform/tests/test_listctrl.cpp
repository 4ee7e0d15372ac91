/*
 * Exercises the list control's rows, cells, checks, selection and text search, and the progress
 * bar's stepping, without a window. Most list tests build the same table of three columns and then
 * change it step by step, asking after a change what the list now reports. Row and column numbers
 * are positions, so insertions and deletions shift the ones behind them.
 */
#include <gtest/gtest.h>

#include "platform/Controls.h"
#include "platform/ListCtrl.h"

namespace {

void MakeTable(CListCtrl& list)
{
    list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    list.InsertColumn(0, "Relative path");
    list.InsertColumn(1, "TRM signature");
    list.InsertColumn(2, "Duplicates count");
}

} // namespace

// With s1, s2, s1, s3 the first s1 is row 0. Changing that row moves the answer to 2, a later s1
// at the end leaves it there, a row inserted in front makes it 3, and deleting that row brings
// back 2.
TEST(CListCtrl, FindsTheFirstRowWithATextAndFollowsChanges)
{
    CListCtrl list;
    MakeTable(list);
    EXPECT_EQ(list.FindItemWithText(1, ""), -1) << "no rows, no match";
    const char* sigs[] = {"s1", "s2", "s1", "s3"};
    for (int i = 0; i < 4; ++i)
        list.SetItemText(list.InsertItem(list.GetItemCount(), "file"), 1, sigs[i]);
    EXPECT_EQ(list.FindItemWithText(1, "s1"), 0);
    EXPECT_EQ(list.FindItemWithText(1, "s3"), 3);
    EXPECT_EQ(list.FindItemWithText(1, "S1"), -1) << "case matters";
    list.SetItemText(0, 1, "other");
    EXPECT_EQ(list.FindItemWithText(1, "s1"), 2);
    list.SetItemText(list.InsertItem(list.GetItemCount(), "late"), 1, "s1");
    EXPECT_EQ(list.FindItemWithText(1, "s1"), 2);
    list.InsertItem(0, "front"); // shifts every row
    EXPECT_EQ(list.FindItemWithText(1, "s1"), 3);
    list.DeleteItem(0);
    EXPECT_EQ(list.FindItemWithText(1, "s1"), 2);
    list.DeleteAllItems();
    EXPECT_EQ(list.FindItemWithText(1, "s1"), -1);
}

TEST(CListCtrl, RowsStartUncheckedAndKeepTheirBytes)
{
    CListCtrl list;
    MakeTable(list);
    // A byte that is not valid UTF-8 and both kinds of slash must come back as stored.
    const char odd[] = "a\xff\\b/c";
    const int row = list.InsertItem(0, odd);
    EXPECT_EQ(list.GetItemText(row, 0), odd);
    // The check is kept in the state image bits: image 1 (0x1000) is unchecked, image 2 (0x2000)
    // is checked.
    EXPECT_EQ(list.GetItemState(row, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
    EXPECT_FALSE(list.GetCheck(row));
    list.SetCheck(row);
    EXPECT_EQ(list.GetItemState(row, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
    EXPECT_TRUE(list.GetCheck(row));
    // Row 5 does not exist: writing reports failure, and reading gives an empty text and zero
    // data.
    EXPECT_FALSE(list.SetItemText(5, 0, "x"));
    EXPECT_EQ(list.GetItemText(5, 0), "");
    EXPECT_EQ(list.GetItemData(5), 0u);
}

TEST(CListCtrl, SingleSelectionAndFocusMoveBetweenRows)
{
    CListCtrl list;
    MakeTable(list);
    list.SetSingleSelection(true);
    list.InsertItem(0, "a");
    list.InsertItem(1, "b");
    list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // Selecting row 1 must clear both states of row 0, though nothing here does so explicitly.
    list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(list.GetItemState(0, LVIS_SELECTED | LVIS_FOCUSED), 0u);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
}

// The search starts after the given row, so -1 includes row 0. Flags combine with "and": row 0 is
// selected but not focused, so asking for both finds row 2. No flags at all match the next row.
TEST(CListCtrl, NextItemHasEveryStateAsked)
{
    CListCtrl list;
    MakeTable(list);
    for (int row = 0; row < 3; ++row)
        list.InsertItem(row, "r");
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 2);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);
    EXPECT_EQ(list.GetNextItem(0, LVNI_SELECTED | LVNI_FOCUSED), 2);
    EXPECT_EQ(list.GetNextItem(2, LVNI_FOCUSED), -1);
    EXPECT_EQ(list.GetNextItem(-1, 0), 0);
}

TEST(CProgressCtrl, StepsAndStartsOverPastTheEnd)
{
    CProgressCtrl bar;
    bar.SetRange32(0, 3);
    bar.SetStep(1);
    // StepIt returns the position before the step, so the first call gives 0.
    EXPECT_EQ(bar.StepIt(), 0);
    bar.StepIt();
    bar.StepIt();
    EXPECT_EQ(bar.GetPos(), 3);
    // 3 + 1 passes the end of the range, and the bar starts over at 1 instead of stopping at 3.
    bar.StepIt();
    EXPECT_EQ(bar.GetPos(), 1);
    // The end lies below the start, so there is no room to step and the position ends at 0.
    bar.SetRange32(0, -1);
    bar.StepIt();
    EXPECT_EQ(bar.GetPos(), 0);
}

TEST(CListCtrl, DeletingAColumnTakesItsCellsAndKeepsTheIndexRight)
{
    CListCtrl list;
    MakeTable(list);
    list.SetItemText(list.InsertItem(0, "a.mp3"), 1, "s1");
    list.SetItemText(0, 2, "None");
    // Searching before the deletion matters: whatever the list remembers about column 2 must be
    // right for column 1 afterwards.
    EXPECT_EQ(list.FindItemWithText(2, "None"), 0);
    // Columns 0 to 2 exist, so 3 is refused and nothing changes.
    EXPECT_FALSE(list.DeleteColumn(3));
    EXPECT_TRUE(list.DeleteColumn(1));
    ASSERT_EQ(list.GetColumnCount(), 2);
    EXPECT_EQ(list.GetColumn(1).heading, "Duplicates count");
    EXPECT_EQ(list.GetItemText(0, 1), "None") << "the cells moved with their column";
    EXPECT_EQ(list.FindItemWithText(1, "None"), 0);
    EXPECT_EQ(list.FindItemWithText(1, "s1"), -1);
    EXPECT_FALSE(list.SetItemText(0, 2, "x")) << "no cell where no column is";
}
