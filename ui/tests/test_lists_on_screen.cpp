// The two result lists under the user's clicks and keys: after each
// sequence the highlighted row, the focused row and the selection mark are
// one row, and the duplicates list shows that row's group.
#include <filesystem>
#include <optional>
#include <set>

#include "WindowFixture.h"
#include "test_support/FixtureTree.h"
#include "test_support/MessageBoxes.h"
#include "test_support/SignatureLibrary.h"

namespace {

using Rows = std::set<int>;
using Names = std::set<std::string>;

// Enough groups to need paging in "Original files", enough duplicates per
// group to page in "Duplicate files". The first file of a group is its
// largest, so its original.
constexpr int kGroups = 40;
// Copy 0 is the original, so a group lists eight duplicates, copies 1 to 8. The value has to stay
// below 11, because GroupOf cuts a single copy digit off the name.
constexpr int kCopies = 9;

// FileName(7, 2) gives "g007_2.mp3". The group number is padded to three digits, so names sort in
// the order of their groups.
std::string FileName(int group, int copy)
{
    // The number may have at most three digits. The padding below is an unsigned subtraction, so
    // group 1000 would wrap round to a huge length instead of giving no padding.
    const std::string number = std::to_string(group);
    return "g" + std::string(3 - number.size(), '0') + number + "_" + std::to_string(copy) + ".mp3";
}

// A row index counted from the first row or from the last, plus pages of the
// list's height, resolved once the list is on the screen.
struct At {
    // Added to whichever end is counted from, so with fromEnd a row above the last needs a
    // negative offset: Last(-1) is the last row but one.
    int offset = 0;
    // Kept as a count of pages, not rows, because the page height is known only once the list has
    // been laid out.
    int pages = 0;
    bool fromEnd = false;
};
constexpr At Row(int offset)
{
    return {offset, 0, false};
}
constexpr At Pages(int pages, int offset = 0)
{
    return {offset, pages, false};
}
constexpr At Last(int offset = 0)
{
    return {offset, 0, true};
}
// The one value that Resolve turns into -1, which is also what the control reports when no row has
// the focus or the mark.
constexpr At kNoRow = Row(-1);

enum class On { Originals, Duplicates };
enum class Act { Click, ClickFirstColumn, ShiftClick, ControlClick, CheckBox, Key, Focus };

// One user action. The defaults let each helper below fill in just what its action reads; Do still
// resolves the row of a key or focus step, which is harmless because row 0 resolves without
// touching anything.
struct Step {
    Act act;
    On list = On::Originals;
    At row = {};
    screen::Key key = screen::Key::Space;
};
Step Click(On list, At row)
{
    return {Act::Click, list, row};
}
Step ClickText(On list, At row)
{
    return {Act::ClickFirstColumn, list, row};
}
Step ShiftClick(On list, At row)
{
    return {Act::ShiftClick, list, row};
}
Step ControlClick(On list, At row)
{
    return {Act::ControlClick, list, row};
}
Step CheckBox(At row)
{
    return {Act::CheckBox, On::Originals, row};
}
// A key names no list: it is sent to the dialog and acts where an earlier click or FocusBy left
// the focus. A case therefore has to place the focus before its first key.
Step Press(screen::Key key)
{
    return {Act::Key, On::Originals, {}, key};
}
Step FocusBy(On list)
{
    return {Act::Focus, list};
}

// The state of one list after the last step. The three parts are separate because a range
// selection parts them: a click on row 0 and a Shift click on row 2 highlight rows 0 to 2, with
// the focus on 2 and the mark still on 0.
struct Expected {
    std::vector<At> highlighted;
    At focus;
    At mark;
};

struct ListCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits.
    const char* name;
    std::vector<Step> steps;
    On list; // the list the expectation is about
    Expected state;
    std::vector<At> checked; // rows of "Original files"
    std::optional<At> shownGroup; // the row of "Original files" whose group is shown; none: empty
};

// The usual outcome of a plain click or a key: one row is highlighted, focused and marked.
Expected One(At row)
{
    return {{row}, row, row};
}

using enum screen::Key;
const On O = On::Originals;
const On D = On::Duplicates;

// The mark is the anchor of a Shift click. In DuplicateShiftClickTwiceKeepsTheAnchor the click
// sets it to row 2, the Shift click on 4 selects 2 to 4, and the one on 1 selects 1 to 2, again
// from row 2. A Control click moves the mark, and a check box click moves neither focus nor mark.
const ListCase kCases[] = {
    {"ClickShowsTheGroup", {Click(O, Row(0))}, O, One(Row(0)), {}, Row(0)},
    {"DownMovesOneRow", {Click(O, Row(0)), Press(Down)}, O, One(Row(1)), {}, Row(1)},
    {"EachDownIsOneRow", {Click(O, Row(0)), Press(Down), Press(Down), Press(Down)}, O, One(Row(3)), {}, Row(3)},
    {"UpMovesBack", {Click(O, Row(2)), Press(Up)}, O, One(Row(1)), {}, Row(1)},
    {"UpStopsAtTheTop", {Click(O, Row(0)), Press(Up)}, O, One(Row(0)), {}, Row(0)},
    {"DownStopsAtTheBottom", {Click(O, Last()), Press(Down)}, O, One(Last()), {}, Last()},
    {"SpaceChecksTheRowMovedTo", {Click(O, Row(0)), Press(Down), Press(Space)}, O, One(Row(1)), {Row(1)}, Row(1)},
    {"SpaceAfterAClickOnThePathColumn", {ClickText(O, Row(2)), Press(Space)}, O, One(Row(2)), {Row(2)}, Row(2)},
    {"SpaceTwiceUnchecks", {Click(O, Row(2)), Press(Space), Press(Space)}, O, One(Row(2)), {}, Row(2)},
    {"EndAndHome", {Click(O, Row(3)), Press(End)}, O, One(Last()), {}, Last()},
    {"HomeAfterEnd", {Click(O, Row(3)), Press(End), Press(Home)}, O, One(Row(0)), {}, Row(0)},
    {"PageDownMovesOnePage", {Click(O, Row(0)), Press(PageDown)}, O, One(Pages(1)), {}, Pages(1)},
    {"PageDownTwiceMovesTwoPages", {Click(O, Row(0)), Press(PageDown), Press(PageDown)}, O, One(Pages(2)), {},
        Pages(2)},
    {"PageUpMovesBackOnePage", {Click(O, Row(0)), Press(PageDown), Press(PageDown), Press(PageUp)}, O, One(Pages(1)),
        {}, Pages(1)},
    {"PageDownStopsAtTheBottom", {Click(O, Last(-1)), Press(PageDown)}, O, One(Last()), {}, Last()},
    {"PageUpStopsAtTheTop", {Click(O, Row(1)), Press(PageUp)}, O, One(Row(0)), {}, Row(0)},
    {"CheckBoxOfAnotherRowMovesNothing", {Click(O, Row(0)), CheckBox(Row(2))}, O, One(Row(0)), {Row(2)}, Row(0)},
    {"CheckBoxOfTheFocusedRow", {Click(O, Row(1)), CheckBox(Row(1))}, O, One(Row(1)), {Row(1)}, Row(1)},
    {"CheckBoxTwice", {Click(O, Row(0)), CheckBox(Row(2)), CheckBox(Row(2))}, O, One(Row(0)), {}, Row(0)},
    {"CheckBoxThenSpaceChecksTheFocusedRow", {Click(O, Row(1)), CheckBox(Row(3)), Press(Space)}, O, One(Row(1)),
        {Row(1), Row(3)}, Row(1)},
    {"CheckBoxThenDownMovesFromTheFocusedRow", {Click(O, Row(1)), CheckBox(Row(4)), Press(Down)}, O, One(Row(2)),
        {Row(4)}, Row(2)},
    {"CheckBoxBeforeAnyClickPicksNoRow", {CheckBox(Row(2))}, O, {{}, kNoRow, kNoRow}, {Row(2)}, std::nullopt},
    {"ShiftClickInTheSingleList", {Click(O, Row(0)), ShiftClick(O, Row(3))}, O, One(Row(3)), {}, Row(3)},
    {"ControlClickInTheSingleList", {Click(O, Row(0)), ControlClick(O, Row(3))}, O, One(Row(3)), {}, Row(3)},
    {"FocusWithoutAClickPicksNoRow", {FocusBy(O), Press(Space)}, O, {{}, kNoRow, kNoRow}, {}, std::nullopt},
    {"FirstDownAfterTheFocusPicksTheFirstRow", {FocusBy(O), Press(Down)}, O, One(Row(0)), {}, Row(0)},

    {"DuplicateClick", {Click(O, Row(0)), Click(D, Row(2))}, D, One(Row(2)), {}, Row(0)},
    {"DuplicateDown", {Click(O, Row(0)), Click(D, Row(0)), Press(Down)}, D, One(Row(1)), {}, Row(0)},
    {"DuplicateDownTwice", {Click(O, Row(0)), Click(D, Row(0)), Press(Down), Press(Down)}, D, One(Row(2)), {}, Row(0)},
    {"DuplicateUp", {Click(O, Row(1)), Click(D, Row(2)), Press(Up)}, D, One(Row(1)), {}, Row(1)},
    {"DuplicateEndAndHome", {Click(O, Row(0)), Click(D, Row(1)), Press(End)}, D, One(Last()), {}, Row(0)},
    {"DuplicateHome", {Click(O, Row(0)), Click(D, Row(3)), Press(Home)}, D, One(Row(0)), {}, Row(0)},
    {"DuplicatePageDown", {Click(O, Row(0)), Click(D, Row(0)), Press(PageDown)}, D, One(Pages(1)), {}, Row(0)},
    {"DuplicateSpace", {Click(O, Row(0)), Click(D, Row(1)), Press(Space)}, D, One(Row(1)), {}, Row(0)},
    {"DuplicateShiftClickDown", {Click(O, Row(0)), Click(D, Row(0)), ShiftClick(D, Row(2))}, D,
        {{Row(0), Row(1), Row(2)}, Row(2), Row(0)}, {}, Row(0)},
    {"DuplicateShiftClickUp", {Click(O, Row(0)), Click(D, Row(3)), ShiftClick(D, Row(1))}, D,
        {{Row(1), Row(2), Row(3)}, Row(1), Row(3)}, {}, Row(0)},
    {"DuplicateShiftClickTwiceKeepsTheAnchor",
        {Click(O, Row(0)), Click(D, Row(2)), ShiftClick(D, Row(4)), ShiftClick(D, Row(1))}, D,
        {{Row(1), Row(2)}, Row(1), Row(2)}, {}, Row(0)},
    {"DuplicateControlClickAdds", {Click(O, Row(0)), Click(D, Row(0)), ControlClick(D, Row(2))}, D,
        {{Row(0), Row(2)}, Row(2), Row(2)}, {}, Row(0)},
    {"DuplicateDownAfterShiftClickSelectsOne", {Click(O, Row(0)), Click(D, Row(0)), ShiftClick(D, Row(2)), Press(Down)},
        D, One(Row(3)), {}, Row(0)},
    {"AnotherGroupEmptiesTheDuplicateMark", {Click(O, Row(0)), Click(D, Row(2)), Click(O, Row(1))}, D,
        {{}, kNoRow, kNoRow}, {}, Row(1)},
};

void PrintTo(const ListCase& c, std::ostream* out)
{
    *out << c.name;
}

// Fills a folder with the groups, searches it through the dialog's own controls and leaves the
// results on the screen, with no row clicked yet.
class ManyGroupsOnScreen : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The files must exist before the search starts. Copies of a group share their content,
        // which makes them one group, and copy 0 has 10000 against 1001 to 1008 for the others,
        // which makes it the original.
        for (int group = 0; group < kGroups; ++group)
            for (int copy = 0; copy < kCopies; ++copy)
                tree.File(FileName(group, copy), test_support::SignatureContent("group " + std::to_string(group)),
                    copy == 0 ? 10000 : 1000 + copy);
        ShowDialog();
        screen::TypeInto(Item(IDC_DIRECTORY), tree.Root());
        ClickButton(IDC_START);
        // The search reports its end in a message box. Dropping it here lets the tests read any
        // box they find as caused by their own steps.
        boxes.Clear();
        ASSERT_EQ(Originals().GetItemCount(), kGroups);
    }

    CListCtrl& Originals() const { return List(IDC_ORIGINALS); }
    CListCtrl& Duplicates() const { return List(IDC_DUPLICATES); }
    CListCtrl& Of(On list) const { return list == On::Originals ? Originals() : Duplicates(); }

    // Turns a symbolic row into an index of the given list as it is now. With 40 rows and a page
    // of 10, Last(-1) gives 38 and Pages(2) gives 20.
    int Resolve(const CListCtrl& list, At at) const
    {
        // Handled before the sum so that "no row" stays -1. A negative offset from the end is a
        // real row and has to pass this test.
        if (at.pages == 0 && !at.fromEnd && at.offset < 0)
            return -1;
        return (at.fromEnd ? list.GetItemCount() - 1 : 0) + at.offset + at.pages * screen::ShownPageRows(list);
    }

    // Plays one step as user input. The row is resolved here and not when the table is built,
    // since the duplicates list has its rows only after an earlier step has shown a group.
    void Do(const Step& step)
    {
        CListCtrl& list = Of(step.list);
        const int row = Resolve(list, step.row);
        switch (step.act) {
        case Act::Click:
            screen::ClickRow(list, row);
            break;
        case Act::ClickFirstColumn:
            // The explicit 0 aims the click at the text of the first column, the one that also
            // holds the check box, to show that such a click focuses the row without checking it.
            screen::ClickRow(list, row, screen::Modifier::None, 0);
            break;
        case Act::ShiftClick:
            screen::ClickRow(list, row, screen::Modifier::Shift);
            break;
        case Act::ControlClick:
            screen::ClickRow(list, row, screen::Modifier::Control);
            break;
        case Act::CheckBox:
            screen::ClickCheckBox(list, row);
            break;
        case Act::Key:
            screen::PressKey(dialog, step.key);
            break;
        case Act::Focus:
            screen::Focus(list);
            break;
        }
    }

    // The group of a row of "Original files": the names of its duplicates.
    Names GroupOf(int row) const
    {
        // The group is found from the name in the row, so the tests don't depend on the order in
        // which the search lists its groups.
        const std::string original = Originals().GetItemText(row, 0).str();
        Names names;
        // Cuts the last five characters, the copy digit and ".mp3", and puts the other digits in:
        // "g007_0.mp3" gives "g007_1.mp3" to "g007_8.mp3". This holds only while copy 0 is the
        // row's original, so it must not be used on a row after a promotion.
        for (int copy = 1; copy < kCopies; ++copy)
            names.insert(original.substr(0, original.size() - 5) + std::to_string(copy) + ".mp3");
        return names;
    }

    // Reads the cells as drawn, not as stored in the control, so a view that was filled but not
    // repainted would be noticed. Being a set, it says nothing about the order of the rows.
    Names ShownDuplicates() const
    {
        Names names;
        for (int row = 0; row < screen::ShownRowCount(Duplicates()); ++row)
            names.insert(screen::ShownCell(Duplicates(), row, 0));
        return names;
    }

    test_support::FixtureTree tree;
    test_support::MessageBoxRecorder boxes;
};

class ListsOnScreen : public ManyGroupsOnScreen, public ::testing::WithParamInterface<ListCase> {};

} // namespace

TEST_P(ListsOnScreen, HighlightFocusAndMarkMoveTogether)
{
    const ListCase& c = GetParam();
    // One case goes two pages down from row 0 and must land short of the end. With a page of 10
    // that is row 20, so more than 21 rows are needed; in a shorter list a page move and a stop at
    // the bottom would look the same.
    ASSERT_GT(kGroups, 2 * screen::ShownPageRows(Originals()) + 1) << "the list must need paging";
    for (const Step& step : c.steps)
        Do(step);

    const CListCtrl& list = Of(c.list);
    Rows highlighted;
    Rows selected;
    // Stays -1 when no row has the focus, which is what kNoRow resolves to.
    int focused = -1;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        // What is drawn and what the control stores are collected apart, since either could be
        // right while the other is stale.
        if (screen::IsShownSelected(list, row))
            highlighted.insert(row);
        if (list.GetItemState(row, LVIS_SELECTED))
            selected.insert(row);
        if (list.GetItemState(row, LVIS_FOCUSED))
            focused = row;
    }
    Rows expected;
    for (At at : c.state.highlighted)
        expected.insert(Resolve(list, at));
    const int focus = Resolve(list, c.state.focus);
    EXPECT_EQ(highlighted, expected) << "highlighted";
    EXPECT_EQ(selected, expected) << "selected in the control";
    EXPECT_EQ(screen::ShownFocusRow(list), focus) << "the focus frame";
    EXPECT_EQ(focused, focus) << "focused in the control";
    EXPECT_EQ(list.GetSelectionMark(), Resolve(list, c.state.mark)) << "selection mark";

    // The checks are compared for the whole table in every case, so a step that also checks a row
    // it should leave alone fails even where the case is about the duplicates.
    Rows checked;
    Rows shownChecked;
    for (int row = 0; row < Originals().GetItemCount(); ++row) {
        if (Originals().GetCheck(row))
            checked.insert(row);
        if (screen::IsShownChecked(Originals(), row))
            shownChecked.insert(row);
    }
    Rows expectedChecks;
    for (At at : c.checked)
        expectedChecks.insert(Resolve(Originals(), at));
    EXPECT_EQ(checked, expectedChecks) << "checked";
    EXPECT_EQ(shownChecked, expectedChecks) << "checks shown";

    // Without a shownGroup the view has to be empty; an earlier group left standing there would
    // fail.
    EXPECT_EQ(ShownDuplicates(), c.shownGroup ? GroupOf(Resolve(Originals(), *c.shownGroup)) : Names {})
        << "the duplicates shown";
    EXPECT_TRUE(boxes.Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Sequences, ListsOnScreen, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// What the user picked with the keys is what the commands act on.
TEST_F(ManyGroupsOnScreen, CommandsActOnTheRowMovedTo)
{
    screen::ClickRow(Originals(), 0);
    screen::PressKey(dialog, Down);
    screen::PressKey(dialog, Space);
    // The key presses checked row 1 alone, so its duplicates are what the command may remove.
    ClickButton(IDC_DELETE);
    // Still valid after the deletion, because the row stays and keeps its original's name.
    const Names second = GroupOf(1);
    for (int group = 0; group < kGroups; ++group)
        for (int copy = 0; copy < kCopies; ++copy) {
            const std::string name = FileName(group, copy);
            EXPECT_EQ(std::filesystem::exists(tree.Path(name)), !second.contains(name)) << name;
        }

    boxes.Clear();
    screen::ClickRow(Originals(), 2);
    // Read before the promotion, which replaces this text with the picked name. The group's file
    // names can be built only from the copy 0 name.
    const std::string original = Originals().GetItemText(2, 0).str();
    screen::ClickRow(Duplicates(), 0);
    screen::PressKey(dialog, Down);
    const std::string picked = screen::ShownCell(Duplicates(), 1, 0);
    ClickButton(IDC_ASSUME_ORIGINAL);
    EXPECT_EQ(Originals().GetItemText(2, 0).str(), picked);
    screen::ClickCheckBox(Originals(), 2);
    ClickButton(IDC_DELETE);
    // Copy 0 is now a duplicate like the rest, so of all nine files just the promoted one may
    // remain.
    for (int copy = 0; copy < kCopies; ++copy) {
        const std::string name = original.substr(0, original.size() - 5) + std::to_string(copy) + ".mp3";
        EXPECT_EQ(std::filesystem::exists(tree.Path(name)), name == picked) << name;
    }
}

TEST_F(ManyGroupsOnScreen, EnterAndEscInAListAreTheDialogsKeys)
{
    screen::ClickRow(Originals(), 1);
    screen::PressKey(dialog, screen::Key::Enter);
    // Must stop the test on failure, because the next line reads the first box.
    ASSERT_EQ(boxes.Shown().size(), 1u) << "Enter pressed the default button: a new search";
    EXPECT_TRUE(boxes.Shown()[0].text.str().starts_with("Search completed.")) << boxes.Shown()[0].text.str();
    EXPECT_EQ(Originals().GetItemCount(), kGroups);
    // Enter must leave the dialog open; checked here so that the end seen below can come only from
    // Escape.
    EXPECT_FALSE(dialog.HasEnded());

    screen::ClickRow(Duplicates(), 0);
    screen::PressKey(dialog, screen::Key::Escape);
    EXPECT_TRUE(dialog.HasEnded());
    EXPECT_EQ(dialog.ModalResult(), IDCANCEL);
}
