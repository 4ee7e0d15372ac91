// The folder walk: the filter, the two modes, grouping by signature with the
// larger file as original, failure rows, links and odd paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "DialogUnderTest.h"
#include "WalkOrder.h"
#include "platform/Module.h"
#include "test_support/FixtureTree.h"
#include "test_support/SignatureLibrary.h"

namespace {

using test_support::FailingContent;
using test_support::SignatureContent;
using Rows = std::vector<std::vector<std::string>>;
using Entries = std::vector<std::string>;
constexpr int kMp3 = 0;
constexpr int kOgg = 1;
constexpr int kCountOnly = 1;
constexpr int kSign = 0;
const std::string kFailed = "An error occured while calculating TRM";
constexpr std::uint64_t MB = 1'000'000;

class Walk : public testing::Test {
protected:
    int Count(int filter = kMp3, bool recurse = true)
    {
        dialog.PrepareWalk(tree.Root(), filter, recurse);
        return dialog.ScanFolder(tree.Root().c_str(), 0, kCountOnly);
    }
    int Sign(int filter = kMp3, bool recurse = true)
    {
        dialog.PrepareWalk(tree.Root(), filter, recurse);
        return dialog.ScanFolder(tree.Root().c_str(), 0, kSign);
    }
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
        for (const std::string& name : WalkOrder(tree.Path(folder)))
            order.push_back(folder.empty() ? name : folder + "/" + name);
        return order;
    }

    test_support::FixtureTree tree;
    DialogUnderTest dialog;
    test_support::SignatureCalls calls;
};

struct FilterCase {
    const char* name;
    int filter;
    std::set<std::string> passing;
};

void PrintTo(const FilterCase& c, std::ostream* out)
{
    *out << c.name;
}

class WalkFilter : public Walk, public testing::WithParamInterface<FilterCase> {};

TEST_P(WalkFilter, ExtensionWithItsDotInAnyCase)
{
    for (const char* file : {"a.mp3", "b.ogg", "x.MP3", "y.mP3", "Amp3", "c.mp3.txt", "d.Ogg", "eogg", "f.mp", "mp3",
             "g.omp3", "h.OGG"})
        tree.File(file, SignatureContent(file));
    const FilterCase& c = GetParam();
    EXPECT_EQ(Count(c.filter), static_cast<int>(c.passing.size()));
    EXPECT_EQ(calls.Count(), 0) << "the count pass signs nothing";
    EXPECT_EQ(Sign(c.filter), static_cast<int>(c.passing.size()));
    EXPECT_EQ(SignedFiles(), c.passing);
    EXPECT_EQ(calls.Count(), static_cast<int>(c.passing.size())) << "one call per passing file";
    EXPECT_EQ(dialog.m_lstOriginals.GetItemCount(), static_cast<int>(c.passing.size()));
}

INSTANTIATE_TEST_SUITE_P(Filters, WalkFilter,
    testing::Values(FilterCase {"Mp3", kMp3, {"a.mp3", "x.MP3", "y.mP3"}},
        FilterCase {"Ogg", kOgg, {"b.ogg", "d.Ogg", "h.OGG"}},
        FilterCase {"NoSelection", -1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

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
    test_support::SignatureCalls observe([&](const std::string&, int index) {
        if (index > 0) { // what the previous file left
            rowsAfterEach.push_back(dialog.Rows());
            listAfterEach.push_back(dialog.Duplicates(0));
        }
    });
    EXPECT_EQ(Sign(), 3);
    rowsAfterEach.push_back(dialog.Rows());
    listAfterEach.push_back(dialog.Duplicates(0));

    EXPECT_EQ(rowsAfterEach, (std::vector<Rows> {{{a, "same", "None"}}, {{b, "same", "1"}}, {{b, "same", "2"}}}));
    EXPECT_EQ(listAfterEach, (std::vector<Entries> {{}, {a}, {a, c}}));
}

TEST_F(Walk, AnnouncesWhatTheCountPassFindsInWalkOrderAndDropsItWhenSigningEnds)
{
    for (const char* name : {"sub/inner.mp3", "x.mp3", "y.ogg", "z.mp3"})
        tree.File(name, SignatureContent(name));
    std::vector<std::string> expected {test_support::SignatureCalls::kDropped};
    for (const std::string& name : WalkOrder(tree.Root())) {
        if (name == "sub")
            expected.push_back(tree.Path("sub/inner.mp3"));
        else if (name.ends_with(".mp3"))
            expected.push_back(tree.Path(name));
    }
    for (const bool stopped : {false, true}) {
        test_support::SignatureCalls observe([&](const std::string&, int) {
            if (stopped)
                dialog.m_bSearching = FALSE;
        });
        EXPECT_EQ(Count(), 3);
        EXPECT_EQ(observe.Announced(), expected) << "stopped: " << stopped;
        Sign();
        // The sign pass hands over what was announced, in the same order,
        // and the library forgets the rest when it ends or stops.
        std::vector<std::string> afterSigning = expected;
        afterSigning.push_back(test_support::SignatureCalls::kDropped);
        EXPECT_EQ(observe.Announced(), afterSigning) << "stopped: " << stopped;
        const std::vector<std::string> announced(expected.begin() + 1, expected.end());
        if (stopped)
            EXPECT_EQ(observe.Paths(), std::vector<std::string>(announced.begin(), announced.begin() + 1));
        else
            EXPECT_EQ(observe.Paths(), announced);
        dialog.m_bSearching = TRUE;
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

TEST_P(WalkSizes, OnlyAStrictlyLargerNonzeroFileTakesOver)
{
    const SizeCase& c = GetParam();
    const auto order = InWalkOrder("", {"p.mp3", "q.mp3"});
    // An empty first line signs as the empty text, so an empty file joins.
    tree.File(order[0], c.first ? SignatureContent("") : "", c.first);
    tree.File(order[1], c.second ? SignatureContent("") : "", c.second);
    EXPECT_EQ(Sign(), 2);
    const std::string& original = c.secondBecomesOriginal ? order[1] : order[0];
    const std::string& duplicate = c.secondBecomesOriginal ? order[0] : order[1];
    EXPECT_EQ(dialog.Rows(), (Rows {{original, "", "1"}}));
    EXPECT_EQ(dialog.Duplicates(0), (Entries {duplicate}));
}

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
    EXPECT_EQ(Count(kMp3, false), 1);
    EXPECT_EQ(Sign(kMp3, false), 1);
    EXPECT_EQ(SignedFiles(), (std::set<std::string> {"top.mp3"}));

    dialog.ClearResults();
    EXPECT_EQ(Count(kMp3, true), 3);
    EXPECT_EQ(Sign(kMp3, true), 3);
    std::set<std::string> paths;
    for (const auto& row : dialog.Rows())
        paths.insert(row[0]);
    EXPECT_EQ(paths, (std::set<std::string> {"top.mp3", "Album/inner.mp3", "Album/Deeper/deep.mp3"}))
        << "relative paths below the root";
}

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

    EXPECT_EQ(Sign(), 3) << "failures are not counted";
    const Rows rows = dialog.Rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][2], "1");
    EXPECT_EQ(rows[1], (Entries {inSecond[0], kFailed, ""}));
    EXPECT_EQ(rows[2], (Entries {inSecond[1], "other", "None"}));
    EXPECT_EQ(rows[3], (Entries {inSecond[2], kFailed, ""}));
    EXPECT_EQ(dialog.DuplicatesOf(1), nullptr);
}

TEST_F(Walk, AFailedFileNeverJoinsAGroup)
{
    const auto order = InWalkOrder("", {"a.mp3", "b.mp3"});
    tree.File(order[0], FailingContent());
    tree.File(order[1], FailingContent());
    EXPECT_EQ(Sign(), 0);
    EXPECT_EQ(dialog.Rows(), (Rows {{order[0], kFailed, ""}, {order[1], kFailed, ""}}));
}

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
    EXPECT_EQ(dialog.Rows(), (Rows {{"Album/real.mp3", "real", "None"}})) << "no file is its own duplicate";
}

TEST_F(Walk, EmptyMissingAndStoppedWalks)
{
    tree.File("a.mp3", SignatureContent("a"));
    dialog.PrepareWalk(tree.Root());
    EXPECT_EQ(dialog.ScanFolder("", 0, kCountOnly), -1);
    EXPECT_EQ(dialog.ScanFolder("", 0, kSign), -1);
    EXPECT_EQ(dialog.ScanFolder(tree.Path("missing").c_str(), 0, kCountOnly), 0);
    EXPECT_EQ(dialog.ScanFolder(tree.Path("missing").c_str(), 0, kSign), 0);
    EXPECT_EQ(dialog.ScanFolder(tree.Path("a.mp3").c_str(), 0, kSign), 0) << "a file is no folder";

    dialog.m_bSearching = FALSE;
    EXPECT_EQ(dialog.ScanFolder(tree.Root().c_str(), 0, kCountOnly), 0) << "a stopped walk returns at once";
    EXPECT_EQ(dialog.ScanFolder(tree.Root().c_str(), 0, kSign), 0);
    EXPECT_EQ(calls.Count(), 0);
}

TEST_F(Walk, RootEndingInASeparatorGetsNoSecondOne)
{
    tree.File("Album/a.mp3", SignatureContent("a"), 1 * MB);
    tree.File("Album/b.mp3", SignatureContent("a"), 1 * MB);
    const std::string root = tree.Root() + "/";
    dialog.PrepareWalk(root);
    EXPECT_EQ(dialog.ScanFolder(root.c_str(), 0, kSign), 2);
    for (const std::string& path : calls.Paths())
        EXPECT_EQ(path.find("//"), std::string::npos) << path;
    ASSERT_EQ(dialog.Rows().size(), 1u);
    EXPECT_EQ(dialog.Rows()[0][0].rfind("Album/", 0), 0u) << dialog.Rows()[0][0];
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
    EXPECT_EQ(dialog.Rows(), (Rows {{order[1], "same", "1"}}));
    EXPECT_EQ(dialog.Duplicates(0), (Entries {order[0]}));
}

INSTANTIATE_TEST_SUITE_P(Names, WalkOddNames, testing::Values("\xff\xfe\x80-", "back\\slash-", "space and ,;'-"),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

struct VanishCase {
    const char* name;
    int vanishing; // 0: the current original, 1: the new duplicate
};

void PrintTo(const VanishCase& c, std::ostream* out)
{
    *out << c.name;
}

class WalkUnreadableSize : public Walk, public testing::WithParamInterface<VanishCase> {};

TEST_P(WalkUnreadableSize, CountsAsZeroAndTheWalkGoesOn)
{
    const auto order = InWalkOrder("", {"a.mp3", "b.mp3", "c.mp3"});
    tree.File(order[0], SignatureContent("same"), 1 * MB);
    tree.File(order[1], SignatureContent("same"), 2 * MB); // would take over
    tree.File(order[2], SignatureContent("third"));
    const std::string gone = tree.Path(order[GetParam().vanishing]);
    test_support::SignatureCalls observe([&](const std::string&, int index) {
        if (index == 1) // while the library reads the second file
            std::filesystem::remove(gone);
    });
    EXPECT_EQ(Sign(), 3);
    EXPECT_EQ(dialog.Rows(), (Rows {{order[0], "same", "1"}, {order[2], "third", "None"}}));
    EXPECT_EQ(dialog.Duplicates(0), (Entries {order[1]}));
}

INSTANTIATE_TEST_SUITE_P(Members, WalkUnreadableSize,
    testing::Values(VanishCase {"Original", 0}, VanishCase {"Duplicate", 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct MissingCase {
    const char* name;
    std::string (*folder)(const test_support::FixtureTree& empty);
    int filter;
};

void PrintTo(const MissingCase& c, std::ostream* out)
{
    *out << c.name;
}

class WalkWithoutLibrary : public testing::TestWithParam<MissingCase> {};

TEST_P(WalkWithoutLibrary, FilesBecomeFailureRowsWithoutACall)
{
    const MissingCase& c = GetParam();
    test_support::FixtureTree tree;
    test_support::FixtureTree empty;
    tree.File("a.mp3", SignatureContent("a"));
    tree.File("b.ogg", SignatureContent("b"));
    test_support::ScopedLibraryFolder library(c.folder(empty));
    DialogUnderTest dialog;
    test_support::SignatureCalls calls;
    dialog.PrepareWalk(tree.Root(), c.filter);
    EXPECT_EQ(dialog.ScanFolder(tree.Root().c_str(), 0, kCountOnly), 1);
    EXPECT_EQ(dialog.ScanFolder(tree.Root().c_str(), 0, kSign), 0);
    EXPECT_EQ(calls.Count(), 0);
    EXPECT_EQ(dialog.Rows(), (Rows {{c.filter == kMp3 ? "a.mp3" : "b.ogg", kFailed, ""}}));
}

INSTANTIATE_TEST_SUITE_P(Libraries, WalkWithoutLibrary,
    testing::Values(MissingCase {"NoLibrary", [](const test_support::FixtureTree& empty) { return empty.Root(); }, kMp3},
        MissingCase {"NoOggEntryPoint",
            [](const test_support::FixtureTree&) { return test_support::TestSignatureLibraryWithoutOggFolder(); }, kOgg}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
