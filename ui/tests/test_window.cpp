// The main dialog's window: what it shows first, its layout and fonts, its
// icon, its system menu and About box, and the keys and buttons that end it.
#include <algorithm>
#include <map>

#include "WindowFixture.h"
#include "platform/Controls.h"
#include "platform/Messages.h"
#include "test_support/EventQueue.h"
#include "test_support/FixtureTree.h"
#include "test_support/MessageBoxes.h"
#include "test_support/SignatureLibrary.h"

namespace {

using Items = std::vector<std::string>;

// Every check here reads back through the screen helpers, not through the dialog's members, so a
// control whose stored state is right but whose display is wrong still fails.
TEST_F(WindowTest, FirstDisplayShowsAnEmptyFolderMp3sRecursionAndLockedCommands)
{
    ShowDialog();
    EXPECT_EQ(screen::WindowTitle(dialog), "Find duplicate mp3's");
    EXPECT_TRUE(screen::IsResizable(dialog));
    EXPECT_TRUE(screen::IsCentredOnScreen(dialog));
    EXPECT_TRUE(screen::IsWhollyOnScreen(dialog));
    EXPECT_EQ(Shown(IDC_DIRECTORY), "");
    EXPECT_TRUE(screen::HasFocus(Item(IDC_DIRECTORY))) << "the first tab stop takes the focus";
    EXPECT_EQ(Shown(IDC_FILTER), "*.mp3");
    EXPECT_TRUE(screen::IsShownChecked(Item(IDC_RECURSE)));
    EXPECT_FALSE(screen::IsShownEnabled(Item(IDC_DELETE)));
    EXPECT_FALSE(screen::IsShownEnabled(Item(IDC_ASSUME_ORIGINAL)));
    EXPECT_TRUE(screen::IsShownEnabled(Item(IDC_START)));
    EXPECT_FALSE(screen::IsShownVisible(Item(IDC_PROGRESS)));
    EXPECT_EQ(screen::ShownRowCount(List(IDC_ORIGINALS)), 0);
    EXPECT_EQ(screen::ShownRowCount(List(IDC_DUPLICATES)), 0);

    // These texts are the starting state as well as the captions: times at 0:0:0 and counters at
    // zero, before any search has run. The number after "control" in a failure is the control's
    // id, since the loop gives no other hint of which row failed.
    const std::pair<int, const char*> texts[] = {
        {IDC_LBL_SETTINGS, "Settings"},
        {IDC_BROWSE, "Browse..."},
        {IDC_RECURSE, "Recurse subdirectories"},
        {IDC_START, "Start search"},
        {IDC_ASSUME_ORIGINAL, "Assume duplicate as original"},
        {IDCANCEL, "Exit"},
        {IDC_TIME_LEFT, "Time left: 0:0:0"},
        {IDC_TOTAL_TIME, "Total time: 0:0:0"},
        {IDC_FILES_PROCESSED, "Files processed: 0 of 0"},
        {IDC_DUPLICATES_FOUND, "Duplicates found: 0"},
    };
    for (const auto& [id, text] : texts)
        EXPECT_EQ(Shown(id), text) << "control " << id;
}

// Checks both directions between the display and the control objects. The first half acts as the
// user and reads through the control classes; the second half sets through the control classes and
// reads what is displayed.
TEST_F(WindowTest, WhatTheUserEntersReachesTheControls)
{
    ShowDialog();
    // The two escaped bytes are the UTF-8 form of an accented e. The text has to come back byte
    // for byte, so a conversion that loses non-ASCII characters on the way to the control fails
    // here.
    screen::TypeInto(Item(IDC_DIRECTORY), "/music/Caf\xc3\xa9");
    EXPECT_EQ(Item(IDC_DIRECTORY).GetWindowText(), "/music/Caf\xc3\xa9");
    // The box starts out checked, as the first test shows, so one click must leave it unchecked.
    screen::Click(Item(IDC_RECURSE));
    EXPECT_EQ(static_cast<CButton&>(Item(IDC_RECURSE)).GetCheck(), BST_UNCHECKED);
    screen::ChooseItem(Item(IDC_FILTER), 1);
    EXPECT_EQ(static_cast<CComboBox&>(Item(IDC_FILTER)).GetCurSel(), 1);
    EXPECT_EQ(Shown(IDC_FILTER), "*.ogg");

    // And what the program sets is shown.
    dialog.SetDlgItemText(IDC_DIRECTORY, "/elsewhere");
    // The user's steps above left the box unchecked and the second filter chosen. Setting the
    // opposite values makes each check below see a real change; values that were already in place
    // would pass without the display following.
    static_cast<CButton&>(Item(IDC_RECURSE)).SetCheck(BST_CHECKED);
    static_cast<CComboBox&>(Item(IDC_FILTER)).SetCurSel(0);
    EXPECT_EQ(Shown(IDC_DIRECTORY), "/elsewhere");
    EXPECT_TRUE(screen::IsShownChecked(Item(IDC_RECURSE)));
    EXPECT_EQ(Shown(IDC_FILTER), "*.mp3");
}

TEST_F(WindowTest, LayoutIsTheTemplateInUnitsOfTheDialogFont)
{
    const screen::Size base = screen::BaseUnits(dialog);
    // With base units of zero every expected size below would come out as 0, and a window with no
    // size at all would match. These assertions stop the test before that can happen.
    ASSERT_GT(base.width, 2);
    ASSERT_GT(base.height, 6);
    // Horizontal dialog units are quarters of the base width and vertical ones eighths of the base
    // height; adding half the divisor rounds to the nearest pixel. With base units of 6 by 13,
    // x(457) is (2742 + 2) / 4 = 686 and y(402) is (5226 + 4) / 8 = 653.
    const auto x = [&](int units) { return (units * base.width + 2) / 4; };
    const auto y = [&](int units) { return (units * base.height + 4) / 8; };
    const screen::Size window = screen::WindowSize(dialog);
    EXPECT_EQ(window.width, x(457));
    EXPECT_EQ(window.height, y(402));

    struct Case {
        int id, cx, cy;
    };
    // Only sizes are compared with the template here. Where controls sit relative to each other is
    // left to ControlsStayApartAndInsideAtEverySize.
    for (const Case& c : {Case {IDC_ORIGINALS, 375, 198}, Case {IDC_DUPLICATES, 375, 68}, Case {IDC_START, 63, 36},
             Case {IDC_ASSUME_ORIGINAL, 63, 27}, Case {IDC_PROGRESS, 195, 12}, Case {IDC_DIRECTORY, 343, 12}}) {
        const screen::Size size = screen::ControlSize(Item(c.id));
        EXPECT_EQ(size.width, x(c.cx)) << "control " << c.id;
        EXPECT_EQ(size.height, y(c.cy)) << "control " << c.id;
    }
}

// Also run on a 1600 x 1000 screen at twice the scale, where the template
// is taller than the screen.
TEST_F(WindowTest, OpensWhollyOnTheScreenAtTheTemplateSizeWhereItFits)
{
    ShowDialog();
    const screen::Size base = screen::BaseUnits(dialog);
    // The same rounding as in the layout test, so that a window that fits can be compared exactly.
    // Base units of 12 by 26, for example, give 1371 x 1307.
    const screen::Size templateSize {(457 * base.width + 2) / 4, (402 * base.height + 4) / 8};
    const screen::Size shown = screen::WindowSize(dialog);
    const screen::Size framed = screen::FramedWindowSize(dialog);
    const screen::Size room = screen::AvailableScreenSize(dialog);
    SCOPED_TRACE(std::to_string(shown.width) + "x" + std::to_string(shown.height) + " framed "
        + std::to_string(framed.width) + "x" + std::to_string(framed.height) + " on " + std::to_string(room.width) + "x"
        + std::to_string(room.height));
    EXPECT_TRUE(screen::IsWhollyOnScreen(dialog));
    // The frame has to fit on the screen too, so its share is the framed size less the bare one.
    // On a 1600 x 1000 screen a template of 1371 x 1307 keeps its width if the frame adds no more
    // than 229, while its height has to shrink. Width and height are judged separately for that
    // reason.
    const int frameWidth = framed.width - shown.width;
    const int frameHeight = framed.height - shown.height;
    // Each side keeps its template size where that fits, and shrinks where not.
    if (templateSize.width + frameWidth <= room.width)
        EXPECT_EQ(shown.width, templateSize.width);
    else
        EXPECT_LT(shown.width, templateSize.width);
    if (templateSize.height + frameHeight <= room.height)
        EXPECT_EQ(shown.height, templateSize.height);
    else
        EXPECT_LT(shown.height, templateSize.height);
    // Shrinking must not be paid for by the labels or by the lower list: the counter still shows
    // its full text, and the duplicates list stays taller than two base heights.
    EXPECT_TRUE(screen::ShowsWholeText(Item(IDC_FILES_PROCESSED)));
    EXPECT_GT(screen::ControlRect(Item(IDC_DUPLICATES)).height, 2 * base.height) << "the lists keep some rows";
}

TEST_F(WindowTest, TheListsTakeTheRoomTheWindowGains)
{
    ShowDialog();
    // The size is taken after showing, because opening may already have shrunk the window to fit
    // the screen. All later changes are measured from this size and from the rectangles saved in
    // before.
    const screen::Size start = screen::WindowSize(dialog);
    const auto rect = [&](int id) { return screen::ControlRect(Item(id)); };
    const int ids[] = {IDC_ORIGINALS, IDC_DUPLICATES, IDC_DIRECTORY, IDC_BROWSE, IDC_START, IDCANCEL, IDC_DELETE,
        IDC_ASSUME_ORIGINAL, IDC_FILTER, IDC_TIME_LEFT, IDC_FILES_PROCESSED, IDC_PROGRESS};
    std::map<int, screen::Rect> before;
    for (int id : ids)
        before[id] = rect(id);
    // The path column is stretched to fill its list, so its starting width is read from the
    // display instead of being taken from the width the program asked for.
    const int pathColumns[]
        = {screen::ShownColumnWidth(List(IDC_ORIGINALS), 0), screen::ShownColumnWidth(List(IDC_DUPLICATES), 0)};

    struct Case {
        const char* name;
        int dx, dy;
    };
    // Each case is an offset from the starting size, not from the case before it. The last one
    // returns to that size, and so catches a layout that drifts because it adds up rounded steps.
    for (const Case& c : {Case {"larger", 200, 160}, Case {"smaller", -40, -30}, Case {"back", 0, 0}}) {
        SCOPED_TRACE(c.name);
        screen::ResizeWindow(dialog, {start.width + c.dx, start.height + c.dy});
        // If the window stopped short of the requested size, because of its smallest size or the
        // screen, the expected movements below would be computed from a change that never
        // happened. Hence an assertion that ends the test, not an expectation.
        ASSERT_EQ(screen::WindowSize(dialog).width, start.width + c.dx);
        ASSERT_EQ(screen::WindowSize(dialog).height, start.height + c.dy);
        // Edges that follow a share of the change may round one pixel off.
        const auto moved = [&](int id, int x, int y, int width, int height) {
            const screen::Rect was = before[id];
            const screen::Rect is = rect(id);
            const screen::Rect expected {was.x + x, was.y + y, was.width + width, was.height + height};
            const bool near = std::abs(is.x - expected.x) <= 1 && std::abs(is.y - expected.y) <= 1
                && std::abs(is.width - expected.width) <= 1 && std::abs(is.height - expected.height) <= 1;
            // When all four values are within one pixel, the actual rectangle is returned and the
            // equality holds trivially. Otherwise the exact expected one is returned, so the
            // failure prints both rectangles instead of a bare false.
            return near ? is : expected;
        };
        // Three quarters of the new height to the originals, one to the
        // duplicates; all of the new width to both.
        const int top = c.dy * 3 / 4;
        // The duplicates get what is left after the division, so the two shares add up to the
        // whole change even when it does not divide evenly. A gain of 160 splits into 120 and 40;
        // a loss of 30 gives -22, since integer division drops the fraction, and -8.
        EXPECT_EQ(rect(IDC_ORIGINALS), moved(IDC_ORIGINALS, 0, 0, c.dx, top));
        EXPECT_EQ(rect(IDC_DUPLICATES), moved(IDC_DUPLICATES, 0, top, c.dx, c.dy - top));
        EXPECT_EQ(rect(IDC_DIRECTORY), moved(IDC_DIRECTORY, 0, 0, c.dx, 0));
        EXPECT_EQ(rect(IDC_BROWSE), moved(IDC_BROWSE, c.dx, 0, 0, 0));
        EXPECT_EQ(rect(IDC_START), moved(IDC_START, c.dx, 0, 0, 0));
        EXPECT_EQ(rect(IDCANCEL), moved(IDCANCEL, c.dx, top, 0, 0));
        // This button sits beside the duplicates list and moves slightly further than the top of
        // that list. For a gain of 160 it goes down 124 pixels, where the list itself starts 120
        // lower.
        EXPECT_EQ(rect(IDC_DELETE), moved(IDC_DELETE, c.dx, c.dy * 78 / 100, 0, 0));
        EXPECT_EQ(rect(IDC_ASSUME_ORIGINAL), moved(IDC_ASSUME_ORIGINAL, c.dx, c.dy, 0, 0));
        EXPECT_EQ(rect(IDC_FILTER), moved(IDC_FILTER, 0, 0, 0, 0));
        EXPECT_EQ(rect(IDC_TIME_LEFT), moved(IDC_TIME_LEFT, 0, c.dy, 0, 0));
        EXPECT_EQ(rect(IDC_FILES_PROCESSED), moved(IDC_FILES_PROCESSED, c.dx, c.dy, 0, 0));
        EXPECT_EQ(rect(IDC_PROGRESS), moved(IDC_PROGRESS, 0, c.dy, c.dx, 0));
        EXPECT_EQ(screen::ShownColumnWidth(List(IDC_ORIGINALS), 0), pathColumns[0] + c.dx) << "the path column";
        EXPECT_EQ(screen::ShownColumnWidth(List(IDC_DUPLICATES), 0), pathColumns[1] + c.dx) << "the path column";
        EXPECT_EQ(screen::ShownColumnWidth(List(IDC_ORIGINALS), 1), 200) << "the other columns keep theirs";
        for (int id : {IDC_ORIGINALS, IDC_DUPLICATES}) {
            int columns = 0;
            for (int column = 0; column < List(id).GetColumnCount(); ++column)
                columns += screen::ShownColumnWidth(List(id), column);
            // The path column absorbs the whole change in width, so the sum must equal the row
            // width exactly: a smaller sum would leave a gap and a larger one would run past the
            // row.
            EXPECT_EQ(columns, screen::ShownRowWidth(List(id))) << "the columns fill list " << id;
        }
    }

    screen::MaximiseWindow(dialog);
    // At least as large, not larger: on a small screen the window may already have opened at the
    // full size available.
    EXPECT_GE(screen::WindowSize(dialog).width, start.width);
    EXPECT_GE(screen::WindowSize(dialog).height, start.height);
    EXPECT_TRUE(screen::IsWhollyOnScreen(dialog));
    EXPECT_GE(screen::ControlRect(Item(IDC_ORIGINALS)).height, before[IDC_ORIGINALS].height);
}

TEST_F(WindowTest, ControlsStayApartAndInsideAtEverySize)
{
    ShowDialog();
    const screen::Size start = screen::WindowSize(dialog);
    const int ids[] = {IDC_DIRECTORY, IDC_BROWSE, IDC_FILTER, IDC_RECURSE, IDC_ORIGINALS, IDC_START, IDC_CLEAR,
        IDC_SELECT_ALL, IDC_DESELECT_ALL, IDC_INVERT, IDCANCEL, IDC_DUPLICATES, IDC_DELETE, IDC_ASSUME_ORIGINAL,
        IDC_PROGRESS, IDC_TIME_LEFT, IDC_TOTAL_TIME, IDC_FILES_PROCESSED, IDC_DUPLICATES_FOUND};
    // The comparisons are strict, so controls that merely touch do not overlap. One that spans 0
    // to 10 and one that starts at 10 fail the test 10 < 0 + 10.
    const auto overlap = [](const screen::Rect& a, const screen::Rect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    for (const screen::Size size : {screen::Size {1, 1}, start, screen::Size {start.width + 600, start.height + 400}}) {
        screen::ResizeWindow(dialog, size); // the smallest size stops the first
        // The size is read back because the window refuses to become 1 x 1. Containment has to be
        // judged against the size it really took.
        const screen::Size shown = screen::WindowSize(dialog);
        SCOPED_TRACE(std::to_string(shown.width) + "x" + std::to_string(shown.height));
        for (int id : ids) {
            const screen::Rect r = screen::ControlRect(Item(id));
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= shown.width && r.y + r.height <= shown.height) << id;
            for (int other : ids) {
                // Comparing ids in one direction takes each pair once and keeps a control from
                // being tested against itself. The 19 controls make 171 pairs at each size.
                if (other < id) {
                    EXPECT_FALSE(overlap(r, screen::ControlRect(Item(other)))) << id << " and " << other;
                }
            }
        }
    }
}

TEST_F(WindowTest, LabelsShowTheirWholeText)
{
    ShowDialog();
    // Both rectangles are saved while the labels still hold their short starting texts, as the
    // reference for the edges that must stay put once the texts grow.
    const screen::Rect processed = screen::ControlRect(Item(IDC_FILES_PROCESSED));
    const screen::Rect timeLeft = screen::ControlRect(Item(IDC_TIME_LEFT));
    struct Case {
        int id;
        const char* text;
    };
    // The longer of the two processed texts comes second, so the label still holds it when its
    // rectangle is measured after the loop.
    for (const Case& c : {Case {IDC_FILES_PROCESSED, "Files processed: 1892 of 1892"},
             Case {IDC_FILES_PROCESSED, "Files processed: 1000000 of 1000000"},
             Case {IDC_DUPLICATES_FOUND, "Duplicates found: 1000000"}, Case {IDC_TIME_LEFT, "Time left: 1000:59:59"},
             Case {IDC_TOTAL_TIME, "Total time: 1000:59:59"}}) {
        SCOPED_TRACE(c.text);
        dialog.SetDlgItemText(c.id, c.text);
        EXPECT_EQ(Shown(c.id), c.text);
        EXPECT_TRUE(screen::ShowsWholeText(Item(c.id)));
    }
    const screen::Rect grown = screen::ControlRect(Item(IDC_FILES_PROCESSED));
    // To grow, a right-aligned label has to move its left edge by as much as it widens. One at x
    // 300 and 100 wide that needs 140 must end up at x 260.
    EXPECT_EQ(grown.x + grown.width, processed.x + processed.width) << "a right-aligned label keeps its right edge";
    EXPECT_EQ(screen::ControlRect(Item(IDC_TIME_LEFT)).x, timeLeft.x) << "a left-aligned one its left edge";

    // The box must return to exactly its first rectangle. A label that only ever grew, or that
    // took its last width as the new minimum, would fail here.
    dialog.SetDlgItemText(IDC_FILES_PROCESSED, "Files processed: 0 of 0");
    EXPECT_EQ(screen::ControlRect(Item(IDC_FILES_PROCESSED)), processed) << "a short text fits its template box";
}

TEST_F(WindowTest, CaptionsAndCountersAreBoldTheRestIsNot)
{
    // The modal tests rely on this: they take the loss of bold on the settings caption as the sign
    // that the close handler has run, which means something only if it is bold to begin with.
    for (int id : {IDC_LBL_SETTINGS, IDC_LBL_ORIGINALS, IDC_LBL_DUPLICATES, IDC_LBL_PROGRESS, IDC_TOTAL_TIME,
             IDC_TIME_LEFT, IDC_FILES_PROCESSED, IDC_DUPLICATES_FOUND})
        EXPECT_TRUE(screen::IsShownBold(Item(id))) << "control " << id;
    for (int id : {IDC_DIRECTORY, IDC_BROWSE, IDC_RECURSE, IDC_START, IDCANCEL})
        EXPECT_FALSE(screen::IsShownBold(Item(id))) << "control " << id;
}

TEST_F(WindowTest, ResultListsShowTheirColumnsInPixels)
{
    struct Column {
        int list, column;
        const char* heading;
        int format, width;
    };
    // Format and width are those the program gave the column, in pixels, and do not depend on the
    // dialog font. In the duplicates list the path column therefore reports 500, although it is
    // displayed at the row width less the 80 of the size column.
    for (const Column& c : {Column {IDC_ORIGINALS, 0, "Relative path", LVCFMT_LEFT, 200},
             Column {IDC_ORIGINALS, 1, "TRM signature", LVCFMT_CENTER, 200},
             Column {IDC_ORIGINALS, 2, "Duplicates count", LVCFMT_RIGHT, 100},
             Column {IDC_ORIGINALS, 3, "Size", LVCFMT_RIGHT, 80},
             Column {IDC_DUPLICATES, 0, "Relative path", LVCFMT_LEFT, 500},
             Column {IDC_DUPLICATES, 1, "Size", LVCFMT_RIGHT, 80}}) {
        SCOPED_TRACE(std::to_string(c.list) + " column " + std::to_string(c.column));
        const CListCtrl& list = List(c.list);
        EXPECT_EQ(list.GetColumn(c.column).heading, c.heading);
        EXPECT_EQ(list.GetColumn(c.column).format, c.format);
        EXPECT_EQ(list.GetColumn(c.column).width, c.width);
        EXPECT_EQ(screen::ShownHeading(list, c.column), c.heading);
        // The path column starts at its width and takes what the others
        // leave (TheListsTakeTheRoomTheWindowGains).
        if (c.column != 0) {
            EXPECT_EQ(screen::ShownColumnWidth(list, c.column), c.width);
        }
    }
    EXPECT_EQ(List(IDC_ORIGINALS).GetColumnCount(), 4);
    EXPECT_EQ(List(IDC_DUPLICATES).GetColumnCount(), 2);
    EXPECT_TRUE(screen::ShowsGrid(List(IDC_ORIGINALS)));
    EXPECT_TRUE(screen::ShowsGrid(List(IDC_DUPLICATES)));
}

TEST_F(WindowTest, WindowIconIsTheProgramsIconInItsDrawnSizes)
{
    std::vector<int> sizes = screen::WindowIconSizes(dialog);
    // The sizes may arrive in any order, and binary_search needs them sorted. Further sizes are
    // allowed; the three listed must be among them.
    std::sort(sizes.begin(), sizes.end());
    for (int size : {16, 32, 48})
        EXPECT_TRUE(std::binary_search(sizes.begin(), sizes.end(), size)) << size << " px";
}

TEST_F(WindowTest, SystemMenuEndsWithASeparatorSaveReportAndTheAboutItem)
{
    ShowDialog();
    for (auto how : {screen::MenuOpening::AltSpace, screen::MenuOpening::RightClick}) {
        const Items items = screen::OpenSystemMenu(dialog, how);
        // The next line steps back three from the end, which would be undefined on a shorter list.
        // Only the tail is compared, so the items before it are free to differ.
        ASSERT_GE(items.size(), 3u);
        EXPECT_EQ(Items(items.end() - 3, items.end()), (Items {"", "&Save report...", "&About Corvanta..."}));
    }
}

// OpenSystemMenu returns the items of the menu that opened, so an empty result means the click on
// the button brought up none.
TEST_F(WindowTest, RightClickOnAControlIsNotTheSystemMenu)
{
    ShowDialog();
    // The middle of "Browse...", in dialog units.
    EXPECT_TRUE(screen::OpenSystemMenu(dialog, screen::MenuOpening::RightClick, {}, 387 + 31, 22 + 6).empty());
}

TEST_F(WindowTest, AboutItemRunsTheAboutBoxUntilItEnds)
{
    ShowDialog();
    // Ways a user ends the About box.
    const std::pair<const char*, std::function<void(CDialog&)>> endings[] = {
        {"OK", [](CDialog& about) { screen::Click(*about.GetDlgItem(IDOK)); }},
        {"Enter", [](CDialog& about) { screen::PressKey(about, screen::Key::Enter); }},
        {"Esc", [](CDialog& about) { screen::PressKey(about, screen::Key::Escape); }},
    };
    for (const auto& [how, end] : endings) {
        // These live inside the loop so that each ending starts with blank values. If the About
        // box did not run, they would stay blank and the comparisons below would fail.
        std::string title;
        std::string version;
        bool fixed = false;
        // The handler is registered before the menu item is chosen, because choosing it runs the
        // About box modally and control comes back only when the box has ended. The init-capture
        // copies end, since a structured binding cannot be captured by its plain name before
        // C++20.
        screen::WhenDialogRuns(IDD_ABOUT, [&, end = end](CDialog& about) {
            title = screen::WindowTitle(about);
            fixed = screen::IsFixedSize(about);
            version = screen::ShownText(*about.Controls()[1]);
            end(about);
        });
        screen::OpenSystemMenu(dialog, screen::MenuOpening::AltSpace, "&About Corvanta...");
        EXPECT_EQ(title, "About Corvanta") << how;
        EXPECT_EQ(version, "Corvanta Version 1.0") << how;
        EXPECT_TRUE(fixed) << how << ": the About box keeps its size";
        // Ending the About box must not carry over to its owner: no modal dialog is left running,
        // while the main dialog is still displayed and has not ended.
        EXPECT_EQ(screen::RunningModalDialog(), nullptr) << how << ": the About box has ended";
        EXPECT_TRUE(screen::IsWindowShown(dialog));
        EXPECT_FALSE(dialog.HasEnded());
    }
}

// The dialog run modally, with what the user does posted into its loop.
class ModalRun : public WindowTest {
protected:
    // Replaces the set-up of WindowTest with nothing. In these tests DoModal starts the dialog,
    // and what a test does to it has to wait until that loop is running.
    void SetUp() override {}

    // A finished search over two copies of one song, then the ending.
    INT_PTR RunSearchThen(std::function<void()> ending)
    {
        // Both files carry the same signature, so the search groups them under a single original.
        // That is the one row the callers look for after the dialog has ended.
        tree.File("a.mp3", test_support::SignatureContent("same"), 2000);
        tree.File("b.mp3", test_support::SignatureContent("same"), 1000);
        // DoModal does not return until the dialog ends, so the user's steps are queued first and
        // run from inside its loop. The ending follows the click on start within the same event,
        // which makes the search finish before the dialog is told to close.
        test_support::PostToEventQueue([this, ending = std::move(ending)] {
            screen::TypeInto(Item(IDC_DIRECTORY), tree.Root());
            ClickButton(IDC_START);
            ending();
        });
        return dialog.DoModal();
    }

    test_support::FixtureTree tree;
    // Collects the message boxes raised during the test, including the one that reports a
    // completed search.
    test_support::MessageBoxRecorder boxes;
};

TEST_F(ModalRun, ExitEndsTheDialogWithoutTheCloseHandler)
{
    const INT_PTR result = RunSearchThen([this] { ClickButton(IDCANCEL); });
    // The return value cannot tell Exit from the close button, as both give IDCANCEL. What tells
    // them apart is the state left behind, checked below.
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(screen::IsWindowShown(dialog));
    // The close handler would have emptied the table and dropped the bold font.
    EXPECT_EQ(List(IDC_ORIGINALS).GetItemCount(), 1);
    EXPECT_TRUE(screen::IsShownBold(Item(IDC_LBL_SETTINGS)));
}

TEST_F(ModalRun, EscIsExitWhereverTheFocusIs)
{
    for (int focused : {IDC_DIRECTORY, IDC_ORIGINALS, IDC_FILTER, IDC_RECURSE, IDC_START}) {
        // Every round gets a new dialog, so neither the focus nor the ended state of one carries
        // over to the next. Capturing it by reference is sound because DoModal runs the queued
        // event before the object goes out of scope.
        CDupSearchDlg escaping;
        test_support::PostToEventQueue([&] {
            screen::Focus(*escaping.GetDlgItem(focused));
            screen::PressKey(escaping, screen::Key::Escape);
        });
        EXPECT_EQ(escaping.DoModal(), IDCANCEL) << "focus on " << focused;
    }
    // The rounds above check just the return value, since they leave nothing in the list. This run
    // has a search result, so the surviving row shows that Esc took the same path as Exit.
    EXPECT_EQ(RunSearchThen([this] { screen::PressKey(dialog, screen::Key::Escape); }), IDCANCEL);
    EXPECT_EQ(List(IDC_ORIGINALS).GetItemCount(), 1) << "no close handler";
}

TEST_F(ModalRun, CloseButtonAndAltF4RunTheCloseHandler)
{
    const std::pair<const char*, std::function<void(CDupSearchDlg&)>> closings[] = {
        {"close button", [](CDupSearchDlg& d) { screen::CloseWindow(d); }},
        {"Alt+F4", [](CDupSearchDlg& d) { screen::PressKey(d, screen::Key::AltF4); }},
        {"system menu",
            [](CDupSearchDlg& d) { screen::OpenSystemMenu(d, screen::MenuOpening::AltSpace, "&Close\tAlt+F4"); }},
    };
    for (const auto& [how, close] : closings) {
        CDupSearchDlg closing;
        test_support::FixtureTree files;
        // One file is enough to give the search an original. Without a result to clear, the empty
        // list checked below would prove nothing about the close handler.
        files.File("a.mp3", test_support::SignatureContent("same"));
        test_support::PostToEventQueue([&, close = close] {
            screen::TypeInto(*closing.GetDlgItem(IDC_DIRECTORY), files.Root());
            screen::Click(*closing.GetDlgItem(IDC_START));
            close(closing);
        });
        EXPECT_EQ(closing.DoModal(), IDCANCEL) << how;
        // The opposite of what Exit leaves behind: the handler has emptied the list and dropped
        // the bold font. The dialog object outlives its window, so its controls can still be
        // queried after DoModal.
        EXPECT_EQ(static_cast<CListCtrl*>(closing.GetDlgItem(IDC_ORIGINALS))->GetItemCount(), 0) << how;
        EXPECT_FALSE(screen::IsShownBold(*closing.GetDlgItem(IDC_LBL_SETTINGS))) << how;
    }
}

TEST_F(ModalRun, EnterInTheFolderEditStartsASearch)
{
    tree.File("a.mp3", test_support::SignatureContent("one"));
    test_support::PostToEventQueue([this] {
        screen::TypeInto(Item(IDC_DIRECTORY), tree.Root());
        // Typing leaves the folder edit as the place where Enter is pressed, and no button is
        // clicked to start the search. Exit follows in the same event so that DoModal can return.
        screen::PressKey(dialog, screen::Key::Enter);
        ClickButton(IDCANCEL);
    });
    dialog.DoModal();
    // Comparing the whole list also shows that exactly one box appeared, so Enter started a single
    // search and raised no error.
    EXPECT_EQ(boxes.Texts(),
        std::vector<std::string> {"Search completed.\n\nOriginal files found: 1.\n\nTotal files processed: 1"});
}

// A dialog whose OK handler ends it and then keeps draining messages, as a
// handler deep inside a search does.
class DrainingDialog final : public CDialog {
public:
    // Borrows the About box's template, which already has the OK button that the test clicks.
    DrainingDialog() : CDialog(IDD_ABOUT) {}
    // The order in which things happened. The test appends the last entry itself, once DoModal has
    // returned.
    std::vector<std::string> events;

protected:
    void OnOK() override
    {
        // The end is requested before the drain, and the event is posted after that request. The
        // drain therefore has to deliver a message to a dialog that is already ending, while this
        // handler is still on the stack.
        EndDialog(IDOK);
        events.push_back("ended");
        test_support::PostToEventQueue([this] { events.push_back("drained"); });
        platform::DispatchPendingMessages();
        events.push_back("handler returns");
    }
};

TEST(ModalLoop, EndDialogInsideADrainEndsTheRunOnceTheHandlerHasReturned)
{
    // Constructed before the run so that it covers all of it. If the request to end got lost in
    // the inner drain, the loop would not stop by itself; the last check confirms that the
    // watchdog was not what stopped it.
    screen::ModalWatchdog watchdog;
    DrainingDialog draining;
    test_support::PostToEventQueue([&] { screen::Click(*draining.GetDlgItem(IDOK)); });
    const INT_PTR result = draining.DoModal();
    draining.events.push_back("DoModal returns");
    EXPECT_EQ(result, IDOK);
    // "drained" before "handler returns" shows that the inner drain still delivers messages after
    // EndDialog. "DoModal returns" in last place shows that the loop waits for the handler to
    // unwind, so code after a drain can still use the dialog.
    EXPECT_EQ(draining.events, (std::vector<std::string> {"ended", "drained", "handler returns", "DoModal returns"}));
    EXPECT_FALSE(screen::IsWindowShown(draining));
    EXPECT_FALSE(watchdog.Fired());
}

} // namespace
