// The search core on its own, as a caller without a dialog uses it: a list
// control with no window, entry points of the test's own, and a caller that
// writes down what the walk asks and tells.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/FileFind.h"
#include "TableTexts.h"
#include "platform/ListCtrl.h"
#include "search/Deletion.h"
#include "search/Filters.h"
#include "search/ResultTable.h"
#include "search/Summary.h"
#include "search/Walk.h"
#include "test_support/DeletionCases.h"
#include "test_support/FixtureTree.h"
#include "test_support/WalkOrder.h"

namespace {

using Trace = std::vector<std::string>;
using Stop = search::WalkCaller::Stop;

// Which entry point signed which file, in call order. A file's signature is
// its content's first line; "FAIL" fails.
std::vector<std::string> g_calls;
// Runs inside each call, before the file is read.
std::function<void(const std::string& path)> g_duringCall;

// Plays the library for both kinds of file: returns 0 with the signature filled in, or 1 on
// failure. The call is logged before anything can fail, so g_calls counts attempts, not successes.
int Generate(const char* kind, const char* path, char* signature)
{
    // Keeps the part after the last slash, so the path must contain one: "/x/sub/song.mp3" is
    // logged as "mp3 song.mp3".
    g_calls.push_back(std::string(kind) + " " + (std::strrchr(path, '/') + 1));
    if (g_duringCall)
        g_duringCall(path);
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return 1;
    // Holds 39 characters and the terminator. fgets cuts a longer first line there, which also
    // limits what strcpy writes below.
    char line[40] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    // Without a newline strcspn returns the full length, and the write lands on the terminator
    // already there.
    line[std::strcspn(line, "\n")] = '\0';
    // An empty file has no first line to read and fails as well.
    if (!read || std::strcmp(line, "FAIL") == 0)
        return 1;
    std::strcpy(signature, line);
    return 0;
}

// The two entry points differ only in the kind they log, which is how a test tells the one the
// walk chose.
int Mp3(const char* path, char* signature, int, const char*, int)
{
    return Generate("mp3", path, signature);
}

int Ogg(const char* path, char* signature, int, const char*, int)
{
    return Generate("ogg", path, signature);
}

const char* FiledName(search::Filed filed)
{
    switch (filed) {
    case search::Filed::Original:
        return "original";
    case search::Filed::Duplicate:
        return "duplicate";
    case search::Filed::FailedSignature:
        return "failed";
    case search::Filed::SameFile:
        return "same file";
    case search::Filed::ChangedWhileSigned:
        return "changed";
    case search::Filed::UnlistedFolder:
        return "unlisted folder";
    }
    // Reached only by a value outside the enumerators above; leaving out a default label lets the
    // compiler warn when one is added.
    return "?";
}

// Writes down every question and report; answers a stop request as told.
class RecordingCaller final : public search::WalkCaller {
public:
    Stop StopRequest() override
    {
        trace.push_back("stop?");
        // steps starts at 0, so a stopAtStep of 0 is met by the very first question, while an
        // empty one never stops the walk. Once met, each later question gets the same answer.
        return stopAtStep && steps >= *stopAtStep ? stop : Stop::No;
    }
    void DrainMessages() override { trace.push_back("drain"); }
    void StepProgress(DWORD) override
    {
        ++steps;
        trace.push_back("step");
    }
    void RowFiled(int row, search::Filed how) override
    {
        ++filed;
        trace.push_back("filed " + std::to_string(row) + " " + FiledName(how));
    }

    Trace trace;
    int steps = 0;
    int filed = 0;
    // From this many progress steps on (a stop pressed while that file was
    // in hand), StopRequest answers stop.
    std::optional<int> stopAtStep;
    Stop stop = Stop::BeforeNextEntry;
};

// Gives each test a fresh tree, table and caller. The call log and the hook are globals, since the
// entry points are plain function pointers that cannot carry state, and so they need resetting
// between tests.
class Core : public testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        g_duringCall = nullptr;
        table.AddColumns();
    }
    // A hook may capture locals of the test by reference, which are gone once the test body
    // returns.
    void TearDown() override { g_duringCall = nullptr; }
    search::WalkRequest Request(const char* pattern = "*.mp3") const
    {
        // Only the two signing functions are given. Without ready, decided and announce the walk
        // signs each file without waiting, steps once per file and announces nothing.
        return {tree.Root().c_str(), true, search::FindFilter(pattern), {&Mp3, &Ogg}};
    }
    // The leading :: is needed: inside the class the plain name finds this member, which takes no
    // argument.
    Rows TableRows() const { return ::TableRows(list); }
    // Placeholder files, read back in the order the walk meets them.
    std::vector<std::string> InWalkOrder(const std::vector<std::string>& names)
    {
        // The order of a folder's entries is up to the file system, so a test that needs a certain
        // file to come second looks at the order first and hands out contents and sizes
        // afterwards.
        for (const std::string& name : names)
            tree.File(name, "");
        return WalkOrder(tree.Root());
    }

    test_support::FixtureTree tree;
    CListCtrl list; // no dialog, no widget
    // Works on the list above, which therefore has to be built before it and destroyed after it.
    search::ResultTable table {list};
    RecordingCaller caller;
};

TEST_F(Core, AskAndTellInTheDocumentedOrder)
{
    tree.File("song.mp3", "S");
    tree.File("notes.txt", "N");
    // Every entry as the walk meets it, "." and ".." included.
    Trace countTrace;
    Trace signTrace;
    CFileFind finder;
    // The expected traces are built by listing the folder with the same finder the walk uses, as
    // the place of each entry is not fixed.
    ASSERT_TRUE(finder.FindFile((tree.Root() + "/" + kAllEntries).c_str()));
    // FindNextFile moves to an entry and tells whether another follows it, so the flag is tested
    // after the entry is handled; tested before, it would lose the last one.
    for (BOOL another = TRUE; another;) {
        another = finder.FindNextFile();
        const std::string name = finder.GetFileName().str();
        countTrace.push_back("stop?");
        // A dot entry is dropped right after the question. A file of another kind is dropped after
        // the drain, because the walk drains before it looks at the kind. The signed file gets a
        // second question after its call, where the walk listens for Abandon.
        const Trace entry = finder.IsDots() ? Trace {"stop?"}
            : name == "song.mp3"            ? Trace {"stop?", "drain", "step", "drain", "stop?", "filed 0 original"}
                                            : Trace {"stop?", "drain"};
        signTrace.insert(signTrace.end(), entry.begin(), entry.end());
    }

    EXPECT_EQ(search::Count(Request(), caller).files, 1);
    EXPECT_EQ(caller.trace, countTrace) << "counting drains nothing and steps nothing";
    EXPECT_TRUE(g_calls.empty());

    caller.trace.clear();
    const search::PassResult pass = search::Sign(Request(), table, caller);
    EXPECT_EQ(pass.files, 1);
    EXPECT_FALSE(pass.stopped);
    EXPECT_EQ(caller.trace, signTrace);
}

TEST_F(Core, FilesOriginalsDuplicatesAndFailuresAndReportsEach)
{
    // The second file met is the largest of the group, so it takes over.
    const auto order = InWalkOrder({"g1.mp3", "g2.mp3", "g3.mp3"});
    // The first file gets the row with 3000 bytes, the second outgrows it with 5000 and is swapped
    // in, and the third stays a duplicate, as 4000 is less than 5000. The swap puts the former
    // original in the slot the second file had, so the list reads first, third.
    tree.File(order[0], "A", 3000);
    tree.File(order[1], "A", 5000);
    tree.File(order[2], "A", 4000);
    tree.File("sub/bad.mp3", "FAIL");
    tree.File("sub/x.ogg", "A");

    const search::PassResult pass = search::Sign(Request(), table, caller);

    EXPECT_EQ(pass.files, 3) << "failure rows are not counted";
    EXPECT_EQ(g_calls.size(), 4u) << "the ogg file is not the filter's";
    ASSERT_EQ(table.RowCount(), 2);
    const int group = table.FindRowBySignature("A");
    ASSERT_NE(group, -1);
    EXPECT_EQ(TableRows()[static_cast<size_t>(group)], (std::vector<std::string> {order[1], "A", "2"}));
    ASSERT_NE(table.DuplicatesOf(group), nullptr);
    EXPECT_EQ(table.DuplicatesOf(group)->GetAt(0), order[0].c_str());
    EXPECT_EQ(table.DuplicatesOf(group)->GetAt(1), order[2].c_str());
    // There are just two rows, 0 and 1, so this is the other one. Which is which depends on
    // whether the walk meets the subfolder before the files beside it.
    const int failed = 1 - group;
    EXPECT_EQ(TableRows()[static_cast<size_t>(failed)],
        (std::vector<std::string> {"sub/bad.mp3", search::kSignatureFailedText, ""}));

    Trace filed;
    for (const std::string& event : caller.trace)
        if (event.starts_with("filed"))
            filed.push_back(event);
    const std::string g = std::to_string(group);
    // The file that takes the row over is still reported as a duplicate: the walk reports an
    // original only when the number of rows has grown, and a swap adds none.
    Trace expected {"filed " + std::to_string(failed) + " failed", "filed " + g + " duplicate",
        "filed " + g + " duplicate", "filed " + g + " original"};
    // Sorted on both sides, since the failure may be reported before, between or after the three
    // files of the group.
    std::sort(filed.begin(), filed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filed, expected);
    EXPECT_EQ(table.DuplicateCount(), 2);
}

TEST_F(Core, EachFileGoesToTheEntryPointOfItsKind)
{
    // 2000 bytes against 1000 makes this file the original in either order: met first it keeps the
    // row, met second it takes it over.
    tree.File("song.MP3", "S", 2000);
    tree.File("song.ogg", "S", 1000);
    tree.File("other.Ogg", "O");
    tree.File("notes.txt", "N");

    search::WalkRequest request = Request("*.mp3;*.ogg");
    // The count pass keeps its folder records to itself, so the sign pass after it does not
    // mistake the root for a folder already entered.
    EXPECT_EQ(search::Count(request, caller).files, 3);
    EXPECT_EQ(search::Sign(request, table, caller).files, 3);
    std::sort(g_calls.begin(), g_calls.end());
    EXPECT_EQ(g_calls, (std::vector<std::string> {"mp3 song.MP3", "ogg other.Ogg", "ogg song.ogg"}));
    EXPECT_EQ(table.DuplicateCount(), 1) << "the two encodings of one recording are one group";
    EXPECT_EQ(table.OriginalOf(table.FindRowBySignature("S")), "song.MP3") << "the larger file";

    // Without the ogg entry point its files fail without a call.
    g_calls.clear();
    // Empties the records along with the rows. Were they kept, the next pass would take the root
    // for a folder it had entered before and sign nothing.
    table.Clear();
    request.entryPoints.ogg = nullptr;
    // Just the mp3 file is filed. The two ogg files add failure rows, which the result leaves out
    // but RowCount below includes: 1 + 2 = 3.
    EXPECT_EQ(search::Sign(request, table, caller).files, 1);
    EXPECT_EQ(g_calls, (std::vector<std::string> {"mp3 song.MP3"}));
    EXPECT_EQ(table.RowCount(), 3);
}

struct StopCase {
    const char* name;
    // The number of progress steps after which the stop is answered; empty for a walk that runs to
    // its end.
    std::optional<int> atStep;
    Stop stop;
    int files; // the pass's result
    // Equals files in these cases, as no two files share a signature and none fails.
    int rows;
    bool stopped;
};

void PrintTo(const StopCase& c, std::ostream* out)
{
    *out << c.name;
}

class CoreStop : public Core, public testing::WithParamInterface<StopCase> {};

TEST_P(CoreStop, EndsTheWalkAsAsked)
{
    const StopCase& c = GetParam();
    // Four files with four signatures, so each file filed adds one row, and an entry is left to
    // ask about after the third.
    for (int i = 0; i < 4; ++i)
        tree.File("f" + std::to_string(i) + ".mp3", "s" + std::to_string(i));
    caller.stopAtStep = c.atStep;
    caller.stop = c.stop;
    // The step is told after the library call and before the question that follows it. With atStep
    // 1, Abandon is heard at that question and leaves 0 rows; BeforeNextEntry is passed over there
    // and takes effect at the next entry, leaving 1 row.
    const search::PassResult pass = search::Sign(Request(), table, caller);
    EXPECT_EQ(pass.files, c.files);
    EXPECT_EQ(table.RowCount(), c.rows);
    EXPECT_EQ(caller.filed, c.rows) << "every row filed is reported";
    EXPECT_EQ(pass.stopped, c.stopped);
}

// A stop asked while a file is in hand lets that file be filed; taking the
// table over drops it. A stop during the last file stops nothing more.
INSTANTIATE_TEST_SUITE_P(Requests, CoreStop,
    testing::Values(StopCase {"BeforeTheFirstEntry", 0, Stop::BeforeNextEntry, 0, 0, true},
        StopCase {"WhileTheFirstFileIsInHand", 1, Stop::BeforeNextEntry, 1, 1, true},
        StopCase {"WhileTheThirdFileIsInHand", 3, Stop::BeforeNextEntry, 3, 3, true},
        StopCase {"AbandonDropsTheFileInHand", 1, Stop::Abandon, 0, 0, true},
        StopCase {"AbandonFromTheStart", 0, Stop::Abandon, 0, 0, true},
        StopCase {"Never", std::nullopt, Stop::BeforeNextEntry, 4, 4, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A file written to while the library reads it may have been judged on
// other audio than is there now: it joins no group.
struct ChangeCase {
    const char* name;
    // Gets the full path handed to the library. A plain function pointer, so the lambdas given for
    // it cannot capture anything.
    void (*change)(const std::string& path);
    // The failure row's text, or nullptr when the file is filed.
    const char* failure;
};

void PrintTo(const ChangeCase& c, std::ostream* out)
{
    *out << c.name;
}

class CoreChangeWhileSigned : public Core, public testing::WithParamInterface<ChangeCase> {};

TEST_P(CoreChangeWhileSigned, MakesAFailureRowOfItsOwn)
{
    const ChangeCase& c = GetParam();
    // 20000 bytes against 1000: in whichever order the two are met, this file ends as the
    // original, so the other has a row of its own only when it failed.
    tree.File("first.mp3", "A", 20000);
    tree.File("sub/growing.mp3", "A", 1000);
    // Runs between the walk's two looks at the file's identity and before Generate opens it. The
    // call therefore still succeeds as long as the file is there, and the change shows only when
    // the identities are compared.
    g_duringCall = [&](const std::string& path) {
        if (path.ends_with("growing.mp3"))
            c.change(path);
    };
    const search::PassResult pass = search::Sign(Request(), table, caller);
    const int row = list.FindItemWithText(search::kPathColumn, "sub/growing.mp3");
    if (!c.failure) {
        EXPECT_EQ(pass.files, 2);
        EXPECT_EQ(row, -1) << "a duplicate of first.mp3";
        EXPECT_EQ(table.DuplicateCount(), 1);
        return;
    }
    EXPECT_EQ(pass.files, 1);
    ASSERT_NE(row, -1);
    EXPECT_TRUE(table.IsFailureRow(row));
    EXPECT_EQ(table.SignatureOf(row), c.failure);
    EXPECT_EQ(table.DuplicateCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Changes, CoreChangeWhileSigned,
    testing::Values(ChangeCase {"Untouched", [](const std::string&) {}, nullptr},
        ChangeCase {"Appended", [](const std::string& path) { std::ofstream(path, std::ios::app) << "more"; },
            search::kChangedWhileSignedText},
        ChangeCase {"Touched",
            [](const std::string& path) {
                // UTIME_OMIT leaves the access time alone and the modification time becomes 12345
                // seconds. Size and content stay as they were, so the case fails if the comparison
                // ignores the time.
                const timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
                ::utimensat(AT_FDCWD, path.c_str(), times, 0);
            },
            search::kChangedWhileSignedText},
        ChangeCase {"Replaced",
            [](const std::string& path) {
                // The new file starts with the same line and gets the same signature, so it is the
                // identity, not the library's answer, that gives the change away.
                std::filesystem::remove(path);
                std::ofstream(path) << "A\n";
            },
            search::kChangedWhileSignedText},
        // Gone before the library could read it: its call fails.
        ChangeCase {
            "Removed", [](const std::string& path) { std::filesystem::remove(path); }, search::kSignatureFailedText}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Core, AFileUnderASecondNameIsListedAsTheSameFileAndNeverSigned)
{
    // The larger size keeps this file, under one of its two names, the original over copy.mp3 in
    // any order of the walk.
    tree.File("a.mp3", "A", 2000);
    tree.File("copy.mp3", "A", 1000);
    tree.Folder("sub");
    // A hard link is an ordinary entry for the same file, not a symbolic link, so the walk does
    // not skip it and has to recognise it by its identity.
    std::filesystem::create_hard_link(tree.Path("a.mp3"), tree.Path("sub/link.mp3"));
    const search::PassResult pass = search::Sign(Request(), table, caller);

    // Counting goes by names and takes in both names of the file; only the sign pass compares
    // files, which is why it arrives at 2.
    EXPECT_EQ(search::Count(Request(), caller).files, 3);
    EXPECT_EQ(pass.files, 2);
    EXPECT_EQ(g_calls.size(), 2u) << "one call per file, not per name";
    ASSERT_EQ(table.RowCount(), 2);
    const int group = table.FindRowBySignature("A");
    ASSERT_NE(group, -1);
    EXPECT_EQ(table.DuplicateCount(), 1);
    EXPECT_EQ(table.DuplicatesOf(group)->GetAt(0), "copy.mp3") << "never a duplicate of itself";
    const int other = 1 - group;
    EXPECT_TRUE(table.IsFailureRow(other));
    // Whichever name came first is the one the other is named the same as.
    const std::string first = table.OriginalOf(group).str() == "a.mp3" ? "a.mp3" : "sub/link.mp3";
    EXPECT_EQ(table.OriginalOf(other).str(), first == "a.mp3" ? "sub/link.mp3" : "a.mp3");
    EXPECT_EQ(table.SignatureOf(other).str(), "The same file as " + first);
}

// Every entry below root, links themselves and never their targets.
std::set<std::string> Entries(const std::string& root)
{
    std::set<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        entries.insert(std::filesystem::relative(entry.path(), root).string());
    return entries;
}

class CoreDeletion : public Core, public testing::WithParamInterface<test_support::DeletionCase> {};

TEST_P(CoreDeletion, RemovesOnlyWhatIsStillTheFileSigned)
{
    const test_support::DeletionCase& c = GetParam();
    test_support::MakePair(tree, "A");
    if (c.beforeSearch)
        c.beforeSearch(tree);
    search::Sign(Request(), table, caller);
    test_support::FixtureTree outside;
    if (c.afterSearch)
        c.afterSearch(tree, outside);
    // Taken after the case has made its changes, so that any difference found at the end is the
    // deleter's doing.
    std::set<std::string> expected = Entries(tree.Root());
    const std::set<std::string> outsideBefore = Entries(outside.Root());

    int listed = 0;
    std::vector<std::string> notDeleted;
    // Works from the records the sign pass left in the table, so the search has to come before it
    // and the table must not be cleared in between.
    search::DuplicateDeleter deleter(tree.Root().c_str(), table.Records());
    for (int row = 0; row < table.RowCount(); ++row)
        if (const CStringArray* duplicates = table.DuplicatesOf(row))
            for (int i = 0; i < duplicates->GetSize(); ++i) {
                ++listed;
                const search::Deletion deletion = deleter.Delete(table.OriginalOf(row), duplicates->GetAt(i));
                if (!deletion.Succeeded())
                    notDeleted.push_back(duplicates->GetAt(i).str() + ": " + deletion.Reason().str());
            }

    // A case lists one duplicate at most; where the pair no longer forms a group, there is nothing
    // to delete and the tree has to stay as it is.
    EXPECT_EQ(listed, c.listed ? 1 : 0);
    EXPECT_EQ(notDeleted, c.notDeleted ? std::vector<std::string> {c.notDeleted} : std::vector<std::string> {});
    // The copy may be missing only if it was listed and no reason was given for keeping it; in all
    // other cases the tree must match the earlier listing exactly.
    if (c.listed && !c.notDeleted)
        expected.erase(test_support::kCopyFile);
    EXPECT_EQ(Entries(tree.Root()), expected);
    EXPECT_EQ(Entries(outside.Root()), outsideBefore) << "nothing outside the root is touched";
}

INSTANTIATE_TEST_SUITE_P(Cases, CoreDeletion, testing::ValuesIn(test_support::kDeletionCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Filters, PassByExtensionWithItsDotInAnyCase)
{
    struct Case {
        const char* pattern;
        const char* path;
        const char* kind; // its extension, or nullptr: the file does not pass
    };
    // The near misses matter most: "Amp3" and "eogg" have the letters without the dot, "a.mp3.txt"
    // has the extension in the middle, and "x.mp3.ogg" goes by its last extension alone.
    const Case cases[] = {
        {"*.mp3", "/m/a.mp3", ".mp3"}, {"*.mp3", "/m/SONG.MP3", ".mp3"}, {"*.mp3", "/m/Amp3", nullptr},
        {"*.mp3", "/m/a.mp3.txt", nullptr}, {"*.mp3", "/m/a.ogg", nullptr}, {"*.ogg", "/m/b.OgG", ".ogg"},
        {"*.ogg", "/m/x.mp3.ogg", ".ogg"}, {"*.ogg", "/m/eogg", nullptr}, {"*.mp3;*.ogg", "/m/a.Mp3", ".mp3"},
        {"*.mp3;*.ogg", "/m/b.ogg", ".ogg"}, {"*.mp3;*.ogg", "/m/x.ogg.mp3", ".mp3"},
        {"*.mp3;*.ogg", "/m/c.wav", nullptr}, {"*.mp3;*.ogg", "/m/mp3ogg", nullptr},
        {"*.wav", "/m/a.mp3", nullptr}, // no such row: nothing passes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + c.path);
        // The result of FindFilter is passed on unchecked, so KindOf has to answer for a pattern
        // that has no filter too.
        const search::FileKind* kind = search::KindOf(search::FindFilter(c.pattern), c.path);
        if (!c.kind) {
            EXPECT_EQ(kind, nullptr);
        } else {
            ASSERT_NE(kind, nullptr);
            EXPECT_EQ(kind->extension, c.kind);
        }
    }
    // The std::string makes this a comparison of text and not of addresses.
    EXPECT_EQ(search::FindFilter("*.mp3")->kinds[0].entryPointName, std::string("MP3_generateTRM"));
    EXPECT_EQ(search::FindFilter("*.ogg")->kinds[0].entryPointName, std::string("OggVorbis_generateTRM"));
}

TEST(Summary, TellsHowTheRunEndedAndCountsOnlyListedDuplicates)
{
    CListCtrl list;
    search::ResultTable table {list};
    table.AddColumns();
    // Rows are added directly, without a walk. Two originals and one failure make the 3 rows
    // expected as originals below, since Summarise takes the plain row count; the duplicates are
    // the 2 entries of the first row.
    const int group = table.AddOriginalRow("a.mp3", "A");
    table.AddDuplicate(group, "b.mp3");
    table.AddDuplicate(group, "c.mp3");
    table.AddFailureRow("bad.mp3");
    table.AddOriginalRow("d.mp3", "D");

    using Outcome = search::Summary::Outcome;
    struct Case {
        search::PassResult pass;
        Outcome outcome;
        int processed;
        int duplicates;
    };
    // With -1 files the duplicates are -1 too, although the table lists 2. With 0 files the stop
    // flag makes no difference; with 4 it decides between Completed and Stopped.
    const Case cases[] = {
        {{-1, false}, Outcome::InvalidPath, -1, -1},
        {{0, false}, Outcome::NoFiles, 0, 2},
        {{0, true}, Outcome::NoFiles, 0, 2},
        {{4, false}, Outcome::Completed, 4, 2},
        {{4, true}, Outcome::Stopped, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pass.files) + (c.pass.stopped ? " stopped" : ""));
        const search::Summary summary = search::Summarise(c.pass, table);
        EXPECT_EQ(summary.outcome, c.outcome);
        EXPECT_EQ(summary.originals, 3);
        EXPECT_EQ(summary.processed, c.processed);
        EXPECT_EQ(summary.duplicates, c.duplicates);
    }
}

} // namespace
