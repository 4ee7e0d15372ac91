// Listening before deleting: a listed file opened with the desktop's
// application or shown in its folder, from either list, by a double click
// or the row's menu; neither moves the selection, the checks or the
// duplicates shown, and a file that cannot be opened says so in a box.
#include <optional>

#include "WindowFixture.h"
#include "test_support/Desktop.h"
#include "test_support/FixtureTree.h"
#include "test_support/MessageBoxes.h"
#include "test_support/SignatureLibrary.h"

namespace {

using test_support::SignatureContent;
using Texts = std::vector<std::string>;

const std::string kOriginal = "Album One/01 Morning.mp3";
const std::string kOther = "Evening.mp3";
const Texts kDuplicates = {"Singles/Morning (copy).mp3", "Singles/Morning 128.mp3"};

enum class On { Originals, Duplicates };
enum class Act { DoubleClick, Open, ShowInFolder, MenuLeft };

// What the user sees of the lists besides the file handed on.
struct ListState {
    int originalsMark, originalsFocus, duplicatesMark;
    std::vector<bool> checks;
    Texts duplicatesShown;
    bool operator==(const ListState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ListState& s)
{
    out << "marks " << s.originalsMark << "/" << s.duplicatesMark << ", focus " << s.originalsFocus << ", checks";
    for (bool check : s.checks)
        out << " " << check;
    for (const std::string& shown : s.duplicatesShown)
        out << ", " << shown;
    return out;
}

struct ActionCase {
    const char* name;
    On list;
    // The row's file: in "Original files" the original or the other
    // group's; in "Duplicate files" an entry of the group shown.
    std::string file;
    Act act;
    std::optional<std::string> request; // "open" or "show", none for nothing
};

void PrintTo(const ActionCase& c, std::ostream* out)
{
    *out << c.name;
}

class FileActions : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        tree.File(kOriginal, SignatureContent("morning"), 3000);
        tree.File(kDuplicates[0], SignatureContent("morning"), 2000);
        tree.File(kDuplicates[1], SignatureContent("morning"), 1000);
        tree.File(kOther, SignatureContent("evening"));
        ShowDialog();
        screen::TypeInto(Item(IDC_DIRECTORY), tree.Root());
        ClickButton(IDC_START);
        boxes.Clear();
        ASSERT_EQ(Originals().GetItemCount(), 2);
        // The group is shown, a duplicate picked, the other row checked.
        screen::ClickRow(Originals(), RowOf(On::Originals, kOriginal));
        screen::ClickCheckBox(Originals(), RowOf(On::Originals, kOther));
        screen::ClickRow(Duplicates(), 1);
        ASSERT_EQ(State().duplicatesShown, kDuplicates);
    }

    CListCtrl& Originals() const { return List(IDC_ORIGINALS); }
    CListCtrl& Duplicates() const { return List(IDC_DUPLICATES); }
    CListCtrl& Of(On list) const { return list == On::Originals ? Originals() : Duplicates(); }
    int RowOf(On list, const std::string& file) const { return Of(list).FindItemWithText(0, file.c_str()); }

    ListState State() const
    {
        ListState state {Originals().GetSelectionMark(), Originals().GetNextItem(-1, LVNI_FOCUSED),
            Duplicates().GetSelectionMark(), {}, {}};
        for (int row = 0; row < Originals().GetItemCount(); ++row)
            state.checks.push_back(screen::IsShownChecked(Originals(), row));
        for (int row = 0; row < screen::ShownRowCount(Duplicates()); ++row)
            state.duplicatesShown.push_back(screen::ShownCell(Duplicates(), row, 0));
        return state;
    }

    // Does it to the row; returns the menu's items, if a menu opened.
    Texts Do(On list, int row, Act act)
    {
        switch (act) {
        case Act::DoubleClick:
            screen::DoubleClickRow(Of(list), row);
            return {};
        case Act::Open:
            return screen::RightClickRow(Of(list), row, "Open");
        case Act::ShowInFolder:
            return screen::RightClickRow(Of(list), row, "Show in folder");
        case Act::MenuLeft:
            return screen::RightClickRow(Of(list), row);
        }
        return {};
    }

    test_support::FixtureTree tree;
    test_support::MessageBoxRecorder boxes;
};

class FileActionCases : public FileActions, public testing::WithParamInterface<ActionCase> {};

const ActionCase kCases[] = {
    {"DoubleClickOpensAnOriginal", On::Originals, kOriginal, Act::DoubleClick, "open"},
    {"DoubleClickOpensADuplicate", On::Duplicates, kDuplicates[1], Act::DoubleClick, "open"},
    {"MenuOpensAnotherGroupsOriginal", On::Originals, kOther, Act::Open, "open"},
    {"MenuOpensAnotherDuplicate", On::Duplicates, kDuplicates[0], Act::Open, "open"},
    {"MenuShowsAnOriginalInItsFolder", On::Originals, kOther, Act::ShowInFolder, "show"},
    {"MenuShowsADuplicateInItsFolder", On::Duplicates, kDuplicates[0], Act::ShowInFolder, "show"},
    {"MenuLeftWithoutAChoiceDoesNothing", On::Originals, kOther, Act::MenuLeft, std::nullopt},
};

} // namespace

TEST_P(FileActionCases, HandTheRowsFileOnAndMoveNothing)
{
    const ActionCase& c = GetParam();
    const int row = RowOf(c.list, c.file);
    ASSERT_NE(row, -1);
    // A double click's first click picks the row, as any click does; the
    // double click adds nothing to it.
    if (c.act == Act::DoubleClick)
        screen::ClickRow(Of(c.list), row);
    const ListState before = State();
    test_support::DesktopRecorder desktop;

    const Texts menu = Do(c.list, row, c.act);

    EXPECT_EQ(menu, c.act == Act::DoubleClick ? Texts {} : (Texts {"Open", "Show in folder"}));
    EXPECT_EQ(desktop.Requests(), c.request ? Texts {*c.request + " " + tree.Path(c.file)} : Texts {});
    EXPECT_EQ(State(), before);
    EXPECT_TRUE(boxes.Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, FileActionCases, testing::ValuesIn(kCases),
    [](const testing::TestParamInfo<ActionCase>& info) { return std::string(info.param.name); });

// A file gone since the search, or a desktop that cannot take it, says so in
// a box naming the file; the lists stay as they were.
TEST_F(FileActions, AFileThatCannotBeHandedOnSaysSoInABox)
{
    struct Case {
        const char* name;
        bool gone;
        Act act;
        std::string box;
    };
    const std::string path = tree.Path(kDuplicates[0]);
    const std::string notOpened = "The file cannot be opened: ";
    const std::string notShown = "The file cannot be shown in its folder: ";
    for (const Case& c : {Case {"gone, opened", true, Act::DoubleClick, notOpened + "it is no longer there."},
             Case {"gone, shown", true, Act::ShowInFolder, notShown + "it is no longer there."},
             Case {"no application", false, Act::Open, notOpened + "no application to open it was found."},
             Case {"no file manager", false, Act::ShowInFolder,
                 notShown + "no file manager or application to open the folder was found."}}) {
        SCOPED_TRACE(c.name);
        if (c.gone)
            tree.Remove(kDuplicates[0]);
        else
            tree.File(kDuplicates[0], SignatureContent("morning"), 2000);
        screen::ClickRow(Duplicates(), 0);
        const ListState before = State();
        test_support::DesktopRecorder desktop(false);
        boxes.Clear();
        Do(On::Duplicates, 0, c.act);
        EXPECT_EQ(boxes.Texts(), Texts {c.box + "\n\n" + path});
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].type, MB_OK | MB_ICONERROR);
        EXPECT_EQ(desktop.Requests(), c.gone ? Texts {} : Texts {(c.act == Act::Open ? "open " : "show ") + path});
        EXPECT_EQ(State(), before);
    }
}
