// Searches seen on the screen: the start/stop button, the locked controls,
// the moving progress and labels, stopping, a press while a stop unwinds, a
// close during a run; then the result lists under the user's clicks.
#include "WindowFixture.h"
#include "test_support/EventQueue.h"
#include "test_support/FakeClock.h"
#include "test_support/FixtureTree.h"
#include "test_support/MessageBoxes.h"
#include "test_support/SignatureLibrary.h"

namespace {

using test_support::SignatureContent;
using Texts = std::vector<std::string>;

// The controls that must be disabled during a run and enabled outside it; both checks below go
// through this one list. The start button is left out because it stays enabled and becomes the
// stop button.
constexpr int kLocked[] = {IDC_DIRECTORY, IDC_BROWSE, IDC_FILTER, IDC_RECURSE, IDC_CLEAR, IDC_SELECT_ALL,
    IDC_DESELECT_ALL, IDC_INVERT, IDC_DELETE, IDC_ASSUME_ORIGINAL, IDCANCEL};

class SearchOnScreen : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ShowDialog();
    }

    // Three songs, the first in three copies, each signing in a second.
    void ThreeSongsFiveFiles()
    {
        // a1 is the largest copy and the one the tests expect as the original. With five files at
        // 1000 ms each on the fake clock, a full run takes exactly five seconds.
        tree.File("a1.mp3", SignatureContent("A", 1000), 3000);
        tree.File("a2.mp3", SignatureContent("A", 1000), 2000);
        tree.File("sub/a3.mp3", SignatureContent("A", 1000), 1000);
        tree.File("b.mp3", SignatureContent("B", 1000));
        tree.File("c.mp3", SignatureContent("C", 1000));
    }

    // Types the folder and clicks the start button, as a user does; returns
    // when the run has ended.
    void StartSearch()
    {
        // The whole search runs inside the click. Whatever a test wants to happen during the run
        // must therefore be arranged beforehand, through SignatureCalls and the event queue.
        screen::TypeInto(Item(IDC_DIRECTORY), tree.Root());
        ClickButton(IDC_START);
    }

    // What the screen shows wrong for a running search, if anything.
    Texts RunningProblems() const
    {
        // Problems are collected instead of asserted one by one, so that a check made in the
        // middle of a run can be kept and compared with an empty list once the run is over. The
        // number given for a control is its id.
        Texts problems;
        if (Shown(IDC_START) != "Stop search")
            problems.push_back("button reads " + Shown(IDC_START));
        if (!screen::IsShownEnabled(Item(IDC_START)))
            problems.push_back("the stop button is disabled");
        for (int id : kLocked)
            if (screen::IsShownEnabled(Item(id)))
                problems.push_back("enabled: " + std::to_string(id));
        if (!screen::IsShownVisible(Item(IDC_PROGRESS)))
            problems.push_back("no progress bar");
        return problems;
    }

    Texts IdleProblems() const
    {
        Texts problems;
        // The counterpart of RunningProblems for a dialog at rest. It does not look at the text of
        // the start button, which the tests check themselves.
        for (int id : kLocked)
            if (!screen::IsShownEnabled(Item(id)))
                problems.push_back("disabled: " + std::to_string(id));
        if (screen::IsShownVisible(Item(IDC_PROGRESS)))
            problems.push_back("progress bar shown");
        return problems;
    }

    // Time moves only as the test files prescribe, so the times on the labels can be compared
    // exactly.
    test_support::FakeClock clock;
    test_support::FixtureTree tree;
    test_support::MessageBoxRecorder boxes;
};

TEST_F(SearchOnScreen, FullRunLocksTheControlsMovesTheProgressAndEndsWithTheSummary)
{
    ThreeSongsFiveFiles();
    Texts problems;
    std::vector<std::pair<int, std::string>> progress;
    // Runs inside each signature call: the screen shows the files before it.
    test_support::SignatureCalls calls([&](const std::string&, int) {
        for (const std::string& problem : RunningProblems())
            problems.push_back(problem);
        // Bar and label are read at the same moment, so that a step which moves one without the
        // other is noticed.
        progress.emplace_back(screen::ShownProgress(Item(IDC_PROGRESS)), Shown(IDC_FILES_PROCESSED));
    });
    StartSearch();

    EXPECT_EQ(problems, Texts {});
    // While file n is being signed, counted from 0, n files are done. The fifth step thus shows 4,
    // and the full count can only be seen after the run.
    const std::vector<std::pair<int, std::string>> expected
        = {{0, "Files processed: 0 of 5"}, {1, "Files processed: 1 of 5"}, {2, "Files processed: 2 of 5"},
            {3, "Files processed: 3 of 5"}, {4, "Files processed: 4 of 5"}};
    EXPECT_EQ(progress, expected);

    EXPECT_EQ(boxes.Texts(), Texts {"Search completed.\n\nOriginal files found: 3.\n\nTotal files processed: 5"});
    EXPECT_EQ(Shown(IDC_START), "Search for duplicates");
    EXPECT_EQ(IdleProblems(), Texts {});
    EXPECT_EQ(Shown(IDC_TIME_LEFT), "Time left: 0:0:0");
    EXPECT_EQ(Shown(IDC_TOTAL_TIME), "Total time: 0:0:5");
    EXPECT_EQ(Shown(IDC_FILES_PROCESSED), "Files processed: 5 of 5");
    // Five files less the three originals.
    EXPECT_EQ(Shown(IDC_DUPLICATES_FOUND), "Duplicates found: 2");

    const CListCtrl& originals = List(IDC_ORIGINALS);
    ASSERT_EQ(screen::ShownRowCount(originals), 3);
    // Rows are looked up by path, so the test does not depend on the order in which the folder was
    // walked.
    const int a = originals.FindItemWithText(0, "a1.mp3");
    ASSERT_NE(a, -1);
    EXPECT_EQ(screen::ShownCell(originals, a, 1), "A");
    // The third column counts the duplicates, here a2 and a3, without the original itself.
    EXPECT_EQ(screen::ShownCell(originals, a, 2), "2");
    // The three alignments are joined, so that one comparison covers the columns from left to
    // right.
    EXPECT_EQ(screen::ShownAlignment(originals, a, 0) + screen::ShownAlignment(originals, a, 1)
            + screen::ShownAlignment(originals, a, 2),
        "leftcenterright");
    EXPECT_FALSE(screen::IsShownChecked(originals, a));
}

TEST_F(SearchOnScreen, TimeLeftShowsTheEstimateBeforeEachStep)
{
    ThreeSongsFiveFiles();
    Texts timeLeft;
    // Reads the label as each file begins. The estimate made after the first file still counts
    // from position 0, which gives 5 x 1 s at the second call; the last one seen here counts from
    // 3 and gives 2 s.
    test_support::SignatureCalls calls([&](const std::string&, int) { timeLeft.push_back(Shown(IDC_TIME_LEFT)); });
    StartSearch();
    // The first call sees the template's text; each later one the estimate
    // made after the file before: (5 - position) x 1 s.
    EXPECT_EQ(timeLeft,
        (Texts {"Time left: 0:0:0", "Time left: 0:0:5", "Time left: 0:0:4", "Time left: 0:0:3", "Time left: 0:0:2"}));
}

TEST_F(SearchOnScreen, StopButtonEndsTheRunAfterTheFileInHand)
{
    ThreeSongsFiveFiles();
    // The click is posted, so it arrives as a user's would, when the search handles its events
    // between files. By then two files have been signed.
    test_support::SignatureCalls calls([&](const std::string&, int call) {
        if (call == 1)
            test_support::PostToEventQueue([this] { ClickButton(IDC_START); });
    });
    StartSearch();

    // The stop takes effect once the file in hand is finished, so the other three are never
    // signed.
    EXPECT_EQ(calls.Count(), 2);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    // rfind with position 0 can match only at the very start, which makes this a test for the
    // beginning of the text.
    EXPECT_EQ(boxes.Texts()[0].rfind("Search stopped.", 0), 0u) << boxes.Texts()[0];
    EXPECT_NE(boxes.Texts()[0].find("Total files processed: 2"), std::string::npos) << boxes.Texts()[0];
    EXPECT_EQ(Shown(IDC_START), "Search for duplicates");
    EXPECT_EQ(Shown(IDC_FILES_PROCESSED), "Files processed: 2 of 5");
    EXPECT_EQ(IdleProblems(), Texts {});
}

TEST_F(SearchOnScreen, SecondPressWhileAStopUnwindsRunsANewSearchInsideTheOld)
{
    ThreeSongsFiveFiles();
    // Keeps the pair of clicks to a single time, whatever call numbers the inner run brings.
    bool pressed = false;
    test_support::SignatureCalls calls([&](const std::string&, int call) {
        if (call == 1 && !pressed) {
            pressed = true;
            test_support::PostToEventQueue([this] {
                // Both clicks fall within one event. The first only asks the old run to stop. The
                // second finds that run still on the stack, and the new search starts and finishes
                // on top of it before the old one can return.
                ClickButton(IDC_START); // stop
                ClickButton(IDC_START); // and at once start again
            });
        }
    });
    StartSearch();

    // The inner run signs all five, the outer had signed two.
    EXPECT_EQ(calls.Count(), 7);
    // The inner run ends first, so its complete summary comes before the one of the stopped outer
    // run. Neither may be lost or shown twice.
    ASSERT_EQ(boxes.Texts().size(), 2u);
    EXPECT_EQ(boxes.Texts()[0], "Search completed.\n\nOriginal files found: 3.\n\nTotal files processed: 5");
    EXPECT_EQ(boxes.Texts()[1].rfind("Search stopped.", 0), 0u) << boxes.Texts()[1];
    EXPECT_EQ(Shown(IDC_START), "Search for duplicates");
    // After both runs have returned, the controls must be free again and the progress bar hidden,
    // although the outer run finishes last.
    EXPECT_EQ(IdleProblems(), Texts {});
    EXPECT_TRUE(screen::IsWindowShown(dialog));
}

TEST_F(SearchOnScreen, EscDuringARunNeitherStopsItNorEndsTheDialog)
{
    ThreeSongsFiveFiles();
    test_support::SignatureCalls calls([&](const std::string&, int call) {
        if (call == 1)
            test_support::PostToEventQueue([this] { screen::PressKey(dialog, screen::Key::Escape); });
    });
    StartSearch();
    // All five files are signed, so the key did not cut the run short.
    EXPECT_EQ(calls.Count(), 5);
    EXPECT_FALSE(dialog.HasEnded());
    EXPECT_TRUE(screen::IsWindowShown(dialog));
}

TEST_F(SearchOnScreen, EnterDuringARunIsTheStopButton)
{
    ThreeSongsFiveFiles();
    test_support::SignatureCalls calls([&](const std::string&, int call) {
        if (call == 1)
            test_support::PostToEventQueue([this] { screen::PressKey(dialog, screen::Key::Enter); });
    });
    StartSearch();
    // The same count as after a click on the stop button.
    EXPECT_EQ(calls.Count(), 2);
}

TEST_F(SearchOnScreen, AboutBoxDuringARunHoldsTheSearchUntilItIsClosed)
{
    ThreeSongsFiveFiles();
    // Stays at -1 if the box never appears, which no real count could be mistaken for.
    int callsWhileAboutShown = -1;
    test_support::SignatureCalls calls([&](const std::string&, int call) {
        if (call != 1)
            return;
        // The event refers to local variables of the test. That holds because the event is handled
        // during StartSearch, while they are alive.
        test_support::PostToEventQueue([&] {
            // Must be set up before the menu is opened: the box is modal, so the call that opens
            // it returns only after this handler has closed the box.
            screen::WhenDialogRuns(IDD_ABOUT, [&](CDialog& about) {
                callsWhileAboutShown = calls.Count();
                screen::Click(*about.GetDlgItem(IDOK));
            });
            screen::OpenSystemMenu(dialog, screen::MenuOpening::AltSpace, "&About Corvanta...");
        });
    });
    StartSearch();
    // The two files signed before the box opened; the count is read while it is up.
    EXPECT_EQ(callsWhileAboutShown, 2);
    EXPECT_EQ(calls.Count(), 5) << "the search goes on once the box is closed";
    // The only message box is the summary of the search.
    EXPECT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(screen::RunningModalDialog(), nullptr);
}

TEST_F(SearchOnScreen, CloseDuringARunStopsItAndClosesOnceTheWalkHasUnwound)
{
    const std::pair<const char*, std::function<void(CDupSearchDlg&)>> closings[] = {
        {"close button", [](CDupSearchDlg& d) { screen::CloseWindow(d); }},
        {"Alt+F4", [](CDupSearchDlg& d) { screen::PressKey(d, screen::Key::AltF4); }},
    };
    ThreeSongsFiveFiles();
    for (const auto& [how, close] : closings) {
        // A dialog of its own for each way of closing, because the test needs the result of
        // DoModal and a closed dialog is not used again.
        CDupSearchDlg closing;
        bool runningAfterClose = false;
        // The way of closing is copied into the callback by name, and the rest is captured by
        // reference.
        test_support::SignatureCalls calls([&, close = close](const std::string&, int call) {
            if (call == 1)
                test_support::PostToEventQueue([&] {
                    close(closing);
                    // Read straight after the close returns: the window must still be there, since
                    // the search further up the stack is using it.
                    runningAfterClose = screen::IsWindowShown(closing);
                });
        });
        // Posted before DoModal, which does not return until the dialog ends. The event is handled
        // in the dialog's own loop, and the whole search runs inside it.
        test_support::PostToEventQueue([&] {
            screen::TypeInto(*closing.GetDlgItem(IDC_DIRECTORY), tree.Root());
            screen::Click(*closing.GetDlgItem(IDC_START));
        });
        EXPECT_EQ(closing.DoModal(), IDCANCEL) << how;
        EXPECT_TRUE(runningAfterClose) << how << ": the window waits for the walk";
        // As with the stop button, the file in hand is finished and no other is begun.
        EXPECT_EQ(calls.Count(), 2) << how;
        EXPECT_FALSE(screen::IsWindowShown(closing)) << how;
        EXPECT_EQ(static_cast<CListCtrl*>(closing.GetDlgItem(IDC_ORIGINALS))->GetItemCount(), 0) << how;
    }
    EXPECT_EQ(boxes.Texts(), Texts {}) << "a closing window shows no summary";
}

// The result lists under the user's clicks, after a search.
class ResultListsOnScreen : public SearchOnScreen {
protected:
    void SetUp() override
    {
        // The base must show the dialog first, since the search types into its controls. The
        // summary is then cleared, so that the tests start with no box recorded.
        SearchOnScreen::SetUp();
        ThreeSongsFiveFiles();
        StartSearch();
        boxes.Clear();
        // The row numbers hold only while the table is unchanged, so a test that clears it must
        // not use them afterwards.
        a = List(IDC_ORIGINALS).FindItemWithText(0, "a1.mp3");
        b = List(IDC_ORIGINALS).FindItemWithText(0, "b.mp3");
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a row
        // of -1.
        ASSERT_NE(a, -1);
        ASSERT_NE(b, -1);
    }
    int a = -1;
    int b = -1;
};

TEST_F(ResultListsOnScreen, ClickingARowSelectsFocusesMarksItAndShowsItsDuplicates)
{
    CListCtrl& originals = List(IDC_ORIGINALS);
    screen::ClickRow(originals, a);
    // Compared with both flags together, because a plain test for non-zero would pass with only
    // one of them set.
    EXPECT_TRUE(originals.GetItemState(a, LVIS_SELECTED | LVIS_FOCUSED) == (LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_EQ(originals.GetSelectionMark(), a);
    const CListCtrl& duplicates = List(IDC_DUPLICATES);
    ASSERT_EQ(screen::ShownRowCount(duplicates), 2);
    // Both names are joined, so the order of the duplicates is checked as well.
    EXPECT_EQ(screen::ShownCell(duplicates, 0, 0) + " " + screen::ShownCell(duplicates, 1, 0), "a2.mp3 sub/a3.mp3");

    // Single selection: a Ctrl-click moves the selection.
    screen::ClickRow(originals, b, screen::Modifier::Control);
    // The state kept by the control and what is drawn are checked apart, since one could change
    // without the other.
    EXPECT_FALSE(originals.GetItemState(a, LVIS_SELECTED));
    EXPECT_TRUE(originals.GetItemState(b, LVIS_SELECTED));
    EXPECT_FALSE(screen::IsShownSelected(originals, a));
    EXPECT_EQ(originals.GetSelectionMark(), b);
    EXPECT_EQ(screen::ShownRowCount(duplicates), 0) << "b has no duplicates";
}

TEST_F(ResultListsOnScreen, DuplicatesListTakesSeveralRows)
{
    screen::ClickRow(List(IDC_ORIGINALS), a);
    CListCtrl& duplicates = List(IDC_DUPLICATES);
    screen::ClickRow(duplicates, 0);
    screen::ClickRow(duplicates, 1, screen::Modifier::Control);
    EXPECT_TRUE(duplicates.GetItemState(0, LVIS_SELECTED));
    EXPECT_TRUE(duplicates.GetItemState(1, LVIS_SELECTED));
    // Searching from -1 starts before the first row, so this finds the lowest selected one. Row 0
    // must have kept its selection when row 1 was added.
    EXPECT_EQ(duplicates.GetNextItem(-1, LVNI_SELECTED), 0);
}

TEST_F(ResultListsOnScreen, CheckBoxClickChecksTheGroupAndTheButtonsShowIt)
{
    CListCtrl& originals = List(IDC_ORIGINALS);
    // The first click ticks the box and the second clears it, so the table is back to no ticks
    // before the buttons are tried.
    screen::ClickCheckBox(originals, a);
    EXPECT_TRUE(originals.GetCheck(a));
    EXPECT_TRUE(screen::IsShownChecked(originals, a));
    screen::ClickCheckBox(originals, a);
    EXPECT_FALSE(originals.GetCheck(a));

    ClickButton(IDC_SELECT_ALL);
    for (int row = 0; row < originals.GetItemCount(); ++row)
        EXPECT_TRUE(screen::IsShownChecked(originals, row)) << row;
    // With each row ticked by the button before, inverting must leave none ticked.
    ClickButton(IDC_INVERT);
    for (int row = 0; row < originals.GetItemCount(); ++row)
        EXPECT_FALSE(screen::IsShownChecked(originals, row)) << row;
}

// Focus in "Duplicate files": the group shown keeps its mark in "Original
// files", paler than where the keys go but plainly apart from the rows
// around it; the duplicates list shows no selection once it loses the focus.
TEST_F(ResultListsOnScreen, TheShownGroupStaysMarkedWhileTheDuplicatesHaveTheFocus)
{
    CListCtrl& originals = List(IDC_ORIGINALS);
    CListCtrl& duplicates = List(IDC_DUPLICATES);
    screen::ClickRow(originals, a);
    // Row b is not selected and so gives the plain background that the other colours are held
    // against.
    const std::uint32_t background = screen::DrawnRowColour(originals, b);
    const std::uint32_t focusedSelection = screen::DrawnRowColour(originals, a);
    EXPECT_NE(focusedSelection, background);
    EXPECT_TRUE(screen::IsRowFramed(originals, a)) << "the focus frame";
    EXPECT_FALSE(screen::IsRowFramed(originals, b));

    screen::ClickRow(duplicates, 1);
    ASSERT_TRUE(screen::HasFocus(duplicates));
    // A third colour is expected here, equal neither to the background nor to the selection of a
    // focused list.
    const std::uint32_t kept = screen::DrawnRowColour(originals, a);
    EXPECT_NE(kept, background) << "the original's row stays marked";
    EXPECT_NE(kept, focusedSelection) << "and not as where the keys go";
    EXPECT_EQ(screen::DrawnRowColour(originals, b), background);
    EXPECT_FALSE(screen::IsRowFramed(originals, a)) << "the focus frame went with the focus";
    // The colour of an active selection moves to the list that now has the focus.
    EXPECT_EQ(screen::DrawnRowColour(duplicates, 1), focusedSelection);
    EXPECT_TRUE(screen::IsRowFramed(duplicates, 1));
    EXPECT_NE(screen::DrawnRowColour(duplicates, 0), focusedSelection);

    // The focus goes to neither list. The selected duplicate must then look like the unselected
    // row beside it, while the original keeps the paler mark.
    screen::Focus(Item(IDC_DIRECTORY));
    EXPECT_FALSE(screen::IsSelectionDrawn(duplicates));
    EXPECT_EQ(screen::DrawnRowColour(duplicates, 1), screen::DrawnRowColour(duplicates, 0));
    EXPECT_TRUE(duplicates.GetItemState(1, LVIS_SELECTED)) << "only the drawing hides it";
    EXPECT_EQ(screen::DrawnRowColour(originals, a), kept);
    screen::Focus(duplicates);
    EXPECT_TRUE(screen::IsSelectionDrawn(duplicates));
}

// A list that has the focus before any of its rows has shows it too.
TEST_F(ResultListsOnScreen, AListFocusedBeforeAnyRowShowsItsFocus)
{
    // No row has been clicked yet: the originals hold rows but none has the focus, and the
    // duplicates list is empty.
    for (int id : {IDC_ORIGINALS, IDC_DUPLICATES}) {
        SCOPED_TRACE(id);
        CListCtrl& list = List(id);
        // Moves the focus away before each first picture; on the second round it would otherwise
        // still be in the originals.
        screen::Focus(Item(IDC_DIRECTORY));
        const std::vector<std::uint32_t> without = screen::DrawnPixels(list);
        screen::Focus(list);
        // Makes sure that no row has the focus, so the difference in the pictures must come from
        // the list itself and not from a row's frame.
        ASSERT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), -1);
        EXPECT_NE(screen::DrawnPixels(list), without);
    }
}

// Every button shows when it has the focus, from the start, before any key
// has moved the focus.
TEST_F(SearchOnScreen, TheFocusShowsOnEveryButtonFromTheStart)
{
    for (int id : {IDC_BROWSE, IDC_START, IDC_CLEAR, IDC_SELECT_ALL, IDC_DESELECT_ALL, IDC_INVERT, IDCANCEL}) {
        SCOPED_TRACE(id);
        // Each button is drawn once without the focus and once with it. The focus has to leave the
        // button before it first, so that each round starts from the same place.
        screen::Focus(Item(IDC_DIRECTORY));
        const std::vector<std::uint32_t> without = screen::DrawnPixels(Item(id));
        screen::Focus(Item(id));
        // If the button did not take the focus, comparing the pictures would say nothing about how
        // focus is drawn.
        ASSERT_TRUE(screen::HasFocus(Item(id)));
        EXPECT_NE(screen::DrawnPixels(Item(id)), without);
    }
}

TEST_F(ResultListsOnScreen, ClearEmptiesBothListsOnScreen)
{
    // Fills the duplicates list first; otherwise it would be empty before the press and would
    // prove nothing.
    screen::ClickRow(List(IDC_ORIGINALS), a);
    ClickButton(IDC_CLEAR);
    EXPECT_EQ(screen::ShownRowCount(List(IDC_ORIGINALS)), 0);
    EXPECT_EQ(screen::ShownRowCount(List(IDC_DUPLICATES)), 0);
}

TEST_F(SearchOnScreen, LongPathsKeepTheirFileNameInSightAndWholeInTheTooltip)
{
    // Used twice in each path, so that neither list can be wide enough for it.
    const std::string folder = "A very long album folder name that no column is wide enough to show";
    const std::string original = folder + "/" + folder + "/01 the track.mp3";
    const std::string duplicate = folder + "/" + folder + "/02 the copy.mp3";
    tree.File(original, SignatureContent("one"), 2000);
    tree.File(duplicate, SignatureContent("one"), 1000);
    StartSearch();
    CListCtrl& originals = List(IDC_ORIGINALS);
    ASSERT_EQ(screen::ShownRowCount(originals), 1);
    screen::ClickRow(originals, 0);
    CListCtrl& duplicates = List(IDC_DUPLICATES);
    ASSERT_EQ(screen::ShownRowCount(duplicates), 1);

    // The ellipsis character as its three bytes in UTF-8.
    const std::string ellipsis = "\xe2\x80\xa6";
    for (const auto& [list, path, name] : {std::tuple {&originals, original, std::string("01 the track.mp3")},
             std::tuple {&duplicates, duplicate, std::string("02 the copy.mp3")}}) {
        SCOPED_TRACE(path);
        // The cell keeps the whole path. Only the drawn text is shortened, in the middle, so that
        // the beginning and the file name both remain.
        EXPECT_EQ(screen::ShownCell(*list, 0, 0), path);
        const std::string drawn = screen::DrawnCell(*list, 0, 0);
        EXPECT_NE(drawn.find(ellipsis), std::string::npos) << drawn;
        EXPECT_TRUE(drawn.ends_with(name)) << drawn;
        EXPECT_TRUE(drawn.starts_with("A ")) << drawn;
        EXPECT_EQ(screen::ShownToolTip(*list, 0, 0), path);
    }
}

// At every window size the path column takes the width the other columns
// leave; the file name stays whole while it fits, and at the smallest size
// its end is still in sight. The sizes stand right-aligned beside.
TEST_F(SearchOnScreen, PathsFillTheirColumnAndKeepTheNameInSightAtEverySize)
{
    const std::string original = "Downloads/Broken/knolls (partial download).mp3";
    const std::string duplicate = "Downloads/Broken/Old copies/knolls (partial download) 128.mp3";
    tree.File(original, SignatureContent("k"), 3000);
    tree.File(duplicate, SignatureContent("k"), 1000);
    StartSearch();
    CListCtrl& originals = List(IDC_ORIGINALS);
    CListCtrl& duplicates = List(IDC_DUPLICATES);
    screen::ClickRow(originals, 0);
    ASSERT_EQ(screen::ShownRowCount(duplicates), 1);
    const std::string ellipsis = "\xe2\x80\xa6";
    // Taken before the first resize, because the larger size is worked out from it.
    const screen::Size start = screen::WindowSize(dialog);

    struct Case {
        const char* name;
        screen::Size size;
        bool nameWhole; // false: only its end is in sight
    };
    // A request for 1 by 1 leaves it to the window to stop at the smallest size it accepts.
    for (const Case& c : {Case {"template", start, true}, Case {"larger", {start.width + 300, start.height}, true},
             Case {"smallest", {1, 1}, false}}) {
        SCOPED_TRACE(c.name);
        screen::ResizeWindow(dialog, c.size);
        // The size stands in column 3 of the originals but in column 1 of the duplicates. Its
        // tooltip gives the exact bytes, so 3000 reads "3,000 bytes".
        for (const auto& [list, path, sizeColumn, tip] : {std::tuple {&originals, original, 3, "3,000 bytes"},
                 std::tuple {&duplicates, duplicate, 1, "1,000 bytes"}}) {
            SCOPED_TRACE(path);
            const std::string name = path.substr(path.rfind('/') + 1);
            const std::string drawn = screen::DrawnCell(*list, 0, 0);
            // A path that fits is drawn unchanged and needs no ellipsis. Otherwise the slash and
            // the whole name must be left at the end. At the smallest size the last six characters
            // are enough: "d).mp3" for the original and "28.mp3" for the duplicate.
            if (drawn != path) {
                EXPECT_NE(drawn.find(ellipsis), std::string::npos) << drawn;
                EXPECT_TRUE(drawn.ends_with(c.nameWhole ? "/" + name : name.substr(name.size() - 6))) << drawn;
            }
            // The widths are added up afresh for each size and list. A sum below the row's width
            // would mean a gap, and one above it a column partly out of sight.
            int columns = 0;
            for (int column = 0; column < list->GetColumnCount(); ++column)
                columns += screen::ShownColumnWidth(*list, column);
            if (c.nameWhole) {
                EXPECT_EQ(columns, screen::ShownRowWidth(*list)) << "the columns fill the list";
            }
            EXPECT_EQ(screen::ShownAlignment(*list, 0, sizeColumn), "right");
            EXPECT_EQ(screen::ShownToolTip(*list, 0, sizeColumn), tip);
        }
    }
}

TEST_F(SearchOnScreen, FileNamesAreShownDecodedAndKeptAsBytes)
{
    // The same accented letter in two encodings: two bytes in UTF-8, a single one in Latin-1.
    const std::string utf8 = "Caf\xc3\xa9.mp3";
    const std::string latin1 = "Caf\xe9.mp3"; // not valid UTF-8
    tree.File(utf8, SignatureContent("one"));
    tree.File(latin1, SignatureContent("two"));
    StartSearch();
    const CListCtrl& originals = List(IDC_ORIGINALS);
    // Both lookups use the raw bytes, so they succeed only if the table keeps names exactly as the
    // file system gave them.
    const int shownUtf8 = originals.FindItemWithText(0, utf8.c_str());
    const int kept = originals.FindItemWithText(0, latin1.c_str());
    ASSERT_NE(shownUtf8, -1);
    ASSERT_NE(kept, -1) << "the bytes reach the table untouched";
    EXPECT_EQ(screen::ShownCell(originals, shownUtf8, 0), utf8);
    // The click makes the list handle and show the row whose name cannot be decoded, after which
    // its bytes are compared again.
    screen::ClickRow(List(IDC_ORIGINALS), kept);
    EXPECT_EQ(originals.GetItemText(kept, 0), latin1.c_str()) << "showing it changes nothing";
}

} // namespace
