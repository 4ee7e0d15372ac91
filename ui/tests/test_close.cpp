// Closing the main dialog: the library, the table and the bold labels go, at
// once when idle, and only after the walk has unwound during a search.
#include <gtest/gtest.h>

#include "DialogControls.h"
#include "platform/Module.h"
#include "test_support/EventQueue.h"
#include "test_support/FixtureTree.h"
#include "test_support/MessageBoxes.h"
#include "test_support/SignatureLibrary.h"

namespace {

using test_support::SignatureContent;

// While the dialog is open these must be bold; after closing each must be back on the dialog's own
// font.
constexpr int kBoldLabels[] = {IDC_LBL_SETTINGS, IDC_LBL_ORIGINALS, IDC_TIME_LEFT, IDC_DUPLICATES_FOUND};

// GetModuleHandleA finds a module that is already loaded and takes no reference to it, so asking
// here does not keep the library loaded.
bool LibraryLoaded()
{
    return GetModuleHandleA("trm.dll") != nullptr;
}

// A control without a font counts as not bold; the null check has to come before GetLogFont.
bool ShownBold(const CWnd& control)
{
    LOGFONT logFont {};
    return control.GetFont() && control.GetFont()->GetLogFont(&logFont) && logFont.lfWeight == FW_BOLD;
}

// Member order matters: the dialog is destroyed before the recorder, the tree and the library
// folder it works with, and the controls helper, which only holds a reference to the dialog, goes
// before it.
class Close : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dialog.Create()); }
    void ExpectClosedAndCleanedUp()
    {
        EXPECT_TRUE(dialog.HasEnded());
        EXPECT_EQ(dialog.ModalResult(), IDCANCEL);
        EXPECT_FALSE(LibraryLoaded());
        EXPECT_EQ(controls.Originals().GetItemCount(), 0);
        for (int id : kBoldLabels)
            EXPECT_EQ(controls.Item(id).GetFont(), dialog.GetFont()) << "label " << id << " keeps no freed font";
    }

    // Loaded once, by this dialog only, so a release shows.
    test_support::ScopedLibraryFolder library {test_support::TestSignatureLibraryFolder()};
    test_support::FixtureTree tree;
    test_support::MessageBoxRecorder boxes;
    CDupSearchDlg dialog;
    ui_tests::DialogControls controls {dialog};
};

TEST_F(Close, WhenIdleReleasesEverythingAndEndsTheDialog)
{
    ASSERT_TRUE(LibraryLoaded());
    for (int id : kBoldLabels)
        ASSERT_TRUE(ShownBold(controls.Item(id))) << id;
    tree.File("a.mp3", SignatureContent("same"), 2000);
    tree.File("b.mp3", SignatureContent("same"), 1000);
    controls.Search(tree.Root());
    ASSERT_EQ(controls.ShownRows(), (ui_tests::Rows {{"a.mp3", "same", "1"}}));
    boxes.Clear();

    // SendMessage returns only after the close has been handled, so the checks can follow at once.
    dialog.SendMessage(WM_CLOSE);
    ExpectClosedAndCleanedUp();
    dialog.SendMessage(WM_CLOSE); // nothing left to free twice
    ExpectClosedAndCleanedUp();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> {});
}

struct DuringRunCase {
    const char* name;
    std::vector<int> postedAtSecondCall; // button ids, 0 for the close command
};

void PrintTo(const DuringRunCase& c, std::ostream* out)
{
    *out << c.name;
}

class CloseDuringRun : public Close, public testing::WithParamInterface<DuringRunCase> {};

// The five files have five different signatures, so a search left alone would sign five times. The
// commands are posted during the second call (index 1, counted from zero), and the total must stay
// at 2. In CloseThenStart a start press that began a new search would raise that count.
TEST_P(CloseDuringRun, StopsTheSearchAndCleansUpAfterItUnwound)
{
    for (int i = 0; i < 5; ++i)
        tree.File("f" + std::to_string(i) + ".mp3", SignatureContent("s" + std::to_string(i)));
    int callsWithoutLibrary = 0;
    test_support::SignatureCalls calls([&](const std::string&, int index) {
        // Counted on each signing call, so a close that unloaded the library before the walk had
        // finished would show here.
        if (!LibraryLoaded())
            ++callsWithoutLibrary;
        if (index == 1)
            for (int id : GetParam().postedAtSecondCall)
                id == 0 ? test_support::PostClose(dialog) : test_support::PostButtonPress(dialog, id);
    });
    controls.Search(tree.Root());

    EXPECT_EQ(calls.Count(), 2) << "the file in hand is finished, nothing more is signed";
    EXPECT_EQ(callsWithoutLibrary, 0);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> {}) << "no summary for a closed window";
    EXPECT_EQ(controls.Label(IDC_START), "Search for duplicates");
    ExpectClosedAndCleanedUp();
}

INSTANTIATE_TEST_SUITE_P(Orders, CloseDuringRun,
    testing::Values(DuringRunCase {"Close", {0}}, DuringRunCase {"StopThenClose", {IDC_START, 0}},
        DuringRunCase {"CloseThenStart", {0, IDC_START}}, DuringRunCase {"CloseTwice", {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The callback runs while Search is still on the stack, so the close it sends can only be noted
// there. The cleanup is checked once Search has returned.
TEST_F(Close, WhileTheSummaryIsShownWaitsForIt)
{
    tree.File("a.mp3", SignatureContent("a"));
    boxes.WhileShown([&](const platform::ShownMessage&) {
        dialog.SendMessage(WM_CLOSE);
        EXPECT_TRUE(LibraryLoaded()) << "the run is still on the stack";
        EXPECT_FALSE(dialog.HasEnded());
    });
    controls.Search(tree.Root());
    EXPECT_EQ(boxes.Texts().size(), 1u);
    ExpectClosedAndCleanedUp();
}

} // namespace
