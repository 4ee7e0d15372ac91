/*
 * Runs a real search over a small folder of files and then drives the dialog's result commands by
 * sending button presses and control changes, checking the lists, the message boxes and the disk.
 * A fixture builds the files, searches and clears the search's message, so that a test starts from
 * four unchecked rows: three groups and a failure. Clicking a row fills the duplicates view,
 * checks choose what the delete command removes, and the selection marks of the two lists choose
 * what the promotion swaps. Since those three states are independent, tests set them apart from
 * one another to show which one a command reads.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "test_support/EventQueue.h"
#include "test_support/FixtureTree.h"
#include "test_support/MessageBoxes.h"
#include "test_support/SignatureLibrary.h"
#include "test_support/Summaries.h"
#include "ui/DupSearchDlg.h"

namespace {

using Texts = std::vector<std::string>;
using Paths = std::set<std::string>;
using test_support::DeletedSummary;

// Three groups, a lone file and a file the library cannot sign. The largest
// file of a group is its original.
struct FixtureFile {
    // Relative to the searched folder, which is also how the lists show it, so one string serves
    // for both disk and row lookups.
    const char* path;
    const char* signature; // nullptr: the signature call fails
    unsigned size;
};
// Sizes are distinct within a group so that its original is certain: a1 and b1 lead theirs. The
// first size is large enough to show megabytes and digit grouping in the size test.
constexpr FixtureFile kFiles[] = {
    {"a1.mp3", "A", 7'412'345},
    {"a2.mp3", "A", 2000},
    {"sub/a3.mp3", "A", 1000},
    {"b1.mp3", "B", 2000},
    {"b2.mp3", "B", 1000},
    {"c1.mp3", "C", 1000},
    {"f.mp3", nullptr, 1000},
};
const Paths kGroupA = {"a2.mp3", "sub/a3.mp3"};
const Paths kGroupB = {"b2.mp3"};

// How a test makes one deletion fail. Tests run as root, where a read-only
// folder does not stop an unlink.
enum class Sabotage { Directory, Vanished };

// A search over the fixture tree, then the commands, through the controls.
class CommandsTest : public ::testing::Test {
public:
    // The files come first, then the dialog, the folder and the search, which has finished by the
    // time its button press returns. The assertions stop a test whose starting table is wrong.
    void SetUp() override
    {
        for (const FixtureFile& file : kFiles)
            tree.File(file.path,
                file.signature ? test_support::SignatureContent(file.signature) : test_support::FailingContent(),
                file.size);
        ASSERT_TRUE(dialog.Create());
        dialog.SetDlgItemText(IDC_DIRECTORY, tree.Root().c_str());
        Press(IDC_START);
        // A group of one still gets a row, and so does the file that could not be signed: A, B, C
        // and f make four.
        ASSERT_EQ(Originals().GetItemCount(), 4) << "three groups and a failure row";
        for (const char* original : {"a1.mp3", "b1.mp3", "c1.mp3", "f.mp3"})
            ASSERT_NE(Row(original), -1) << original;
        boxes.Clear();
    }

    void Press(int id) { test_support::PressButton(dialog, id); }
    CListCtrl& Originals() const { return *static_cast<CListCtrl*>(dialog.GetDlgItem(IDC_ORIGINALS)); }
    CListCtrl& Duplicates() const { return *static_cast<CListCtrl*>(dialog.GetDlgItem(IDC_DUPLICATES)); }
    // Gives -1 when no row shows the path. Promotion changes a row's text, so a row that must be
    // followed through one is kept by index instead.
    int Row(const std::string& original) const { return Originals().FindItemWithText(0, original.c_str()); }

    // A click on the row: it takes the focus, the selection and the mark.
    void Focus(int row)
    {
        // The state is cleared first so that setting it is a real change, with its notification,
        // even when the row already had the focus. ListOf relies on this to refill the view for
        // the row it is already on.
        Originals().UserSetState(row, 0, LVIS_FOCUSED | LVIS_SELECTED);
        Originals().UserSetState(row, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
        Originals().UserSetSelectionMark(row);
    }
    void Focus(const std::string& original) { Focus(Row(original)); }
    void ClickCheckBox(int row, bool checked)
    {
        // In a list with check boxes, state image 2 is the checked box and 1 the unchecked one.
        // The mask limits the change to the image, so focus and selection stay as they are.
        Originals().UserSetState(row, INDEXTOSTATEIMAGEMASK(checked ? 2 : 1), LVIS_STATEIMAGEMASK);
    }

    // Keeps the order of the view, for tests in which a position matters; ShownSet is for those
    // that accept any order.
    Texts Shown() const
    {
        Texts texts;
        for (int i = 0; i < Duplicates().GetItemCount(); ++i)
            texts.push_back(Duplicates().GetItemText(i, 0).str());
        return texts;
    }
    Paths ShownSet() const
    {
        const Texts texts = Shown();
        return {texts.begin(), texts.end()};
    }
    // The group's duplicate list as the view shows it when the row is clicked.
    Paths ListOf(const std::string& original)
    {
        // Moves the focus, the selection and the mark to the row, so the state a command left
        // behind must be checked before this is called.
        Focus(original);
        return ShownSet();
    }
    std::vector<std::string> Column(int subItem) const
    {
        std::vector<std::string> cells;
        for (int row = 0; row < Originals().GetItemCount(); ++row)
            cells.push_back(Originals().GetItemText(row, subItem).str());
        return cells;
    }
    std::vector<bool> Checks() const
    {
        std::vector<bool> checks;
        for (int row = 0; row < Originals().GetItemCount(); ++row)
            checks.push_back(Originals().GetCheck(row) != FALSE);
        return checks;
    }
    // Makes a listed path undeletable after the search. Vanished leaves nothing there; Directory
    // puts a folder of the same name in its place, with a file inside so that it is not empty.
    void Break(const std::string& path, Sabotage how)
    {
        tree.Remove(path);
        if (how == Sabotage::Directory)
            tree.File(path + "/inside.mp3", "not empty");
    }
    // The link itself is looked at, not its target, so a dangling link counts as present, and so
    // does a folder. An error other than a missing path counts as present too.
    bool OnDisk(const std::string& path) const
    {
        std::error_code error;
        return std::filesystem::symlink_status(tree.Path(path), error).type() != std::filesystem::file_type::not_found;
    }

    // Members are destroyed in reverse order, so the dialog goes first, while the folder and the
    // message recorder still exist.
    test_support::FixtureTree tree;
    test_support::MessageBoxRecorder boxes;
    CDupSearchDlg dialog;
};

} // namespace

namespace {

// One press of the delete command: what is checked and broken before it, and the message, checks
// and files expected after it. Rows are named by their original's path, not by index.
struct DeleteCase {
    const char* name;
    Paths checked;
    // Keyed by the duplicate's path; the damage is done between the search and the deletion.
    std::map<std::string, Sabotage> broken;
    int deleted;
    Texts notDeleted; // "path: reason"
    Paths stillChecked;
    Paths gone; // besides files removed before the deletion
};

// In ADuplicateReplacedByAFolder groups A and B are checked, with three duplicates between them.
// Two are deleted and the folder is reported, so row a1 stays checked while b1 is unchecked. A
// duplicate that is already missing is also reported as a failure and not counted as deleted.
const DeleteCase kDeleteCases[] = {
    {"NothingChecked", {}, {}, 0, {}, {}, {}},
    {"OneGroup", {"a1.mp3"}, {}, 2, {}, {}, {"a2.mp3", "sub/a3.mp3"}},
    // The lone file and the failure row have no list: they stay checked.
    {"EveryRow", {"a1.mp3", "b1.mp3", "c1.mp3", "f.mp3"}, {}, 3, {}, {"c1.mp3", "f.mp3"},
        {"a2.mp3", "sub/a3.mp3", "b2.mp3"}},
    {"ADuplicateReplacedByAFolder", {"a1.mp3", "b1.mp3"}, {{"sub/a3.mp3", Sabotage::Directory}}, 2,
        {"sub/a3.mp3: changed since the search"}, {"a1.mp3"}, {"a2.mp3", "b2.mp3"}},
    {"ADuplicateRemovedBefore", {"a1.mp3"}, {{"a2.mp3", Sabotage::Vanished}}, 1, {"a2.mp3: No such file or directory"},
        {"a1.mp3"}, {"sub/a3.mp3"}},
    {"EveryDuplicateOfAGroupFails", {"b1.mp3"}, {{"b2.mp3", Sabotage::Directory}}, 0,
        {"b2.mp3: changed since the search"}, {"b1.mp3"}, {}},
};

void PrintTo(const DeleteCase& c, std::ostream* out)
{
    *out << c.name;
}

class DeleteTest : public CommandsTest, public ::testing::WithParamInterface<DeleteCase> {
protected:
    // What a group lists after the deletion: all of it when unchecked, else
    // the files that could not go.
    Paths Left(const DeleteCase& c, const std::string& original, const Paths& group) const
    {
        // A broken file in an unchecked group is never tried, so it stays listed with the rest.
        if (!c.checked.contains(original))
            return group;
        Paths left;
        for (const std::string& path : group)
            if (c.broken.contains(path))
                left.insert(path);
        return left;
    }
    // The count column shows the word "None" and not "0" for an empty list.
    static std::string CountText(const Paths& list) { return list.empty() ? "None" : std::to_string(list.size()); }
};

} // namespace

TEST_P(DeleteTest, RemovesTheDuplicatesOfCheckedRowsAndKeepsThoseThatStay)
{
    const DeleteCase& c = GetParam();
    // Done after SetUp's search, so the dialog still lists these files as it found them.
    for (const auto& [path, how] : c.broken)
        Break(path, how);
    for (const std::string& original : c.checked)
        Originals().SetCheck(Row(original));
    // Row B is focused whether or not it is checked, so the view has to follow the deletion
    // without another click.
    Focus("b1.mp3");
    ASSERT_EQ(ShownSet(), kGroupB);

    Press(IDC_DELETE);

    // One summary appears in every case, even when nothing is checked.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, DeletedSummary(c.deleted, c.notDeleted));
    EXPECT_EQ(boxes.Shown()[0].caption, AfxGetAppName());
    EXPECT_EQ(boxes.Shown()[0].type, MB_OK);
    const Paths leftA = Left(c, "a1.mp3", kGroupA);
    const Paths leftB = Left(c, "b1.mp3", kGroupB);
    // Compared before ListOf is used below, since that would refill the view by a click and hide a
    // stale one.
    EXPECT_EQ(ShownSet(), leftB) << "the view shows the focused group as it now is";
    // Column 2 holds the number of duplicates. The lone file has an empty list and shows "None";
    // the failure row has no count at all and shows an empty cell.
    const auto count = [this](const char* original) { return Originals().GetItemText(Row(original), 2).str(); };
    EXPECT_EQ(count("a1.mp3"), CountText(leftA));
    EXPECT_EQ(count("b1.mp3"), CountText(leftB));
    EXPECT_EQ(count("c1.mp3"), "None");
    EXPECT_EQ(count("f.mp3"), "");
    for (const FixtureFile& file : kFiles) {
        const auto broken = c.broken.find(file.path);
        // A vanished file is absent because of the test, not the command, so it isn't in the
        // case's gone list. A path replaced by a folder counts as present, which also shows that
        // the folder was left alone.
        const bool removedBefore = broken != c.broken.end() && broken->second == Sabotage::Vanished;
        EXPECT_EQ(OnDisk(file.path), !c.gone.contains(file.path) && !removedBefore) << file.path;
    }
    for (const char* original : {"a1.mp3", "b1.mp3", "c1.mp3", "f.mp3"})
        EXPECT_EQ(Originals().GetCheck(Row(original)) != FALSE, c.stillChecked.contains(original)) << original;
    // The counts above are only text; clicking the rows shows that the lists behind them agree.
    EXPECT_EQ(ListOf("a1.mp3"), leftA);
    EXPECT_EQ(ListOf("b1.mp3"), leftB);
    EXPECT_EQ(Originals().GetItemCount(), 4) << "rows stay";
}

INSTANTIATE_TEST_SUITE_P(Cases, DeleteTest, ::testing::ValuesIn(kDeleteCases),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

TEST_F(CommandsTest, ASecondDeleteTriesTheFilesLeftAgain)
{
    // The duplicate's folder is moved aside and another put in its place,
    // holding a file of the same name: nothing in it is the file signed.
    std::filesystem::rename(tree.Path("sub"), tree.Path("moved"));
    // Even the same signature content is not enough: the file has to be the one the search found.
    tree.File("sub/a3.mp3", test_support::SignatureContent("A"));
    const int row = Row("a1.mp3");
    Originals().SetCheck(row);
    Press(IDC_DELETE);
    // Reported the same on both failed attempts, so a retry does not change the reason.
    const Texts changed {"sub/a3.mp3: changed since the search"};
    // a2 is deleted and a3 refused, hence the count of one.
    ASSERT_EQ(boxes.Texts(), Texts {DeletedSummary(1, changed)});
    // The row remains checked after a failure, so the following presses retry it without checking
    // it again.
    ASSERT_TRUE(Originals().GetCheck(row));
    EXPECT_TRUE(OnDisk("sub/a3.mp3"));

    boxes.Clear();
    // a2 is no longer in the list, so this attempt counts no deletion and does not report a2 as
    // missing.
    Press(IDC_DELETE); // still in the way
    EXPECT_EQ(boxes.Texts(), Texts {DeletedSummary(0, changed)});
    EXPECT_TRUE(Originals().GetCheck(row));
    EXPECT_EQ(ListOf("a1.mp3"), Paths {"sub/a3.mp3"});
    EXPECT_EQ(Originals().GetItemText(row, 2), "1");

    // The folder the search walked is back: its file is the one signed.
    tree.Remove("sub");
    // The new folder must be out of the way first, as the rename needs the name free. Moving the
    // old one back restores the same file, not a copy of it.
    std::filesystem::rename(tree.Path("moved"), tree.Path("sub"));
    boxes.Clear();
    Press(IDC_DELETE);
    // This time nothing fails, so the row is unchecked and its list is empty.
    EXPECT_EQ(boxes.Texts(), Texts {DeletedSummary(1)});
    EXPECT_FALSE(Originals().GetCheck(row));
    EXPECT_FALSE(OnDisk("sub/a3.mp3"));
    EXPECT_TRUE(OnDisk("a1.mp3"));
    EXPECT_EQ(ListOf("a1.mp3"), Paths {});
    EXPECT_EQ(Originals().GetItemText(row, 2), "None");

    boxes.Clear();
    Originals().SetCheck(row);
    Press(IDC_DELETE); // an emptied list deletes nothing and unchecks its row
    EXPECT_EQ(boxes.Texts(), Texts {DeletedSummary(0)});
    EXPECT_FALSE(Originals().GetCheck(row));
    EXPECT_TRUE(OnDisk("a1.mp3"));
}

TEST_F(CommandsTest, DeletionHangsFromTheSearchedFolderNotTheOneBrowsedSince)
{
    // Holds files at the same relative paths, so a deletion based on the folder now in the edit
    // box would find something to remove here.
    test_support::FixtureTree other;
    for (const FixtureFile& file : kFiles)
        other.File(file.path, "another copy");
    // Answers the folder dialog without showing it. The function refers to a local of this test,
    // so it is taken out again right after its one use.
    platform::SetFolderChooserForTesting([&other](const platform::FolderChooserRequest&) { return other.Root(); });
    Press(IDC_BROWSE);
    platform::SetFolderChooserForTesting(nullptr);
    // Confirms that the browse took effect; otherwise the rest would pass without testing
    // anything.
    ASSERT_EQ(dialog.GetDlgItem(IDC_DIRECTORY)->GetWindowText(), other.Root().c_str());

    Originals().SetCheck(Row("a1.mp3"));
    Press(IDC_DELETE);
    EXPECT_EQ(boxes.Texts(), Texts {DeletedSummary(2)});
    EXPECT_FALSE(OnDisk("a2.mp3"));
    EXPECT_FALSE(OnDisk("sub/a3.mp3"));
    for (const FixtureFile& file : kFiles)
        EXPECT_TRUE(std::filesystem::exists(other.Path(file.path))) << file.path;
}

TEST_F(CommandsTest, ADuplicateReplacedByALinkStaysAndSoDoesItsTarget)
{
    // The link to the original replaces the duplicate after the search.
    tree.Remove("b2.mp3");
    // Following the link would find a file with the group's own signature, and deleting through it
    // would cost the original.
    tree.Link("b2.mp3", "b1.mp3");
    Originals().SetCheck(Row("b1.mp3"));
    Press(IDC_DELETE);
    EXPECT_EQ(boxes.Texts(), Texts {DeletedSummary(0, {"b2.mp3: changed since the search"})});
    // Looks at the link itself, so it shows that the link was not removed or replaced by a file.
    EXPECT_TRUE(std::filesystem::is_symlink(tree.Path("b2.mp3")));
    EXPECT_TRUE(OnDisk("b1.mp3"));
}

// The view follows notifications whose new state carries the focus. Losing the focus or checking
// an unfocused row leaves the shown group standing, while a focused row with no duplicates empties
// the view.
TEST_F(CommandsTest, OnlyAChangeThatBringsTheFocusShowsAGroup)
{
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas capture nothing and get the fixture as an
        // argument. What they call has to be public in the fixture.
        void (*act)(CommandsTest&);
        Paths shown;
    };
    const Case cases[] = {
        {"a click on a group", [](CommandsTest& t) { t.Focus("a1.mp3"); }, kGroupA},
        {"a click on the lone file",
            [](CommandsTest& t) {
                t.Focus("a1.mp3");
                t.Focus("c1.mp3");
            },
            {}},
        {"a click on the failure row",
            [](CommandsTest& t) {
                t.Focus("a1.mp3");
                t.Focus("f.mp3");
            },
            {}},
        {"a check box click on another row",
            [](CommandsTest& t) {
                t.Focus("a1.mp3");
                t.ClickCheckBox(t.Row("b1.mp3"), true);
            },
            kGroupA},
        {"the focused row losing its selection and focus",
            [](CommandsTest& t) {
                t.Focus("a1.mp3");
                t.Originals().UserSetState(t.Row("a1.mp3"), 0, LVIS_FOCUSED | LVIS_SELECTED);
            },
            kGroupA},
        {"a check box click on the focused row",
            [](CommandsTest& t) {
                t.Focus("a1.mp3");
                // The view is emptied behind the dialog's back, so group A can reappear only if
                // the check box change itself refills it. The row still has the focus, and the new
                // state therefore carries it.
                t.Duplicates().DeleteAllItems();
                t.ClickCheckBox(t.Row("a1.mp3"), true);
            },
            kGroupA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both resets keep a case from passing on what the one before it left. Index -1 applies
        // the state to every row.
        Duplicates().DeleteAllItems();
        Originals().SetItemState(-1, 0, LVIS_FOCUSED | LVIS_SELECTED);
        c.act(*this);
        EXPECT_EQ(ShownSet(), c.shown);
    }
}

// Sends hand-made notifications to see which part of them the view is filled from. The focus bit
// decides whether it is filled, and the item data decides with what.
TEST_F(CommandsTest, TheViewIsFilledFromTheNotificationsItemDataInOrder)
{
    // These names were never searched, so seeing them in the view proves that they came through
    // the pointer. The order is not alphabetical, so a sorted view would fail.
    CStringArray list;
    for (const char* entry : {"z.mp3", "y/x.mp3", "a.mp3"})
        list.Add(entry);
    struct Case {
        UINT newState;
        Texts shown;
    };
    const Case cases[] = {
        {LVIS_SELECTED, {}},
        {INDEXTOSTATEIMAGEMASK(2), {}},
        {LVIS_FOCUSED, {"z.mp3", "y/x.mp3", "a.mp3"}},
        {LVIS_FOCUSED | LVIS_SELECTED | INDEXTOSTATEIMAGEMASK(2), {"z.mp3", "y/x.mp3", "a.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newState);
        // Starting empty, the view shows names only if this very notification filled it.
        Duplicates().DeleteAllItems();
        NMLISTVIEW change;
        change.hdr = {&Originals(), static_cast<UINT>(IDC_ORIGINALS), LVN_ITEMCHANGED};
        change.iItem = Row("c1.mp3"); // a row with no list of its own
        change.uNewState = c.newState;
        change.uChanged = LVIF_STATE;
        change.lParam = reinterpret_cast<LPARAM>(&list);
        // The message is handled before the call returns, so pointers to locals are valid in it.
        EXPECT_EQ(dialog.SendMessage(WM_NOTIFY, IDC_ORIGINALS, reinterpret_cast<LPARAM>(&change)), 0);
        EXPECT_EQ(Shown(), c.shown);
    }
}

TEST_F(CommandsTest, CheckCommandsActOnEveryRow)
{
    struct Case {
        const char* name;
        std::vector<int> commands;
        std::vector<bool> after;
    };
    // Rows checked before each case: the first and the third.
    const Case cases[] = {
        {"select all", {IDC_SELECT_ALL}, {true, true, true, true}},
        {"deselect all", {IDC_DESELECT_ALL}, {false, false, false, false}},
        {"invert", {IDC_INVERT}, {false, true, false, true}},
        {"invert twice", {IDC_INVERT, IDC_INVERT}, {true, false, true, false}},
        {"select all, then invert", {IDC_SELECT_ALL, IDC_INVERT}, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets all four rows, unchecked ones included, so no case inherits checks from the one
        // before. Rows 0 and 2 are checked, which lets invert give a different result on
        // neighbouring rows.
        for (int row = 0; row < 4; ++row)
            Originals().SetCheck(row, row % 2 == 0);
        for (int id : c.commands)
            Press(id);
        EXPECT_EQ(Checks(), c.after);
    }
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(CommandsTest, ClearEmptiesTheTableAndTheView)
{
    Focus("a1.mp3");
    // With everything checked before the table is cleared, a deletion afterwards would remove
    // files if any old row or list were still in use.
    Press(IDC_SELECT_ALL);
    Press(IDC_CLEAR);
    EXPECT_EQ(Originals().GetItemCount(), 0);
    EXPECT_EQ(Duplicates().GetItemCount(), 0);
    EXPECT_FALSE(dialog.GetDlgItem(IDC_PROGRESS)->IsWindowVisible());
    // The cleared table still gets its summary, with a count of zero.
    Press(IDC_DELETE);
    EXPECT_EQ(boxes.Texts(), Texts {DeletedSummary(0)});
    for (const FixtureFile& file : kFiles)
        EXPECT_TRUE(OnDisk(file.path)) << file.path;
    Press(IDC_CLEAR); // an empty table clears as well
    EXPECT_EQ(Originals().GetItemCount(), 0);
}

TEST_F(CommandsTest, AssumeOriginalNeedsARowAndADuplicate)
{
    struct Case {
        const char* name;
        int rowMark; // -2: one past the last row
        int duplicateMark; // -2: one past the last shown duplicate
        const char* message;
    };
    // The row is examined before the duplicate, so when both are missing the message asks for the
    // original. A mark past the end is treated like no mark.
    const Case cases[] = {
        {"no row and no duplicate", -1, -1, "Please select original file first"},
        {"no row", -1, 0, "Please select original file first"},
        {"a row past the end", -2, 0, "Please select original file first"},
        {"no duplicate", 0, -1, "Please select duplicate file first"},
        {"a duplicate past the end", 0, -2, "Please select duplicate file first"},
    };
    // The view must list group A, so that a duplicate mark of 0 is valid and the one past the end
    // is 2.
    Focus("a1.mp3");
    const auto pathsBefore = Column(0);
    const Texts shownBefore = Shown();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        // The placeholder -2 is turned into the row count here, one more than the last valid
        // index.
        Originals().UserSetSelectionMark(c.rowMark == -2 ? Originals().GetItemCount() : c.rowMark);
        Duplicates().UserSetSelectionMark(c.duplicateMark == -2 ? Duplicates().GetItemCount() : c.duplicateMark);
        Press(IDC_ASSUME_ORIGINAL);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, c.message);
        EXPECT_EQ(boxes.Shown()[0].caption, AfxGetAppName());
        EXPECT_EQ(boxes.Shown()[0].type, MB_OK);
        // A refused command must change nothing in either list.
        EXPECT_EQ(Column(0), pathsBefore);
        EXPECT_EQ(Shown(), shownBefore);
    }
}

// Each path has its size beside it, short in the cell and exact in the
// tooltip; a promotion swaps the sizes with the paths, and a failure row
// shows none.
TEST_F(CommandsTest, SizesStandBesideTheirPathsAndFollowASwap)
{
    using Sizes = std::map<std::string, std::pair<std::string, std::string>>; // path: cell, tooltip
    // Maps path to size, so rows may come in any order. The size column is passed in because it is
    // 3 in the originals list and 1 in the duplicates list.
    const auto shown = [](const CListCtrl& list, int sizeColumn) {
        Sizes sizes;
        for (int row = 0; row < list.GetItemCount(); ++row)
            sizes[list.GetItemText(row, 0).str()]
                = {list.GetItemText(row, sizeColumn).str(), list.InfoTip(row, sizeColumn).str()};
        return sizes;
    };
    const auto originals = [&] { return shown(Originals(), 3); };
    const auto duplicates = [&] { return shown(Duplicates(), 1); };
    // The units are decimal: 7,412,345 divided by 1,000,000 and rounded to one digit gives 7.4 MB,
    // and 2000 gives 2.0 kB.
    const std::pair<std::string, std::string> a1 {"7.4 MB", "7,412,345 bytes"}, a2 {"2.0 kB", "2,000 bytes"},
        a3 {"1.0 kB", "1,000 bytes"};

    EXPECT_EQ(originals(),
        (Sizes {{"a1.mp3", a1}, {"b1.mp3", {"2.0 kB", "2,000 bytes"}}, {"c1.mp3", {"1.0 kB", "1,000 bytes"}},
            {"f.mp3", {"", ""}}}));
    // The sizes are the search's: showing a group reads nothing from the disk.
    tree.File("a2.mp3", test_support::SignatureContent("A"), 9'000'000);
    Focus("a1.mp3");
    EXPECT_EQ(duplicates(), (Sizes {{"a2.mp3", a2}, {"sub/a3.mp3", a3}}));
    EXPECT_EQ(Originals().GetItemText(Row("f.mp3"), 2), "") << "the failure row's count stays empty too";

    // The mark is found by text because the order of the duplicates is not fixed here.
    Duplicates().UserSetSelectionMark(Duplicates().FindItemWithText(0, "sub/a3.mp3"));
    Press(IDC_ASSUME_ORIGINAL);
    // Stops the test if the promotion failed, since at() below throws for a path that is not in
    // the map.
    ASSERT_NE(Row("sub/a3.mp3"), -1);
    EXPECT_EQ(originals().at("sub/a3.mp3"), a3);
    EXPECT_EQ(duplicates(), (Sizes {{"a2.mp3", a2}, {"a1.mp3", a1}}));
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(CommandsTest, AssumeOriginalTwiceRestoresTheGroup)
{
    // Held as an index, since the row keeps its place while its path changes.
    const int row = Row("a1.mp3");
    // Checked so that the test can see the check survive both swaps.
    Originals().SetCheck(row);
    Focus(row);
    const Texts listed = Shown();
    ASSERT_EQ(listed.size(), 2u);
    const auto signatures = Column(1);
    const auto counts = Column(2);

    Duplicates().UserSetSelectionMark(1);
    Press(IDC_ASSUME_ORIGINAL);
    // The swap goes by position: with mark 1 the second duplicate moves into the row and the
    // original into place 1.
    EXPECT_EQ(Originals().GetItemText(row, 0), listed[1].c_str());
    EXPECT_EQ(Shown(), (Texts {listed[0], "a1.mp3"})) << "the former original takes the duplicate's place";
    EXPECT_EQ(Column(1), signatures);
    EXPECT_EQ(Column(2), counts);
    EXPECT_TRUE(Originals().GetCheck(row));

    // The former original now stands at index 1, so the same mark undoes the first swap and
    // restores the list in its first order.
    Duplicates().UserSetSelectionMark(1);
    Press(IDC_ASSUME_ORIGINAL);
    EXPECT_EQ(Originals().GetItemText(row, 0), "a1.mp3");
    EXPECT_EQ(Shown(), listed);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(CommandsTest, APromotedDuplicateIsKeptAndTheFormerOriginalDeleted)
{
    Focus("a1.mp3");
    const Texts listed = Shown();
    // The view may list the two duplicates in either order, so the position of the wanted one is
    // looked up.
    const int promoted = listed[0] == "sub/a3.mp3" ? 0 : 1;
    Duplicates().UserSetSelectionMark(promoted);
    Press(IDC_ASSUME_ORIGINAL);
    ASSERT_NE(Row("sub/a3.mp3"), -1);
    // The row is found under its new name and checked after the swap, so the deletion works on the
    // swapped list: a1 and a2 go, a3 stays.
    Originals().SetCheck(Row("sub/a3.mp3"));
    Press(IDC_DELETE);
    EXPECT_EQ(boxes.Texts(), Texts {DeletedSummary(2)});
    EXPECT_TRUE(OnDisk("sub/a3.mp3"));
    EXPECT_FALSE(OnDisk("a1.mp3"));
    EXPECT_FALSE(OnDisk("a2.mp3"));
}

TEST_F(CommandsTest, AssumeOriginalActsOnTheSelectionMarksRow)
{
    // The view shows group A (two duplicates) while the mark is on group B
    // (one duplicate).
    Focus("a1.mp3");
    const Texts shownA = Shown();
    const int rowB = Row("b1.mp3");
    Originals().UserSetSelectionMark(rowB);

    // Index 1 exists in the view, which shows A, but not in B's list of one. The mark passes the
    // check against the view and then fails in the group itself, which ends the command with an
    // error box.
    Duplicates().UserSetSelectionMark(1);
    Press(IDC_ASSUME_ORIGINAL);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "An invalid argument was encountered.");
    // Tests the icon bits alone, because the type may carry button flags as well.
    EXPECT_TRUE(boxes.Shown()[0].type & MB_ICONERROR);
    EXPECT_EQ(Originals().GetItemText(rowB, 0), "b1.mp3");
    EXPECT_EQ(Shown(), shownA) << "the command ended before refilling the view";

    boxes.Clear();
    // Index 0 is valid for both groups. It swaps b2, B's own first duplicate, although the view
    // still shows a file of A at that position.
    Duplicates().UserSetSelectionMark(0);
    Press(IDC_ASSUME_ORIGINAL);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(Originals().GetItemText(rowB, 0), "b2.mp3");
    EXPECT_EQ(Shown(), Texts {"b1.mp3"}) << "the view now shows the mark's row";
    // Found under its first name, so group A was not swapped even though it had the focus and
    // filled the view.
    EXPECT_NE(Row("a1.mp3"), -1) << "the focused group is untouched";

    // A row without a list swaps nothing and leaves the view empty.
    const auto pathsBefore = Column(0);
    Focus("a1.mp3");
    Originals().UserSetSelectionMark(Row("c1.mp3"));
    Duplicates().UserSetSelectionMark(0);
    // The marks are valid for the two lists, so no message asks for a row or a duplicate. The view
    // is then refilled from c1, which has nothing to show.
    Press(IDC_ASSUME_ORIGINAL);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(Column(0), pathsBefore);
    EXPECT_TRUE(Shown().empty());
}
