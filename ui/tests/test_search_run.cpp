// A search run through the "Start search" button, read from the controls:
// the two passes, the labels, the time estimate, the summary, stopping, the
// settings the run takes from the filter and recurse boxes, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "DialogControls.h"
#include "platform/Messages.h"
#include "test_support/EventQueue.h"
#include "test_support/FakeClock.h"
#include "test_support/FixtureTree.h"
#include "test_support/MessageBoxes.h"
#include "test_support/SignatureLibrary.h"
#include "test_support/WalkOrder.h"

namespace {

using test_support::FailingContent;
using test_support::SignatureContent;
using ui_tests::kLocked;
using ui_tests::Rows;
using ui_tests::Texts;

// The four label texts read at one moment. The defaulted comparison covers all four, so one
// expectation can check a whole display state, and the stream operator below lets a failed one
// print both states.
struct Labels {
    std::string timeLeft, totalTime, processed, duplicates;
    bool operator==(const Labels&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Labels& l)
{
    return out << "{" << l.timeLeft << " | " << l.totalTime << " | " << l.processed << " | " << l.duplicates << "}";
}

Labels LabelsOf(const ui_tests::DialogControls& controls)
{
    return {controls.Label(IDC_TIME_LEFT), controls.Label(IDC_TOTAL_TIME), controls.Label(IDC_FILES_PROCESSED),
        controls.Label(IDC_DUPLICATES_FOUND)};
}

// Fixture for a run on a dialog that has been created but not yet searched. Tests act from inside
// the run in two ways: a SignatureCalls callback runs while a file is being signed, before its
// result is shown, and a task given to AfterThisFile runs once the display has taken that file in.
class SearchRun : public testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so no test reads controls of a
    // dialog that was not created.
    void SetUp() override { ASSERT_TRUE(dialog.Create()); }
    // The search runs inside this call: it returns when the run is over, which is why tests read
    // the summary and labels straight after it. Whatever has to happen during the run must be set
    // up or posted beforehand.
    void Start(const std::string& folder) { controls.Search(folder); }
    void Start() { Start(tree.Root()); }
    Labels Shown() const { return LabelsOf(controls); }
    // Files f0 .. f<n-1>.mp3 with signatures s0 ...; each call takes delayMs.
    void DistinctFiles(int n, unsigned delayMs = 0)
    {
        // Names and signatures depend on i alone, so a second call with the same n rewrites the
        // same files with a new delay instead of adding more. No two signatures match, so a run
        // that signs all n files finds n originals and no duplicates.
        for (int i = 0; i < n; ++i)
            tree.File("f" + std::to_string(i) + ".mp3", SignatureContent("s" + std::to_string(i), delayMs));
    }
    // Runs inside the next dispatch of pending messages, which follows the
    // display update of the file being signed now.
    void AfterThisFile(std::function<void()> task) { test_support::PostToEventQueue(std::move(task)); }

    // Declaration order matters. The clock, the tree and the box recorder are built before the
    // dialog and outlive it, and controls comes last because it is built from the dialog.
    test_support::FakeClock clock;
    test_support::FixtureTree tree;
    test_support::MessageBoxRecorder boxes;
    CDupSearchDlg dialog;
    ui_tests::DialogControls controls {dialog};
};

TEST_F(SearchRun, FillsTheTableAndEndsWithTheSummary)
{
    // The order in which the walk meets the three files is not known in advance, so they are
    // created first, the order is asked, and sizes are then given by position in that order rather
    // than by name.
    const auto order = [&] {
        for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
            tree.File(std::string("Album/") + name, "");
        return WalkOrder(tree.Path("Album"));
    }();
    // The last argument is the file size, and the largest file of a group becomes its original.
    // The second file met (5000) takes over from the first (3000), and the third (4000) does not
    // displace it, so both a change and a non-change of original are covered.
    tree.File("Album/" + order[0], SignatureContent("same"), 3000);
    tree.File("Album/" + order[1], SignatureContent("same"), 5000);
    tree.File("Album/" + order[2], SignatureContent("same"), 4000);
    tree.File("other.mp3", SignatureContent("other"));
    tree.File("broken.mp3", FailingContent());
    tree.File("upper.MP3", SignatureContent("upper"));
    tree.File("skipped.mp3.txt", SignatureContent("skipped"));

    std::vector<std::string> duringRun;
    test_support::SignatureCalls calls([&](const std::string&, int) {
        duringRun.clear();
        if (controls.Label(IDC_START) != "Stop search")
            duringRun.push_back("button reads " + controls.Label(IDC_START));
        for (int id : kLocked)
            if (controls.Enabled(id))
                duringRun.push_back("enabled: " + std::to_string(id));
        if (!controls.Enabled(IDC_START))
            duringRun.push_back("the stop button is disabled");
        if (!controls.Progress().IsWindowVisible())
            duringRun.push_back("no progress shown");
        // Starting at -1 makes a GetRange that writes nothing show up as a wrong range. The
        // expected end, 6, is the number of files the count pass found: three in Album plus other,
        // broken and upper.MP3, whose extension matches despite its case, but not skipped.mp3.txt.
        int lower = -1, upper = -1;
        controls.Progress().GetRange(lower, upper);
        if (lower != 0 || upper != 6)
            duringRun.push_back("progress range " + std::to_string(lower) + ".." + std::to_string(upper));
    });
    Start();

    EXPECT_EQ(calls.Count(), 6);
    EXPECT_EQ(duringRun, Texts {});
    // The failed file has a row of its own, so it is among the 4 originals (the "same" group,
    // other, upper, broken), but it is left out of the 5 processed here. The label below does
    // count it, giving 6 of 6. Duplicates are 6 files less 4 rows.
    EXPECT_EQ(boxes.Texts(), (Texts {"Search completed.\n\nOriginal files found: 4.\n\nTotal files processed: 5"}));
    EXPECT_EQ(Shown().processed, "Files processed: 6 of 6");
    EXPECT_EQ(Shown().duplicates, "Duplicates found: 2");
    EXPECT_EQ(Shown().timeLeft, "Time left: 0:0:0");
    EXPECT_EQ(controls.Label(IDC_START), "Search for duplicates");
    for (int id : kLocked)
        EXPECT_TRUE(controls.Enabled(id)) << id << ", also those the template disables";
    EXPECT_FALSE(controls.Progress().IsWindowVisible());
    const int group = controls.Originals().FindItemWithText(1, "same");
    // Must be fatal: a negative index from a failed search would become a huge size_t and read far
    // outside the rows.
    ASSERT_GE(group, 0);
    // A row is the path relative to the root, the signature and the number of duplicates. The
    // original is the 5000-byte file, with the other two counted under it.
    EXPECT_EQ(controls.ShownRows()[static_cast<size_t>(group)], (Texts {"Album/" + order[1], "same", "2"}));
}

// One setting of the two boxes and the files it should let through. The same set is expected
// twice, as the files signed and as the rows listed.
struct SettingsCase {
    const char* name;
    int filter; // the filter box's entry
    bool recurse;
    std::set<std::string> signedFiles;
};

// Found by gtest through the parameter's namespace. Without it a failing case would be printed as
// a dump of the struct's bytes. The other case types have one for the same reason.
void PrintTo(const SettingsCase& c, std::ostream* out)
{
    *out << c.name;
}

class SearchSettings : public SearchRun, public testing::WithParamInterface<SettingsCase> {};

TEST_P(SearchSettings, TheFilterAndRecurseBoxesDecideWhatIsSigned)
{
    const SettingsCase& c = GetParam();
    // The path doubles as the signature, so no two files fall into one group and each signed file
    // gets its own row. That is what allows the list of rows to be compared with the set of signed
    // files.
    for (const char* file : {"top.mp3", "top.ogg", "Album/inner.mp3", "Album/inner.ogg", "Album/notes.txt"})
        tree.File(file, SignatureContent(file));
    controls.ChooseFilter(c.filter);
    controls.SetRecurseBox(c.recurse);
    test_support::SignatureCalls calls;
    Start();

    std::set<std::string> signedFiles;
    // The library is given full paths while the table shows relative ones. Cutting the root and
    // one separator brings both to the same form.
    for (const std::string& path : calls.Paths())
        signedFiles.insert(path.substr(tree.Root().size() + 1));
    EXPECT_EQ(signedFiles, c.signedFiles);
    std::set<std::string> listed;
    for (const Texts& row : controls.ShownRows())
        listed.insert(row[0]);
    EXPECT_EQ(listed, c.signedFiles) << "relative paths below the root";
}

INSTANTIATE_TEST_SUITE_P(Boxes, SearchSettings,
    testing::Values(SettingsCase {"Mp3", 0, true, {"top.mp3", "Album/inner.mp3"}},
        SettingsCase {"Ogg", 1, true, {"top.ogg", "Album/inner.ogg"}},
        SettingsCase {"Both", 2, true, {"top.mp3", "top.ogg", "Album/inner.mp3", "Album/inner.ogg"}},
        SettingsCase {"Mp3WithoutRecursion", 0, false, {"top.mp3"}},
        SettingsCase {"BothWithoutRecursion", 2, false, {"top.mp3", "top.ogg"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SummaryCase {
    const char* name;
    // A function rather than a string, because the tree does not exist yet when the cases are
    // listed. The lambdas capture nothing, so they convert to this plain pointer.
    std::string (*folder)(const test_support::FixtureTree& tree);
    const char* processed;
    const char* duplicates;
    const char* box;
    int rows;
};

void PrintTo(const SummaryCase& c, std::ostream* out)
{
    *out << c.name;
}

class SearchSummary : public SearchRun, public testing::WithParamInterface<SummaryCase> {};

TEST_P(SearchSummary, ReportsWhatTheSignaturePassReturned)
{
    const SummaryCase& c = GetParam();
    tree.File("Sub/one.mp3", FailingContent());
    tree.File("Sub/two.mp3", FailingContent());
    Start(c.folder(tree));
    EXPECT_EQ(boxes.Texts(), Texts {c.box});
    EXPECT_EQ(Shown().processed, c.processed);
    EXPECT_EQ(Shown().duplicates, c.duplicates);
    // When every signature fails, both files still get rows and count as processed, 2 of 2 with 0
    // duplicates, and yet the box says that no files were found: the box goes by successful
    // signatures, not by rows.
    EXPECT_EQ(controls.Originals().GetItemCount(), c.rows);
    EXPECT_EQ(controls.Label(IDC_START), "Search for duplicates");
}

INSTANTIATE_TEST_SUITE_P(Results, SearchSummary,
    testing::Values(SummaryCase {"EmptyFolderText", [](const auto&) { return std::string(); },
                        "Files processed: 0 of -1", "Duplicates found: -1", "Please select valid path", 0},
        SummaryCase {"MissingFolder", [](const auto& t) { return t.Path("missing"); }, "Files processed: 0 of 0",
            "Duplicates found: 0", "No files found.", 0},
        SummaryCase {"EverySignatureFailed", [](const auto& t) { return t.Root(); }, "Files processed: 2 of 2",
            "Duplicates found: 0", "No files found.", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchRun, TenFilesOfOneSecondEach)
{
    DistinctFiles(10, 1000);
    std::vector<Labels> afterEach;
    test_support::SignatureCalls calls(
        [&](const std::string&, int) { AfterThisFile([&] { afterEach.push_back(Shown()); }); });
    Start();

    ASSERT_EQ(afterEach.size(), 10u);
    for (int k = 1; k <= 10; ++k) {
        // The estimate counts the file just signed as still to come, so after file k it is 11 - k
        // seconds, and 1 second even after the tenth. The duplicates text is taken from the first
        // snapshot, which requires it to stay unchanged during the run without fixing what it
        // says.
        const Labels expected {"Time left: 0:0:" + std::to_string(11 - k), "Total time: 0:0:" + std::to_string(k),
            "Files processed: " + std::to_string(k) + " of 10", afterEach[0].duplicates};
        EXPECT_EQ(afterEach[static_cast<size_t>(k - 1)], expected) << "after file " << k;
    }
    // The end of the run sets the time left to zero and fills in the duplicates, whereas the total
    // time and the processed count stay as the last file left them.
    EXPECT_EQ(Shown(),
        (Labels {"Time left: 0:0:0", "Total time: 0:0:10", "Files processed: 10 of 10", "Duplicates found: 0"}));
}

TEST_F(SearchRun, TimeLeftNeedsMoreThanThirtyTwoBitsOfMilliseconds)
{
    // Two files of 3,000,000 s each: 6e9 ms left after the first.
    DistinctFiles(2, 3'000'000'000u);
    std::vector<Labels> afterEach;
    test_support::SignatureCalls calls(
        [&](const std::string&, int) { AfterThisFile([&] { afterEach.push_back(Shown()); }); });
    Start();
    ASSERT_EQ(afterEach.size(), 2u);
    // The delay itself fits in 32 bits, but two files times 3e9 ms does not. 6,000,000 s is 1666 h
    // and 40 min; a product cut to 32 bits would show 473:37:12.
    EXPECT_EQ(afterEach[0].timeLeft, "Time left: 1666:40:0");
}

TEST_F(SearchRun, TheProgressHoldsAtItsEndWhenFilesAppearAfterTheCount)
{
    tree.Folder("a");
    tree.Folder("b");
    // The walk order of the two folders is asked while they are empty, so that the test knows
    // which one is read second and can still gain files after the first signature.
    const auto folders = WalkOrder(tree.Root());
    tree.File(folders[0] + "/1.mp3", SignatureContent("s0", 1000));
    tree.File(folders[1] + "/2.mp3", SignatureContent("s1", 1000));
    const std::string later = folders[1];
    std::vector<Labels> afterEach;
    std::vector<int> positions;
    // At index 0 the count pass is over with a total of 2, and the second folder has not been
    // walked yet. The two files added now are therefore signed, making four calls, though the
    // total never included them.
    test_support::SignatureCalls calls([&](const std::string&, int index) {
        if (index == 0) // the folder walked second gains two files
            for (const char* name : {"/x.mp3", "/y.mp3"})
                tree.File(later + name, SignatureContent(name, 1000));
        AfterThisFile([&] {
            afterEach.push_back(Shown());
            positions.push_back(controls.Progress().GetPos());
        });
    });
    Start();

    ASSERT_EQ(afterEach.size(), 4u);
    // The processed count and the bar go 1, 2, 2, 2. From the third file on more have been signed
    // than were counted, and the files left must not go below zero, or the estimate would turn
    // negative.
    for (size_t k = 0; k < afterEach.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(afterEach[k].processed, "Files processed: " + std::to_string(std::min<size_t>(k + 1, 2)) + " of 2");
        EXPECT_EQ(positions[k], static_cast<int>(std::min<size_t>(k + 1, 2))) << "the bar holds at its end";
        if (k >= 2) {
            EXPECT_EQ(afterEach[k].timeLeft, "Time left: 0:0:0") << "nothing is left to wait for";
        }
    }
    EXPECT_EQ(controls.Label(IDC_FILES_PROCESSED), "Files processed: 2 of 2");
}

// The estimate is the files left, counted before the file in hand, times a
// running average of the time per file. The run is stopped after the files
// with delays, so that the files after them only lengthen the wait.
struct AverageCase {
    // The number of delays also sets where the run stops: the test presses the button during the
    // call that takes the last of them. There must be one expected label for each delay.
    const char* name;
    int files;
    std::vector<unsigned> delays; // of the first files met, in order
    std::vector<std::string> timeLeft; // after each of them
};

void PrintTo(const AverageCase& c, std::ostream* out)
{
    *out << c.name;
}

class SearchAverage : public SearchRun, public testing::WithParamInterface<AverageCase> {};

TEST_P(SearchAverage, EachNewSampleWeighsOneHalf)
{
    const AverageCase& c = GetParam();
    for (int i = 0; i < c.files; ++i)
        tree.File("f" + std::to_string(i) + ".mp3", "");
    const auto order = WalkOrder(tree.Root());
    // Delays are handed out by walk order, since the average depends on the sequence of samples
    // and not on file names.
    for (size_t i = 0; i < c.delays.size(); ++i)
        tree.File(order[i], SignatureContent("s" + std::to_string(i), c.delays[i]));
    std::vector<std::string> timeLeft;
    test_support::SignatureCalls calls([&](const std::string&, int index) {
        AfterThisFile([&] { timeLeft.push_back(controls.Label(IDC_TIME_LEFT)); });
        if (index + 1 == static_cast<int>(c.delays.size()))
            test_support::PostButtonPress(dialog, IDC_START);
    });
    Start();
    // Files left are 10, 9, 8 for the first three files. Halves gives 10 x 1000, 9 x 2000 and 8 x
    // 1500 ms. ZeroMeansNoSampleYet ends with 8 x 800 = 6400 ms, shown as 6 s; had the zeros been
    // averaged in, it would be 8 x 400, shown as 3 s. ZeroAfterASample gives 9 x 500 = 4500 ms,
    // shown as 4 s.
    EXPECT_EQ(timeLeft, c.timeLeft);
}

// Halves: averages 1000, 2000, 1500 ms (a plain mean would leave 13 s at the
// third file). A zero sample before any other is no sample; after one, it
// halves the average. The halving truncates: 3 and 4 ms average 3 ms, which
// 2000 files left show (3.5 ms would be 7 s).
INSTANTIATE_TEST_SUITE_P(Samples, SearchAverage,
    testing::Values(
        AverageCase {"Halves", 10, {1000, 3000, 1000}, {"Time left: 0:0:10", "Time left: 0:0:18", "Time left: 0:0:12"}},
        AverageCase {
            "ZeroMeansNoSampleYet", 10, {0, 0, 800}, {"Time left: 0:0:0", "Time left: 0:0:0", "Time left: 0:0:6"}},
        AverageCase {"ZeroAfterASample", 10, {1000, 0}, {"Time left: 0:0:10", "Time left: 0:0:4"}},
        AverageCase {"ShiftTruncates", 2001, {3, 4}, {"Time left: 0:0:6", "Time left: 0:0:6"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SpanCase {
    const char* name;
    DWORD startTick;
    unsigned delayMs;
    const char* timeLeft;
    const char* totalTime;
};

void PrintTo(const SpanCase& c, std::ostream* out)
{
    *out << c.name;
}

// Does not build on SearchRun, because the clock needs the case's start tick before the dialog is
// created.
class SearchSpans : public testing::TestWithParam<SpanCase> {};

TEST_P(SearchSpans, ShowHoursThenMinutesAndSecondsBelowThem)
{
    const SpanCase& c = GetParam();
    test_support::FakeClock clock(c.startTick);
    test_support::FixtureTree tree;
    test_support::MessageBoxRecorder boxes;
    CDupSearchDlg dialog;
    ASSERT_TRUE(dialog.Create());
    ui_tests::DialogControls controls {dialog};
    // With a single file the files left are 1 and the average is that file's own time, so time
    // left and total time show the same span and one delay tests the formatting of both.
    tree.File("only.mp3", SignatureContent("only", c.delayMs));
    Labels after;
    test_support::SignatureCalls calls(
        [&](const std::string&, int) { test_support::PostToEventQueue([&] { after = LabelsOf(controls); }); });
    controls.Search(tree.Root());
    EXPECT_EQ(after.timeLeft, c.timeLeft);
    // Spans are cut to whole seconds, so 999 ms shows as 0, and hours are not folded into days:
    // 93,784 s is 26:3:4. In TickCountWraps the 32-bit tick passes zero after 256 ms and ends at
    // 1744; the unsigned difference is still 2000 ms.
    EXPECT_EQ(after.totalTime, c.totalTime);
    EXPECT_EQ(controls.Label(IDC_TOTAL_TIME), c.totalTime) << "kept after the run";
}

INSTANTIATE_TEST_SUITE_P(Spans, SearchSpans,
    testing::Values(SpanCase {"NinetySeconds", 1'000'000, 90'000, "Time left: 0:1:30", "Total time: 0:1:30"},
        SpanCase {"TwoHours", 1'000'000, 7'200'000, "Time left: 2:0:0", "Total time: 2:0:0"},
        SpanCase {"JustUnderAnHour", 1'000'000, 3'599'000, "Time left: 0:59:59", "Total time: 0:59:59"},
        SpanCase {"OneOfEach", 1'000'000, 3'661'000, "Time left: 1:1:1", "Total time: 1:1:1"},
        SpanCase {"HoursPastADay", 1'000'000, 93'784'000, "Time left: 26:3:4", "Total time: 26:3:4"},
        SpanCase {"UnderASecond", 1'000'000, 999, "Time left: 0:0:0", "Total time: 0:0:0"},
        SpanCase {"TickCountWraps", 0xFFFFFF00u, 2'000, "Time left: 0:0:2", "Total time: 0:0:2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchRun, StopPressedDuringTheSignaturePass)
{
    DistinctFiles(5);
    test_support::SignatureCalls calls([&](const std::string&, int index) {
        // The press is only posted here. It is handled at the next dispatch, after this second
        // file has been signed and shown, hence two calls and not one.
        if (index == 1)
            test_support::PostButtonPress(dialog, IDC_START);
    });
    Start();
    EXPECT_EQ(calls.Count(), 2) << "the file in hand is finished, no other is started";
    EXPECT_EQ(controls.Originals().GetItemCount(), 2);
    EXPECT_EQ(boxes.Texts(), (Texts {"Search stopped.\n\nOriginal files found: 2.\n\nTotal files processed: 2"}));
    EXPECT_EQ(Shown().processed, "Files processed: 2 of 5");
    // The number comes from the 2 files processed less the 2 rows. Taking the counted total
    // instead would report 5 - 2 = 3.
    EXPECT_EQ(Shown().duplicates, "Duplicates found: 0") << "files never looked at are no duplicates";
    EXPECT_EQ(controls.Label(IDC_START), "Search for duplicates");
}

TEST_F(SearchRun, StopPressedWhileTheLibraryIsNotReadyEndsTheSearchAtOnce)
{
    DistinctFiles(3);
    test_support::SignatureCalls calls;
    // The first file is ready; the second would wait on others, and the stop
    // is pressed meanwhile.
    bool pressed = false;
    calls.AnswerReady([&](const std::string&, int askIndex) {
        if (calls.Count() == 0)
            return true;
        if (!pressed) {
            test_support::PostButtonPress(dialog, IDC_START);
            pressed = true;
        }
        // A bound for the failing case: if the wait ignored the stop, answering "not ready" for
        // good would hang the test. After enough asks it records a failure and lets the file go
        // ahead.
        if (askIndex < 1000)
            return false;
        ADD_FAILURE() << "the stop went unheard";
        return true;
    });
    Start();
    EXPECT_EQ(calls.Count(), 1) << "the waiting file is never signed";
    EXPECT_EQ(controls.Originals().GetItemCount(), 1) << "nor listed, not even as a failure";
    EXPECT_EQ(boxes.Texts(), (Texts {"Search stopped.\n\nOriginal files found: 1.\n\nTotal files processed: 1"}));
    EXPECT_EQ(Shown().processed, "Files processed: 1 of 3");
    EXPECT_EQ(controls.Label(IDC_START), "Search for duplicates");
}

TEST_F(SearchRun, FilesProcessedMovesWithTheFilesDecidedWhileTheLibraryIsNotReady)
{
    DistinctFiles(4);
    test_support::SignatureCalls calls;
    // The first file met waits three rounds, the library working 10 s in
    // each; it has decided one file after the first, three after the second.
    std::vector<Labels> whileWaiting;
    // This runs at the start of each round, so each snapshot shows the effect of the round before.
    // Once the first file has been signed the answer is always ready, and the remaining files do
    // not wait.
    calls.AnswerReady([&](const std::string&, int askIndex) {
        if (calls.Count() > 0)
            return true;
        whileWaiting.push_back(Shown());
        if (askIndex >= 2)
            return true;
        clock.Advance(10'000);
        return false;
    });
    // The answers are running totals, not additions: 1 and then 3 show as "1 of 4" and "3 of 4".
    // In the first round one file was decided in 10 s with four files left, hence the 40 s. When
    // those files are later signed they must not be counted again, or the label would pass 4.
    calls.AnswerDecided([](int askIndex) { return askIndex == 0 ? 1 : 3; });
    Start();
    ASSERT_EQ(whileWaiting.size(), 3u);
    EXPECT_EQ(whileWaiting[0].processed, "Files processed: 0 of 4");
    EXPECT_EQ(whileWaiting[1].processed, "Files processed: 1 of 4");
    EXPECT_EQ(whileWaiting[1].timeLeft, "Time left: 0:0:40") << "10 s a file, not the whole wait";
    EXPECT_EQ(whileWaiting[2].processed, "Files processed: 3 of 4");
    EXPECT_EQ(calls.Count(), 4);
    EXPECT_EQ(Shown().processed, "Files processed: 4 of 4") << "each file counted once";
    EXPECT_EQ(boxes.Texts(), (Texts {"Search completed.\n\nOriginal files found: 4.\n\nTotal files processed: 4"}));
}

TEST_F(SearchRun, StopPressedDuringTheCountPassActsAtTheFirstDrain)
{
    DistinctFiles(3);
    test_support::SignatureCalls calls;
    test_support::PostButtonPress(dialog, IDC_START); // waits: the count pass drains nothing
    Start();
    // The first dispatch comes after the first file has been signed, so even a press made before
    // the search lets one file through.
    EXPECT_EQ(calls.Count(), 1);
    EXPECT_EQ(controls.Originals().GetItemCount(), 1);
    EXPECT_EQ(boxes.Texts(), (Texts {"Search stopped.\n\nOriginal files found: 1.\n\nTotal files processed: 1"}));
}

// A stop position and what it leaves behind. The duplicates label and the count in the row must
// agree, since there is only one group.
struct StopCase {
    const char* name;
    int stopDuringCall; // -1: never
    const char* box;
    const char* duplicates;
    const char* count; // in the group's row
};

void PrintTo(const StopCase& c, std::ostream* out)
{
    *out << c.name;
}

class SearchStop : public SearchRun, public testing::WithParamInterface<StopCase> {};

// Six files of one group, the first met taken as the largest so that it
// stays the original: each signed file after it is one duplicate.
TEST_P(SearchStop, CountsOnlyTheDuplicatesFiledBeforeTheStop)
{
    const StopCase& c = GetParam();
    for (int i = 0; i < 6; ++i)
        tree.File("f" + std::to_string(i) + ".mp3", "");
    const auto order = WalkOrder(tree.Root());
    for (size_t i = 0; i < order.size(); ++i)
        tree.File(order[i], SignatureContent("same"), i == 0 ? 9000 : 1000);
    // A press during call index 2 lets three files through: one original and two duplicates.
    // Pressed during the last call, index 5, it leaves no file unsigned, and the run is reported
    // as completed with all 5 duplicates.
    test_support::SignatureCalls calls([&](const std::string&, int index) {
        if (index == c.stopDuringCall)
            test_support::PostButtonPress(dialog, IDC_START);
    });
    Start();
    EXPECT_EQ(boxes.Texts(), Texts {c.box});
    EXPECT_EQ(Shown().duplicates, c.duplicates);
    EXPECT_EQ(controls.ShownRows(), (Rows {{order[0], "same", c.count}}));
}

INSTANTIATE_TEST_SUITE_P(Stops, SearchStop,
    testing::Values(
        StopCase {"AfterThreeOfSix", 2, "Search stopped.\n\nOriginal files found: 1.\n\nTotal files processed: 3",
            "Duplicates found: 2", "2"},
        StopCase {"DuringTheLastFile", 5, "Search completed.\n\nOriginal files found: 1.\n\nTotal files processed: 6",
            "Duplicates found: 5", "5"},
        StopCase {"Never", -1, "Search completed.\n\nOriginal files found: 1.\n\nTotal files processed: 6",
            "Duplicates found: 5", "5"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchRun, ASecondSearchAfterAStopStartsAfresh)
{
    DistinctFiles(4, 1000);
    {
        // This recorder lives only for the first run, so its stop is not repeated in the second,
        // whose own recorder counts its calls from zero.
        test_support::SignatureCalls calls([&](const std::string&, int index) {
            if (index == 1)
                test_support::PostButtonPress(dialog, IDC_START);
        });
        Start();
    }
    const std::string previousTotal = controls.Label(IDC_TOTAL_TIME);
    EXPECT_EQ(previousTotal, "Total time: 0:0:2");

    // Slower files now: an estimate that kept the first run's 1 s per file
    // would halve towards it (8 s), not start from 3 s per file (12 s).
    DistinctFiles(4, 3000);
    // The -1 stays if the callback never runs, so a second run that signs nothing cannot pass for
    // one that started with an empty table.
    struct AtFirstCall {
        int rows = -1;
        Labels labels;
    } seen;
    std::string timeLeftAfterFirst;
    test_support::SignatureCalls calls([&](const std::string&, int index) {
        if (index == 0) {
            // By the first call the old rows are gone and the count pass has set the label to 0 of
            // 4, but the total time still shows the earlier run's 2 seconds, as it is written
            // after a file is signed.
            seen = {controls.Originals().GetItemCount(), Shown()};
            AfterThisFile([&] { timeLeftAfterFirst = controls.Label(IDC_TIME_LEFT); });
        }
    });
    Start();
    EXPECT_EQ(seen.rows, 0);
    EXPECT_EQ(seen.labels.totalTime, previousTotal) << "kept until the first file is signed";
    EXPECT_EQ(seen.labels.processed, "Files processed: 0 of 4");
    EXPECT_EQ(timeLeftAfterFirst, "Time left: 0:0:12");
    EXPECT_EQ(calls.Count(), 4);
    EXPECT_EQ(controls.Originals().GetItemCount(), 4);
}

TEST_F(SearchRun, ASearchStartedWhileAStopUnwindsOwnsTheTable)
{
    DistinctFiles(5);
    test_support::SignatureCalls calls([&](const std::string&, int index) {
        // The index runs on through both searches, so this happens once. The first press stops the
        // old run; the second is handled while that run is still on the stack and starts the new
        // one from within it.
        if (index == 1) { // stop, and at once start again
            test_support::PostButtonPress(dialog, IDC_START);
            test_support::PostButtonPress(dialog, IDC_START);
        }
    });
    Start();

    EXPECT_EQ(calls.Count(), 2 + 5) << "the new search runs complete inside the old one";
    ASSERT_EQ(boxes.Texts().size(), 2u);
    // The inner search finishes first, so its box comes before the box of the stopped outer one.
    EXPECT_EQ(boxes.Texts()[0], "Search completed.\n\nOriginal files found: 5.\n\nTotal files processed: 5");
    EXPECT_EQ(boxes.Texts()[1].rfind("Search stopped.\n\n", 0), 0u) << boxes.Texts()[1];
    // The old walk's file in hand belongs to the old table: filed into the
    // new one it would be listed as its own duplicate, and deleting the
    // duplicates would delete its only copy.
    const Rows rows = controls.ShownRows();
    EXPECT_EQ(rows.size(), 5u);
    for (const Texts& row : rows)
        EXPECT_EQ(row[2], "None") << row[0];
    EXPECT_EQ(controls.Label(IDC_START), "Search for duplicates");
}

TEST_F(SearchRun, DrainsMessagesAtEveryFileEntryOfTheSignaturePass)
{
    for (const char* name : {"a.txt", "b.wav", "c.flac"})
        tree.File(name, SignatureContent(name));
    int drainsDuringTheRun = 0;
    // The task posts itself again, and a task posted during a dispatch waits for the next one, so
    // it runs once per dispatch and its count is the number of drains. It is posted before Start,
    // and the first to run it is the signature pass, since the count pass drains nothing.
    std::function<void()> watch = [&] {
        if (controls.Label(IDC_START) == "Stop search") {
            ++drainsDuringTheRun;
            test_support::PostToEventQueue(watch);
        }
    };
    test_support::PostToEventQueue(watch);
    Start();
    // One copy of the task is still queued, holding references to this test's locals, so it must
    // run before they go out of scope. The button no longer reads "Stop search", so it does not
    // post itself again.
    platform::DispatchPendingMessages(); // the last watch, which ends the chain
    EXPECT_EQ(drainsDuringTheRun, 3) << "one drain per entry, though none is signed";
    EXPECT_EQ(boxes.Texts(), Texts {"No files found."});
}

struct RefusalCase {
    const char* name;
    std::string (*folder)(const test_support::FixtureTree& empty);
    int filter;
    const char* missing; // what the box names besides the file and folder
};

void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.name;
}

class SearchWithoutLibrary : public testing::TestWithParam<RefusalCase> {};

TEST_P(SearchWithoutLibrary, RefusesWithOneBoxAndStartsNothing)
{
    const RefusalCase& c = GetParam();
    test_support::FixtureTree tree;
    test_support::FixtureTree empty;
    tree.File("a.mp3", SignatureContent("a"));
    tree.File("b.ogg", SignatureContent("b"));
    const std::string folder = c.folder(empty);
    // The library folder is put in place before the dialog is created, which is why these tests
    // build their own objects. In NoLibrary it is a folder with nothing in it, kept apart from the
    // tree being searched.
    test_support::ScopedLibraryFolder library(folder);
    test_support::MessageBoxRecorder boxes;
    CDupSearchDlg dialog;
    ASSERT_TRUE(dialog.Create());
    ui_tests::DialogControls controls {dialog};
    // An earlier search of the mp3 files, where their entry point exists.
    controls.Search(tree.Root());
    // Drops what the earlier search reported. With the part library that search fills the table
    // with a.mp3, so the comparisons below show that a refusal leaves earlier results alone; with
    // no library it is itself refused and the table is empty.
    boxes.Clear();
    const Rows rowsBefore = controls.ShownRows();
    const Labels labelsBefore = LabelsOf(controls);
    const std::string buttonBefore = controls.Label(IDC_START);
    controls.ChooseFilter(c.filter);
    test_support::SignatureCalls calls;

    controls.Press(IDC_START);

    ASSERT_EQ(boxes.Texts().size(), 1u);
    const std::string text = boxes.Texts()[0];
    EXPECT_NE(text.find("libtrm.so"), std::string::npos) << text;
    EXPECT_NE(text.find(folder), std::string::npos) << text;
    EXPECT_NE(text.find(c.missing), std::string::npos) << text;
    EXPECT_EQ(calls.Count(), 0);
    EXPECT_EQ(controls.ShownRows(), rowsBefore);
    EXPECT_EQ(LabelsOf(controls), labelsBefore);
    EXPECT_EQ(controls.Label(IDC_START), buttonBefore);
    for (int id : kLocked) {
        // These two are not required to be enabled. It is a finished run that enables even the
        // controls the template disables, and in NoLibrary none has taken place.
        if (id != IDC_DELETE && id != IDC_ASSUME_ORIGINAL) {
            EXPECT_TRUE(controls.Enabled(id)) << id;
        }
    }
    // Nothing is left running: the next press is a refusal again.
    controls.Press(IDC_START);
    EXPECT_EQ(boxes.Texts().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Libraries, SearchWithoutLibrary,
    testing::Values(RefusalCase {"NoLibrary", [](const auto& empty) { return empty.Root(); }, 0, "could not be loaded"},
        RefusalCase {"NoOggEntryPoint",
            [](const auto&) { return test_support::TestSignatureLibraryWithoutOggFolder(); }, 1,
            "OggVorbis_generateTRM"}),
    [](const auto& info) { return std::string(info.param.name); });

// The counterpart of NoOggEntryPoint: the same library serves an mp3 search, so a missing entry
// point matters only to a filter that needs it.
TEST(SearchWithPartLibrary, RunsForTheFilterWhoseEntryPointExists)
{
    test_support::FixtureTree tree;
    tree.File("a.mp3", SignatureContent("a"));
    test_support::ScopedLibraryFolder library(test_support::TestSignatureLibraryWithoutOggFolder());
    test_support::MessageBoxRecorder boxes;
    CDupSearchDlg dialog;
    ASSERT_TRUE(dialog.Create());
    ui_tests::DialogControls(dialog).Search(tree.Root());
    EXPECT_EQ(boxes.Texts(), (Texts {"Search completed.\n\nOriginal files found: 1.\n\nTotal files processed: 1"}));
}

} // namespace
