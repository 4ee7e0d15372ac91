// Closing the main dialog: the library, the table and the bold font go, at
// once when idle, and only after the walk has unwound during a search.
#include <gtest/gtest.h>

#include "DialogUnderTest.h"
#include "platform/Module.h"
#include "test_support/EventQueue.h"
#include "test_support/FixtureTree.h"
#include "test_support/MessageBoxes.h"
#include "test_support/SignatureLibrary.h"

namespace {

using test_support::SignatureContent;

bool LibraryLoaded()
{
    // Looks the module up without loading it or adding a reference, so the answer turns false once
    // the last holder has let go.
    return GetModuleHandleA("trm.dll") != nullptr;
}

class Close : public testing::Test {
protected:
    void ExpectClosedAndCleanedUp()
    {
        EXPECT_TRUE(dialog.HasEnded());
        EXPECT_EQ(dialog.ModalResult(), IDCANCEL);
        EXPECT_FALSE(LibraryLoaded());
        EXPECT_EQ(dialog.m_lstOriginals.GetItemCount(), 0);
        EXPECT_EQ(dialog.m_pBoldFont, nullptr);
        // A label that kept the bold font after its release would refer to a deleted object, so
        // each has to be back on the dialog's own font.
        for (int id : {IDC_LBL_SETTINGS, IDC_LBL_ORIGINALS, IDC_TIME_LEFT, IDC_DUPLICATES_FOUND})
            EXPECT_EQ(dialog.GetDlgItem(id)->GetFont(), dialog.GetFont()) << "label " << id;
    }

    // Loaded once, by this dialog only, so a release shows.
    test_support::ScopedLibraryFolder library {test_support::TestSignatureLibraryFolder()};
    test_support::FixtureTree tree;
    test_support::MessageBoxRecorder boxes;
    // Declared last, so that the library folder and the message box recorder are in place when the
    // dialog is created, and outlive it.
    DialogUnderTest dialog;
};

TEST_F(Close, WhenIdleReleasesEverythingAndEndsTheDialog)
{
    ASSERT_TRUE(LibraryLoaded());
    ASSERT_NE(dialog.m_pBoldFont, nullptr);
    // With a duplicate in the row, the close has a list to release and not just an empty table.
    const int row = dialog.AddOriginalRow("a.mp3", "sig");
    dialog.AddDuplicate(row, "b.mp3");

    dialog.SendMessage(WM_CLOSE);
    ExpectClosedAndCleanedUp();
    dialog.SendMessage(WM_CLOSE); // nothing left to free twice
    EXPECT_EQ(dialog.m_pBoldFont, nullptr);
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

TEST_P(CloseDuringRun, StopsTheSearchAndCleansUpAfterItUnwound)
{
    // Five files, so that a search deaf to the close would go well past the two calls expected
    // below.
    for (int i = 0; i < 5; ++i)
        tree.File("f" + std::to_string(i) + ".mp3", SignatureContent("s" + std::to_string(i)));
    int callsWithoutLibrary = 0;
    test_support::SignatureCalls calls([&](const std::string&, int index) {
        // Checked inside the call, because a library released too early, in the middle of the
        // walk, could not be told afterwards from one released in time.
        if (!LibraryLoaded())
            ++callsWithoutLibrary;
        // Indexes start at 0, so this is the second file, with three still to come.
        if (index == 1)
            for (int id : GetParam().postedAtSecondCall)
                id == 0 ? test_support::PostClose(dialog) : test_support::PostButtonPress(dialog, id);
    });
    dialog.SetDlgItemText(IDC_DIRECTORY, tree.Root().c_str());
    test_support::PressButton(dialog, IDC_START);

    EXPECT_EQ(calls.Count(), 2) << "the file in hand is finished, nothing more is signed";
    EXPECT_EQ(callsWithoutLibrary, 0);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> {}) << "no summary for a closed window";
    EXPECT_FALSE(dialog.m_bSearching);
    ExpectClosedAndCleanedUp();
}

// During a run the start button means stop. Pressed after a close, it must not begin a new search
// or keep the dialog open.
INSTANTIATE_TEST_SUITE_P(Orders, CloseDuringRun,
    testing::Values(DuringRunCase {"Close", {0}}, DuringRunCase {"StopThenClose", {IDC_START, 0}},
        DuringRunCase {"CloseThenStart", {0, IDC_START}}, DuringRunCase {"CloseTwice", {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Close, WhileTheSummaryIsShownWaitsForIt)
{
    // A single file lets the run reach its end by itself, so that the close meets the summary box
    // and not the walk.
    tree.File("a.mp3", SignatureContent("a"));
    boxes.WhileShown([&](const platform::ShownMessage&) {
        // Sent from within the box, while the button press further up the stack has not returned:
        // the close has to be remembered and carried out only after the run is done.
        dialog.SendMessage(WM_CLOSE);
        EXPECT_TRUE(LibraryLoaded()) << "the run is still on the stack";
        EXPECT_FALSE(dialog.HasEnded());
    });
    dialog.SetDlgItemText(IDC_DIRECTORY, tree.Root().c_str());
    test_support::PressButton(dialog, IDC_START);
    EXPECT_EQ(boxes.Texts().size(), 1u);
    ExpectClosedAndCleanedUp();
}

} // namespace
