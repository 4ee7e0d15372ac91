// The folder walk through the core with the test signature library, loaded
// as the program loads it: the filter, the two passes, grouping by signature
// with the larger file as original, failure rows, links and odd paths, and
// the wait while the library is not ready for a file, and the progress it
// shows meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "TableTexts.h"
#include "platform/Clock.h"
#include "platform/ListCtrl.h"
#include "search/Filters.h"
#include "search/ResultTable.h"
#include "search/Walk.h"
#include "signature/SignatureLibrary.h"
#include "test_support/FakeClock.h"
#include "test_support/FixtureTree.h"
#include "test_support/SignatureLibrary.h"
#include "test_support/WalkOrder.h"

namespace {

using test_support::FailingContent;
using test_support::SignatureContent;
const std::string kFailed = search::kSignatureFailedText;
// Decimal, so 3 * MB is a file of 3,000,000 bytes.
constexpr std::uint64_t MB = 1'000'000;

// A caller that never stops the walk unless told to; it counts what it is
// told and runs drained in each drain.
class Caller final : public search::WalkCaller {
public:
    // Answers with the current value of stop, so a test can change it from inside a drain or a
    // library call and the walk sees it the next time it asks.
    Stop StopRequest() override { return stop; }
    void DrainMessages() override
    {
        if (drained)
            drained();
    }
    // Turns the start tick into elapsed time at the moment of the call. The subtraction is
    // unsigned, so it stays right when the tick count wraps around.
    void StepProgress(DWORD startTick) override
    {
        ++steps;
        if (stepped)
            stepped(GetTickCount() - startTick);
    }
    void RowFiled(int, search::Filed) override { ++rowsFiled; }

    Stop stop = Stop::No;
    std::function<void()> drained;
    // Told each step's time as a progress display measures it.
    std::function<void(DWORD elapsedMs)> stepped;
    int steps = 0;
    int rowsFiled = 0;
};

// The signature library loaded from the folder the library search points
// at, for the object's lifetime.
struct LoadedLibrary {
    // Loading and releasing are paired by scope. Copying is deleted because a copy would release
    // the library a second time for one load.
    LoadedLibrary() { signature::Load(); }
    ~LoadedLibrary() { signature::Release(); }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
};

// Gives every walk test a temporary tree, the loaded library, a table with its columns and a
// caller. Tests write files into the tree, run Count or Sign on it, and then compare the table
// with what the library was asked to sign.
class Walk : public testing::Test {
protected:
    void SetUp() override { table.AddColumns(); }

    // Builds a fresh request each time, so a test may take one and replace its filter or clear an
    // entry point without touching later calls. The entry points are looked up here, which needs
    // the library to be loaded already.
    search::WalkRequest Request(const char* pattern = "*.mp3", bool recurse = true) const
    {
        return {tree.Root().c_str(), recurse, search::FindFilter(pattern), signature::LookUpEntryPoints()};
    }
    int Count(const char* pattern = "*.mp3", bool recurse = true)
    {
        return search::Count(Request(pattern, recurse), caller).files;
    }
    // Runs the pass that fills the table and returns the number of files signed. Rows from an
    // earlier pass stay, so a test that signs twice clears the table in between.
    int Sign(const char* pattern = "*.mp3", bool recurse = true)
    {
        return search::Sign(Request(pattern, recurse), table, caller).files;
    }
    Rows TableRows() const { return ::TableRows(list); }
    Entries Duplicates(int row) const { return DuplicatesOf(table, row); }
    // The extra 1 skips the separator after the root: with root "/tmp/x", "/tmp/x/Album/a.mp3"
    // becomes "Album/a.mp3". The path must lie below the root.
    std::string Relative(const std::string& path) const { return path.substr(tree.Root().size() + 1); }
    // A set, because the order of a folder's entries is up to the file system. It also merges
    // repeated calls, so tests that care about one call per file compare the call count as well.
    std::set<std::string> SignedFiles() const
    {
        std::set<std::string> files;
        for (const std::string& path : calls.Paths())
            files.insert(path.substr(tree.Root().size() + 1));
        return files;
    }
    // Placeholders named by the caller, then each gets its role in the order
    // the walk meets them.
    std::vector<std::string> InWalkOrder(const std::string& folder, const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            tree.File(folder.empty() ? name : folder + "/" + name, "");
        std::vector<std::string> order;
        // Takes in every entry of the folder, so the folder should hold nothing but the names
        // given here.
        for (const std::string& name : WalkOrder(tree.Path(folder)))
            order.push_back(folder.empty() ? name : folder + "/" + name);
        return order;
    }

    test_support::FixtureTree tree;
    // Comes after the tree and before the members that use the library, so it is loaded before the
    // first request is built and released after the table and caller are gone.
    LoadedLibrary library;
    CListCtrl list; // no dialog, no widget
    search::ResultTable table {list};
    Caller caller;
    test_support::SignatureCalls calls;
};

struct FilterCase {
    const char* name;
    const char* pattern; // nullptr: no filter row
    std::set<std::string> passing;
};

void PrintTo(const FilterCase& c, std::ostream* out)
{
    *out << c.name;
}

class WalkFilter : public Walk, public testing::WithParamInterface<FilterCase> {};

// The names mix matches in varied case with near misses: "Amp3" and "mp3" lack the dot, "g.omp3"
// has a longer extension, and "c.mp3.txt" ends in another one. Each file signs as its own name, so
// no two files share a group and the number of rows equals the number of files passing.
TEST_P(WalkFilter, ExtensionWithItsDotInAnyCase)
{
    for (const char* file :
        {"a.mp3", "b.ogg", "x.MP3", "y.mP3", "Amp3", "c.mp3.txt", "d.Ogg", "eogg", "f.mp", "mp3", "g.omp3", "h.OGG"})
        tree.File(file, SignatureContent(file));
    const FilterCase& c = GetParam();
    search::WalkRequest request = Request();
    // A null filter lets nothing through, so the NoSelection case expects 0 files from both passes
    // instead of all twelve.
    request.filter = c.pattern ? search::FindFilter(c.pattern) : nullptr;
    EXPECT_EQ(search::Count(request, caller).files, static_cast<int>(c.passing.size()));
    EXPECT_EQ(calls.Count(), 0) << "the count pass signs nothing";
    EXPECT_EQ(search::Sign(request, table, caller).files, static_cast<int>(c.passing.size()));
    EXPECT_EQ(SignedFiles(), c.passing);
    EXPECT_EQ(calls.Count(), static_cast<int>(c.passing.size())) << "one call per passing file";
    EXPECT_EQ(table.RowCount(), static_cast<int>(c.passing.size()));
}

INSTANTIATE_TEST_SUITE_P(Filters, WalkFilter,
    testing::Values(FilterCase {"Mp3", "*.mp3", {"a.mp3", "x.MP3", "y.mP3"}},
        FilterCase {"Ogg", "*.ogg", {"b.ogg", "d.Ogg", "h.OGG"}}, FilterCase {"NoSelection", nullptr, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Follows one group through three files of 3, 5 and 4 MB, looking at the table after every file
// and not just at the end, since a takeover in the middle could otherwise go unnoticed.
TEST_F(Walk, LargestFileOfAGroupBecomesTheOriginal)
{
    const auto order = InWalkOrder("", {"t1.mp3", "t2.mp3", "t3.mp3"});
    ASSERT_EQ(order.size(), 3u);
    const std::string& a = order[0];
    const std::string& b = order[1];
    const std::string& c = order[2];
    tree.File(a, SignatureContent("same"), 3 * MB);
    tree.File(b, SignatureContent("same"), 5 * MB);
    tree.File(c, SignatureContent("same"), 4 * MB);

    std::vector<Rows> rowsAfterEach;
    std::vector<Entries> listAfterEach;
    // The observer runs when the library is called for a file, before that file is filed. At index
    // 1 it therefore sees what file 0 left behind; at index 0 there is nothing to see yet.
    test_support::SignatureCalls observe([&](const std::string&, int index) {
        if (index > 0) { // what the previous file left
            rowsAfterEach.push_back(TableRows());
            listAfterEach.push_back(Duplicates(0));
        }
    });
    EXPECT_EQ(Sign(), 3);
    // No further call follows the last file, so its result is recorded after the pass returns.
    rowsAfterEach.push_back(TableRows());
    listAfterEach.push_back(Duplicates(0));

    // The 3 MB file opens the row. The 5 MB file is larger, takes over, and pushes it into the
    // list. The 4 MB file is smaller than the present original, so it is appended although it is
    // larger than the first one.
    EXPECT_EQ(rowsAfterEach, (std::vector<Rows> {{{a, "same", "None"}}, {{b, "same", "1"}}, {{b, "same", "2"}}}));
    EXPECT_EQ(listAfterEach, (std::vector<Entries> {{}, {a}, {a, c}}));
}

TEST_F(Walk, AnnouncesWhatTheCountPassFindsInWalkOrderAndDropsItWhenSigningEnds)
{
    for (const char* name : {"sub/inner.mp3", "x.mp3", "y.ogg", "z.mp3"})
        tree.File(name, SignatureContent(name));
    // The count pass starts by dropping whatever was announced before, so the marker precedes the
    // first path.
    std::vector<std::string> expected {test_support::SignatureCalls::kDropped};
    // A subfolder's files are announced at the point where the folder itself is met, and y.ogg is
    // left out because it doesn't pass the filter.
    for (const std::string& name : WalkOrder(tree.Root())) {
        if (name == "sub")
            expected.push_back(tree.Path("sub/inner.mp3"));
        else if (name.ends_with(".mp3"))
            expected.push_back(tree.Path(name));
    }
    // The first round signs everything; the second is stopped during its first call. In both, the
    // announced files have to be dropped exactly once at the end.
    for (const bool stopped : {false, true}) {
        bool signing = false;
        // The flag confines the stop to the sign pass, so the count pass in the same round can
        // finish and announce all three files.
        test_support::SignatureCalls observe([&](const std::string&, int) {
            if (stopped && signing)
                caller.stop = Caller::Stop::BeforeNextEntry;
        });
        EXPECT_EQ(Count(), 3);
        EXPECT_EQ(observe.Announced(), expected) << "stopped: " << stopped;
        signing = true;
        Sign();
        // The sign pass hands over what was announced, in the same order,
        // and the library forgets the rest when it ends or stops.
        std::vector<std::string> afterSigning = expected;
        afterSigning.push_back(test_support::SignatureCalls::kDropped);
        EXPECT_EQ(observe.Announced(), afterSigning) << "stopped: " << stopped;
        // The announced paths without the leading drop marker, for comparison with the paths
        // actually signed.
        const std::vector<std::string> announced(expected.begin() + 1, expected.end());
        // BeforeNextEntry lets the file being signed finish, so precisely one path was handed over
        // before the walk ended.
        if (stopped)
            EXPECT_EQ(observe.Paths(), std::vector<std::string>(announced.begin(), announced.begin() + 1));
        else
            EXPECT_EQ(observe.Paths(), announced);
        // Both rounds share the caller, so a stop left set would end the next walk before it
        // began.
        caller.stop = Caller::Stop::No;
        table.Clear(); // a new search: no file is one seen before
    }
}

struct SizeCase {
    const char* name;
    std::uint64_t first;
    std::uint64_t second;
    bool secondBecomesOriginal;
};

void PrintTo(const SizeCase& c, std::ostream* out)
{
    *out << c.name;
}

class WalkSizes : public Walk, public testing::WithParamInterface<SizeCase> {};

// The second file joins the first one's group, and its size alone decides which of them ends up as
// the original. Both sign as the empty text, hence the empty signature cell in the expected row.
TEST_P(WalkSizes, OnlyAStrictlyLargerNonzeroFileTakesOver)
{
    const SizeCase& c = GetParam();
    const auto order = InWalkOrder("", {"p.mp3", "q.mp3"});
    // An empty first line signs as the empty text, so an empty file joins.
    tree.File(order[0], c.first ? SignatureContent("") : "", c.first);
    // Size 0 needs content without even a line break, so the helper's text is used just for files
    // that have a size.
    tree.File(order[1], c.second ? SignatureContent("") : "", c.second);
    EXPECT_EQ(Sign(), 2);
    const std::string& original = c.secondBecomesOriginal ? order[1] : order[0];
    const std::string& duplicate = c.secondBecomesOriginal ? order[0] : order[1];
    EXPECT_EQ(TableRows(), (Rows {{original, "", "1"}}));
    EXPECT_EQ(Duplicates(0), (Entries {duplicate}));
}

// Ties keep the file met first. An original of 0 bytes also stays, even against 5 MB, so zero
// isn't treated as simply the smallest size. The 1001 and 1002 byte pair shows that sizes are
// compared in bytes and not after rounding.
INSTANTIATE_TEST_SUITE_P(Sizes, WalkSizes,
    testing::Values(SizeCase {"Larger", 3 * MB, 5 * MB, true}, SizeCase {"Smaller", 5 * MB, 3 * MB, false},
        SizeCase {"Equal", 4 * MB, 4 * MB, false}, SizeCase {"EmptyOriginal", 0, 5 * MB, false},
        SizeCase {"EmptyDuplicate", 5 * MB, 0, false}, SizeCase {"BothEmpty", 0, 0, false},
        SizeCase {"OneByteMore", 1001, 1002, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Walk, RecursionOffIgnoresSubfolders)
{
    tree.File("top.mp3", SignatureContent("top"));
    tree.File("Album/inner.mp3", SignatureContent("inner"));
    tree.File("Album/Deeper/deep.mp3", SignatureContent("deep"));
    EXPECT_EQ(Count("*.mp3", false), 1);
    EXPECT_EQ(Sign("*.mp3", false), 1);
    EXPECT_EQ(SignedFiles(), (std::set<std::string> {"top.mp3"}));

    // Without this, top.mp3 would still be in the table from the first pass and wouldn't count as
    // a new file.
    table.Clear();
    EXPECT_EQ(Count("*.mp3", true), 3);
    EXPECT_EQ(Sign("*.mp3", true), 3);
    // Collected in a set because the order of the three rows depends on the directory order.
    std::set<std::string> paths;
    for (const auto& row : TableRows())
        paths.insert(row[0]);
    EXPECT_EQ(paths, (std::set<std::string> {"top.mp3", "Album/inner.mp3", "Album/Deeper/deep.mp3"}))
        << "relative paths below the root";
}

// Failure rows must take their place in the order files are met, after the rows of an earlier
// folder and between the rows around them. The folder met first is found at run time, and the
// contents are dealt out accordingly.
TEST_F(Walk, FailureRowsFollowRowsFromASubfolderMetBefore)
{
    tree.Folder("P");
    tree.Folder("Q");
    const auto folders = WalkOrder(tree.Root());
    ASSERT_EQ(folders.size(), 2u);
    const std::string first = folders[0];
    const std::string second = folders[1];
    tree.File(first + "/good.mp3", SignatureContent("good"));
    tree.File(first + "/good-copy.mp3", SignatureContent("good"));
    const auto inSecond = InWalkOrder(second, {"x.mp3", "y.mp3", "z.mp3"});
    tree.File(inSecond[0], FailingContent());
    tree.File(inSecond[1], SignatureContent("other"));
    tree.File(inSecond[2], FailingContent());

    // The three are the two good files and the one signed as "other"; the two failures get rows
    // but add nothing to the total.
    EXPECT_EQ(Sign(), 3) << "failures are not counted";
    const Rows rows = TableRows();
    ASSERT_EQ(rows.size(), 4u);
    // Just the count is compared, since either of the two good files may be met first and become
    // the original.
    EXPECT_EQ(rows[0][2], "1");
    EXPECT_EQ(rows[1], (Entries {inSecond[0], kFailed, ""}));
    EXPECT_EQ(rows[2], (Entries {inSecond[1], "other", "None"}));
    EXPECT_EQ(rows[3], (Entries {inSecond[2], kFailed, ""}));
    EXPECT_EQ(table.DuplicatesOf(1), nullptr);
}

// The table's signature lookup does find failure rows by their text, so a walk that filed failures
// like signatures would group these two files. Two separate rows with empty counts show that it
// doesn't.
TEST_F(Walk, AFailedFileNeverJoinsAGroup)
{
    const auto order = InWalkOrder("", {"a.mp3", "b.mp3"});
    tree.File(order[0], FailingContent());
    tree.File(order[1], FailingContent());
    EXPECT_EQ(Sign(), 0);
    EXPECT_EQ(TableRows(), (Rows {{order[0], kFailed, ""}, {order[1], kFailed, ""}}));
}

// Each link would do its own damage if followed: the file link would make real.mp3 a duplicate of
// itself, "loop" leads back to the root and would recurse without end, the dangling one has no
// target, and the last leads out of the tree.
TEST_F(Walk, LinksAreNeitherSignedCountedNorFollowed)
{
    tree.File("Album/real.mp3", SignatureContent("real"), 2 * MB);
    tree.Link("Album/link-to-file.mp3", "real.mp3");
    tree.Link("Album/loop", "..");
    tree.Link("Album/dangling.mp3", "gone.mp3");
    test_support::FixtureTree outside;
    outside.File("elsewhere.mp3", SignatureContent("elsewhere"));
    tree.Link("outside", outside.Root());

    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Sign(), 1);
    EXPECT_EQ(SignedFiles(), (std::set<std::string> {"Album/real.mp3"}));
    EXPECT_EQ(TableRows(), (Rows {{"Album/real.mp3", "real", "None"}})) << "no file is its own duplicate";
}

TEST_F(Walk, EmptyMissingAndStoppedWalks)
{
    tree.File("a.mp3", SignatureContent("a"));
    // Sends a chosen root through either pass, keeping the filter and entry points of the usual
    // request.
    const auto walk = [&](const std::string& root, bool countOnly) {
        search::WalkRequest request = Request();
        request.root = root.c_str();
        return countOnly ? search::Count(request, caller).files : search::Sign(request, table, caller).files;
    };
    // An empty root is reported as -1, apart from a folder that doesn't exist or holds no match,
    // which gives 0. A caller can tell the two situations apart.
    EXPECT_EQ(walk("", true), -1);
    EXPECT_EQ(walk("", false), -1);
    EXPECT_EQ(walk(tree.Path("missing"), true), 0);
    EXPECT_EQ(walk(tree.Path("missing"), false), 0);
    EXPECT_EQ(walk(tree.Path("a.mp3"), false), 0) << "a file is no folder";

    // The stop is already set before the walk starts, so even a.mp3, which would pass the filter,
    // isn't reached.
    caller.stop = search::WalkCaller::Stop::BeforeNextEntry;
    EXPECT_EQ(walk(tree.Root(), true), 0) << "a stopped walk returns at once";
    EXPECT_EQ(walk(tree.Root(), false), 0);
    // Covers all the walks above together: none of them called the library or filed a row.
    EXPECT_EQ(calls.Count(), 0);
    EXPECT_EQ(table.RowCount(), 0);
}

TEST_F(Walk, RootEndingInASeparatorGetsNoSecondOne)
{
    tree.File("Album/a.mp3", SignatureContent("a"), 1 * MB);
    tree.File("Album/b.mp3", SignatureContent("a"), 1 * MB);
    search::WalkRequest request = Request();
    request.root = (tree.Root() + "/").c_str();
    EXPECT_EQ(search::Sign(request, table, caller).files, 2);
    // The paths handed to the library must not contain a doubled slash where the root and the
    // first name meet.
    for (const std::string& path : calls.Paths())
        EXPECT_EQ(path.find("//"), std::string::npos) << path;
    ASSERT_EQ(TableRows().size(), 1u);
    // Searching backwards from position 0 can match at the start alone, so this tests for a
    // prefix. A relative path cut one character off would begin with "/Album/" or "lbum/" and
    // fail.
    EXPECT_EQ(TableRows()[0][0].rfind("Album/", 0), 0u) << TableRows()[0][0];
}

// Names whose bytes must reach the size read untouched: the second file met
// is larger, so it becomes the original only if both sizes were read.
class WalkOddNames : public Walk, public testing::WithParamInterface<const char*> {};

TEST_P(WalkOddNames, RoundTripIntoTheSizeRead)
{
    const std::string stem = GetParam();
    const auto order = InWalkOrder("Sub", {stem + "1.mp3", stem + "2.mp3"});
    tree.File(order[0], SignatureContent("same"), 1 * MB);
    tree.File(order[1], SignatureContent("same"), 2 * MB);
    EXPECT_EQ(Sign(), 2);
    EXPECT_EQ(TableRows(), (Rows {{order[1], "same", "1"}}));
    EXPECT_EQ(Duplicates(0), (Entries {order[0]}));
}

// The names hold bytes that are invalid in UTF-8, a backslash, and spaces with punctuation. Test
// names are built from the index because GoogleTest allows just letters, digits and underscores in
// them.
INSTANTIATE_TEST_SUITE_P(Names, WalkOddNames, testing::Values("\xff\xfe\x80-", "back\\slash-", "space and ,;'-"),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

struct MissingCase {
    const char* name;
    // A function and not a path, because the empty tree exists only once the test is running.
    // Lambdas without captures convert to it.
    std::string (*folder)(const test_support::FixtureTree& empty);
    const char* pattern;
};

void PrintTo(const MissingCase& c, std::ostream* out)
{
    *out << c.name;
}

class WalkWithoutLibrary : public testing::TestWithParam<MissingCase> {};

// Builds its own objects instead of using the Walk fixture, which would have loaded the regular
// library before the test body could point the search elsewhere.
TEST_P(WalkWithoutLibrary, FilesBecomeFailureRowsWithoutACall)
{
    const MissingCase& c = GetParam();
    test_support::FixtureTree tree;
    test_support::FixtureTree empty;
    tree.File("a.mp3", SignatureContent("a"));
    tree.File("b.ogg", SignatureContent("b"));
    // Has to precede the LoadedLibrary below, whose constructor searches this folder.
    test_support::ScopedLibraryFolder folder(c.folder(empty));
    LoadedLibrary library;
    CListCtrl list;
    search::ResultTable table {list};
    table.AddColumns();
    Caller caller;
    test_support::SignatureCalls calls;
    const search::WalkRequest request {
        tree.Root().c_str(), true, search::FindFilter(c.pattern), signature::LookUpEntryPoints()};
    // Counting needs no library, so the file is still found; signing then reports 0 files because
    // its one file fails.
    EXPECT_EQ(search::Count(request, caller).files, 1);
    EXPECT_EQ(search::Sign(request, table, caller).files, 0);
    EXPECT_EQ(calls.Count(), 0);
    ASSERT_EQ(table.RowCount(), 1);
    // The tree holds one file of either type, and the case's pattern decides which of them gets
    // the failure row.
    EXPECT_EQ(table.OriginalOf(0), std::string(c.pattern) == "*.mp3" ? "a.mp3" : "b.ogg");
    EXPECT_EQ(table.SignatureOf(0), kFailed.c_str());
    EXPECT_EQ(list.GetItemText(0, search::kCountColumn), "");
}

INSTANTIATE_TEST_SUITE_P(Libraries, WalkWithoutLibrary,
    testing::Values(
        MissingCase {"NoLibrary", [](const test_support::FixtureTree& empty) { return empty.Root(); }, "*.mp3"},
        MissingCase {"NoOggEntryPoint",
            [](const test_support::FixtureTree&) { return test_support::TestSignatureLibraryWithoutOggFolder(); },
            "*.ogg"}),
    [](const auto& info) { return std::string(info.param.name); });

// Answers "not ready" to the first asks about path, then "ready"; asked on
// without end, it fails the test rather than hang it.
test_support::SignatureCalls::Readiness NotReadyFor(const std::string& path, int asks)
{
    return [path, asks, seen = 0](const std::string& asked, int askIndex) mutable {
        // Answering true here lets the walk go on to its end after the failure has been recorded.
        if (askIndex >= 1000) {
            ADD_FAILURE() << "still asking after " << askIndex << " questions";
            return true;
        }
        // The order matters: seen is increased only when the question is about path.
        return asked != path || ++seen > asks;
    };
}

// Records drains, questions and calls in one list, so their order relative to each other can be
// compared and not just their number.
TEST_F(Walk, DrainsMessagesWhileTheLibraryIsNotReadyThenSignsAndFiles)
{
    const auto order = InWalkOrder("", {"a.mp3", "b.mp3"});
    tree.File(order[0], SignatureContent("same"), 2 * MB);
    tree.File(order[1], SignatureContent("same"), 1 * MB);
    // Time comes from this clock, which makes the waits between questions measurable without real
    // delays.
    test_support::FakeClock clock;
    std::vector<std::string> events;
    std::vector<DWORD> askedAt;
    caller.drained = [&] { events.push_back("drain"); };
    test_support::SignatureCalls observe(
        [&](const std::string& path, int) { events.push_back("call " + Relative(path)); });
    const auto notReady = NotReadyFor(tree.Path(order[0]), 3);
    observe.AnswerReady([&, notReady](const std::string& path, int askIndex) mutable {
        events.push_back("ready? " + Relative(path));
        askedAt.push_back(GetTickCount());
        return notReady(path, askIndex);
    });

    EXPECT_EQ(Sign(), 2);
    const std::string& a = order[0];
    const std::string& b = order[1];
    // The first file is asked about four times, with a drain before every question, and is called
    // right after the fourth. Of the two drains that follow, one closes that file and the other
    // opens the next, which needs a single question.
    EXPECT_EQ(events,
        (std::vector<std::string> {"drain", "ready? " + a, "drain", "ready? " + a, "drain", "ready? " + a, "drain",
            "ready? " + a, "call " + a, "drain", "drain", "ready? " + b, "call " + b, "drain"}));
    ASSERT_EQ(askedAt.size(), 5u);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_GT(askedAt[i], askedAt[i - 1]) << "the walk waits between two questions, round " << i;
    // Index 3 is the last question about the first file and index 4 the one about the second, so
    // equal ticks mean that no wait came between them.
    EXPECT_EQ(askedAt[4], askedAt[3]) << "a ready file is called without a wait";
    EXPECT_EQ(TableRows(), (Rows {{a, "same", "1"}}));
    EXPECT_EQ(caller.steps, 2);
}

// Four files; the library is not ready for the first for six rounds of the
// wait while it decides others (1 file after the second round, 3 after the
// sixth), which the walk shows as steps: the wait's time shared among them,
// no step for the calls they covered, then one for the fourth call.
struct DecidedCase {
    const char* name;
    bool ready; // the walk asks whether a file is ready
    bool decided; // and how many files are decided
    // Before "a": what the walk does; "step <ms>" is a step's time per file.
    std::vector<std::string> events;
    // How often the walk may ask for the number decided: once per unready round, so 6 when both
    // entry points exist, and 0 when either is absent.
    int decidedAsks;
};

void PrintTo(const DecidedCase& c, std::ostream* out)
{
    *out << c.name;
}

class WalkDecided : public Walk, public testing::WithParamInterface<DecidedCase> {};

TEST_P(WalkDecided, StepsOncePerFileWhetherDecidedInTheWaitOrCalled)
{
    const DecidedCase& c = GetParam();
    const auto order = InWalkOrder("", {"a.mp3", "b.mp3", "c.mp3", "d.mp3"});
    // Milliseconds that signing each file takes on the fake clock. Just the first and last take
    // time, so their steps can be told from the zero steps between them.
    const std::vector<unsigned> delays = {30, 0, 0, 40};
    std::map<std::string, std::string> names;
    for (size_t i = 0; i < order.size(); ++i) {
        tree.File(order[i], SignatureContent(order[i], delays[i]));
        // Events use the letters a to d by position, so the expected lists hold whatever order the
        // directory gives.
        names[tree.Path(order[i])] = std::string(1, static_cast<char>('a' + i));
    }
    test_support::FakeClock clock;
    std::vector<std::string> events;
    caller.drained = [&] { events.push_back("drain"); };
    caller.stepped = [&](DWORD elapsedMs) { events.push_back("step " + std::to_string(elapsedMs)); };
    test_support::SignatureCalls observe(
        [&](const std::string& path, int) { events.push_back("call " + names[path]); });
    // Six unready answers, so the seventh question lets the first file through.
    const auto notReady = NotReadyFor(tree.Path(order[0]), 6);
    observe.AnswerReady([&, notReady](const std::string& path, int askIndex) mutable {
        events.push_back("ready? " + names[path]);
        return notReady(path, askIndex);
    });
    int decidedAsks = 0;
    observe.AnswerDecided([&](int askIndex) {
        ++decidedAsks;
        // Indexed by question: nothing decided at first, one file from the second question on,
        // three at the sixth. Any later question would repeat the last value.
        return std::vector<int> {0, 1, 1, 1, 1, 3}.at(static_cast<size_t>(std::min(askIndex, 5)));
    });
    search::WalkRequest request = Request();
    // Without this entry point the waiting case would have no steps to show, so the test ends
    // here.
    ASSERT_NE(request.entryPoints.decided, nullptr);
    // A null entry point makes the walk behave as with a library that doesn't export the function.
    if (!c.ready)
        request.entryPoints.ready = nullptr;
    if (!c.decided)
        request.entryPoints.decided = nullptr;

    EXPECT_EQ(search::Sign(request, table, caller).files, 4);
    // After "a" alike: b and c were among the files decided in the wait, d
    // was not.
    const bool waited = c.ready && c.decided;
    std::vector<std::string> expected = c.events;
    // b and c were counted as decided during the wait, so their own calls add no step. When there
    // was no such wait they step after the call with 0 ms, and d steps with its 40 ms in every
    // case.
    for (const auto& [file, step, covered] :
        {std::tuple {"b", "step 0", waited}, {"c", "step 0", waited}, {"d", "step 40", false}}) {
        expected.push_back("drain");
        if (c.ready)
            expected.push_back(std::string("ready? ") + file);
        expected.push_back(std::string("call ") + file);
        if (!covered)
            expected.push_back(step);
        expected.push_back("drain");
    }
    EXPECT_EQ(events, expected);
    EXPECT_EQ(caller.steps, 4) << "one step per file";
    EXPECT_EQ(decidedAsks, c.decidedAsks);
    EXPECT_EQ(table.RowCount(), 4);
}

// A round of waiting lasts 5 ms. In the first case one file is decided after 5 ms, giving "step
// 5"; two more are decided 20 ms later, giving "step 10" twice. Those three steps cover a, b and
// c. Without decided, a's one step holds six rounds and its call, 30 + 30 = 60 ms. Without ready
// there is no wait, and the 30 ms of the call remain.
INSTANTIATE_TEST_SUITE_P(Exports, WalkDecided,
    testing::Values(
        DecidedCase {"StepsWhileWaiting", true, true,
            {"drain", "ready? a", "drain", "ready? a", "step 5", "drain", "ready? a", "drain", "ready? a", "drain",
                "ready? a", "drain", "ready? a", "step 10", "step 10", "drain", "ready? a", "call a", "drain"},
            6},
        DecidedCase {"WithoutDecidedStepsAfterEachCall", true, false,
            {"drain", "ready? a", "drain", "ready? a", "drain", "ready? a", "drain", "ready? a", "drain", "ready? a",
                "drain", "ready? a", "drain", "ready? a", "call a", "step 60", "drain"},
            0},
        DecidedCase {"WithoutReadyNeverAsksDecided", false, true, {"drain", "call a", "step 30", "drain"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Both kinds of stop run through the same test, because a file still waiting has to be given up
// under either.
class WalkStopWhileWaiting : public Walk, public testing::WithParamInterface<search::WalkCaller::Stop> {};

TEST_P(WalkStopWhileWaiting, EndsTheWalkWithoutSigningOrFilingTheFile)
{
    const auto order = InWalkOrder("Album", {"a.mp3", "b.mp3"});
    tree.File(order[0], SignatureContent("a"));
    tree.File(order[1], SignatureContent("b"));
    tree.File("z.mp3", SignatureContent("z"));
    const std::vector<std::string> walked = WalkOrder(tree.Root());
    // The root lists Album and z.mp3 in an order the test can't choose, so the expectations below
    // depend on which comes first.
    const bool albumFirst = walked.front() == "Album";
    test_support::FakeClock clock;
    test_support::SignatureCalls observe;
    const std::string waiting = tree.Path(order[0]);
    // Far more refusals than the test needs, so the wait can end by the stop alone.
    observe.AnswerReady(NotReadyFor(waiting, 1000));
    // The stop comes in the second round of the wait.
    int rounds = 0;
    // Rounds are counted from the first question about the waiting file. The drain after it makes
    // 1 and the drain after the second question makes 2, which sets the stop, so a third question
    // must not follow.
    caller.drained = [&] {
        if (!observe.AskedReady().empty() && observe.AskedReady().back() == waiting && ++rounds == 2)
            caller.stop = GetParam();
    };

    // Calls the pass directly, because the fixture's Sign returns the file count and drops the
    // stopped flag checked next.
    const search::PassResult pass = search::Sign(Request(), table, caller);
    EXPECT_TRUE(pass.stopped);
    // Only z.mp3 can have gone before, when the root lists it first.
    std::vector<std::string> before;
    if (!albumFirst)
        before.push_back(tree.Path("z.mp3"));
    std::vector<std::string> asked = before;
    // Two questions, one for each round before the stop took effect.
    asked.insert(asked.end(), {waiting, waiting});
    EXPECT_EQ(observe.AskedReady(), asked) << "no question after the stop";
    EXPECT_EQ(observe.Paths(), before) << "the waiting file is never signed, nor any after it";
    EXPECT_EQ(pass.files, static_cast<int>(before.size()));
    EXPECT_EQ(table.RowCount(), static_cast<int>(before.size())) << "no row for it, not even a failure";
    // The caller's own count must agree with the table's, so no filing was reported for the file
    // given up.
    EXPECT_EQ(caller.rowsFiled, static_cast<int>(before.size()));
    EXPECT_EQ(caller.steps, static_cast<int>(before.size())) << "a file never signed is no step of progress";
}

INSTANTIATE_TEST_SUITE_P(Stops, WalkStopWhileWaiting,
    testing::Values(search::WalkCaller::Stop::BeforeNextEntry, search::WalkCaller::Stop::Abandon),
    [](const auto& info) {
        return std::string(info.param == search::WalkCaller::Stop::Abandon ? "Abandon" : "BeforeNextEntry");
    });

// Two situations in which the library has nothing to sign, and so must not be asked whether it is
// ready: a second name for a file already signed, and a file type without an entry point.
TEST_F(Walk, OnlyAFileHandedToTheLibraryIsAskedAbout)
{
    tree.File("a.mp3", SignatureContent("a"));
    // A hard link is a second directory entry for the same file and not a symbolic link, so the
    // walk has to recognise the file itself to pass over it.
    std::filesystem::create_hard_link(tree.Path("a.mp3"), tree.Path("b.mp3"));
    test_support::SignatureCalls observe;
    EXPECT_EQ(Sign(), 1);
    // Compared with the signed paths and not with a fixed name, because either name may be met
    // first.
    EXPECT_EQ(observe.AskedReady(), observe.Paths()) << "not the second name of a file signed before";
    ASSERT_EQ(observe.Paths().size(), 1u);

    // Makes the file count as new again; otherwise the second pass would skip it as already seen
    // and prove nothing about the entry point.
    table.Clear();
    search::WalkRequest request = Request();
    request.entryPoints.mp3 = nullptr;
    EXPECT_EQ(search::Sign(request, table, caller).files, 0);
    // The observer keeps its record across both passes, so 1 means that the second pass added no
    // question.
    EXPECT_EQ(observe.AskedReady().size(), 1u) << "not a file without its entry point";
}

// Stands outside the Walk fixture because the library folder has to be switched before the library
// is loaded.
TEST(WalkWithoutReadyExport, CallsTheLibraryAtOnce)
{
    test_support::FixtureTree tree;
    tree.File("a.mp3", SignatureContent("a"));
    test_support::ScopedLibraryFolder folder(test_support::TestSignatureLibraryWithoutOggFolder());
    LoadedLibrary library;
    CListCtrl list;
    search::ResultTable table {list};
    table.AddColumns();
    Caller caller;
    std::vector<std::string> events;
    caller.drained = [&] { events.push_back("drain"); };
    test_support::SignatureCalls calls([&](const std::string&, int) { events.push_back("call"); });
    const search::WalkRequest request {
        tree.Root().c_str(), true, search::FindFilter("*.mp3"), signature::LookUpEntryPoints()};
    // Confirms that this library has no ready function, the condition under which the event order
    // below means anything.
    ASSERT_EQ(request.entryPoints.ready, nullptr);
    EXPECT_EQ(search::Sign(request, table, caller).files, 1);
    // One drain before the file and one after it, with the call directly in between: no round of
    // waiting takes place.
    EXPECT_EQ(events, (std::vector<std::string> {"drain", "call", "drain"}));
    EXPECT_EQ(table.SignatureOf(0), "a");
}

} // namespace
