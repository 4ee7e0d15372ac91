// Faults a real music folder has: link loops, files that vanish in the
// middle of a search, files the library cannot sign. Each ends in a row or a
// skipped file, the summary box and a usable window; deletion removes only
// listed duplicates.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "SearchFixture.h"

namespace bad_input {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class FaultsTest : public SearchFixture {
protected:
    Rows RowsSorted() const
    {
        Rows rows;
        for (int row = 0; row < Originals().GetItemCount(); ++row)
            rows.push_back({Cell(row, 0), Cell(row, 1), Cell(row, 2)});
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    std::string Relative(const std::string& path) const { return path.substr(tree.Root().size() + 1); }
};

TEST_F(FaultsTest, LinkLoopsAndLinksToFilesAreNeitherFollowedNorDeleted)
{
    tree.File("a.mp3", test_support::SignatureContent("A"), 3000);
    tree.File("sub/b.mp3", test_support::SignatureContent("A"), 2000);
    tree.Link("sub/loop", "..");
    tree.Link("sub/deeper/up", "../../sub");
    tree.Link("self", "self");
    tree.Link("ring1", "ring2");
    tree.Link("ring2", "ring1");
    tree.Link("link to a.mp3", "a.mp3");
    tree.Link("sub/link to b.mp3", "b.mp3");

    Search();
    ASSERT_EQ(boxes.Texts(), std::vector<std::string> {SearchSummary(1, 2)});
    EXPECT_EQ(RowsSorted(), (Rows {{"a.mp3", "A", "1"}}));
    EXPECT_EQ(Label(IDC_FILES_PROCESSED), "Files processed: 2 of 2");
    EXPECT_EQ(ShownDuplicates(0), std::set<std::string> {"sub/b.mp3"});

    DeleteEveryGroupsDuplicates();
    EXPECT_FALSE(OnDisk("sub/b.mp3"));
    EXPECT_TRUE(OnDisk("a.mp3"));
    for (const char* link : {"sub/loop", "self", "ring1", "ring2", "link to a.mp3", "sub/link to b.mp3"})
        EXPECT_TRUE(std::filesystem::is_symlink(tree.Path(link))) << link;
}

TEST_F(FaultsTest, FilesThatVanishBetweenTheCountAndTheSignaturePassAreSkipped)
{
    tree.File("keep.mp3", test_support::SignatureContent("K"), 1000);
    for (const char* path : {"gone/one.mp3", "gone/two.mp3", "gone/deep/three.mp3"})
        tree.File(path, test_support::SignatureContent("G"), 1000);
    // Runs at the signature pass's first drain of the message queue.
    test_support::PostToEventQueue([this] { tree.Remove("gone"); });

    Search();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    ExpectIdle();
    const std::string counted = " of 4";
    EXPECT_TRUE(Label(IDC_FILES_PROCESSED).ends_with(counted)) << "the count pass saw every file";
    const int rows = Originals().GetItemCount();
    EXPECT_EQ(Label(IDC_DUPLICATES_FOUND), "Duplicates found: 0") << "a vanished file is no duplicate";
    EXPECT_NE(Row("keep.mp3"), -1);
    for (int row = 0; row < Originals().GetItemCount(); ++row) {
        if (Cell(row, 0) == "keep.mp3")
            continue;
        const std::string why
            = Cell(row, 0) == "gone/deep" ? FolderUnreadable("No such file or directory") : kFailureText;
        EXPECT_EQ(Cell(row, 1), why) << Cell(row, 0) << ": a vanished file is at most a failure row";
    }
    EXPECT_EQ(boxes.Texts()[0], SearchSummary(rows, 1));
}

// A group member vanishes while the library signs the next one: it still
// counts with the size it was signed at. One that vanishes while it is being
// signed is no member at all.
TEST_F(FaultsTest, GroupMembersKeepTheSizeTheyWereSignedAt)
{
    // Folder o: the original vanishes; folder d: the duplicate itself.
    for (const char* folder : {"o", "d"})
        for (const char* name : {"x.mp3", "y.mp3"})
            tree.File(std::string(folder) + "/" + name, test_support::SignatureContent(folder), 1000);
    // The walk's order inside a folder is the file system's, so the file
    // signed first is "first" and the other is made the larger one.
    std::map<std::string, std::string> first;
    std::map<std::string, std::string> second;
    test_support::SignatureCalls calls([&](const std::string& path, int) {
        const std::string relative = Relative(path);
        const std::string folder = relative.substr(0, 1);
        const std::string other = folder + (relative.ends_with("x.mp3") ? "/y.mp3" : "/x.mp3");
        if (first.try_emplace(folder, relative).second) {
            std::filesystem::resize_file(tree.Path(other), 5000);
            return;
        }
        second[folder] = relative;
        std::filesystem::remove(tree.Path(folder == "o" ? first[folder] : relative));
    });

    Search();
    ASSERT_EQ(boxes.Texts(), std::vector<std::string> {SearchSummary(3, 3)}) << "no error box, no unwinding";
    ExpectIdle();
    ASSERT_EQ(second.size(), 2u);
    const int larger = Row(second["o"]);
    ASSERT_NE(larger, -1) << "the larger file took over, though the other is gone";
    EXPECT_EQ(Cell(larger, 2), "1");
    EXPECT_EQ(ShownDuplicates(larger), std::set<std::string> {first["o"]});
    ASSERT_NE(Row(second["d"]), -1);
    EXPECT_EQ(Cell(Row(second["d"]), 1), "Changed while it was being signed");
    EXPECT_EQ(Cell(Row(first["d"]), 2), "None");

    boxes.Clear();
    DeleteEveryGroupsDuplicates();
    EXPECT_EQ(
        boxes.Texts(), std::vector<std::string> {DeletedSummary(0, {first["o"] + ": No such file or directory"})});
    EXPECT_TRUE(OnDisk(second["o"]));
    EXPECT_TRUE(OnDisk(first["d"]));
}

TEST_F(FaultsTest, FilesTheLibraryCannotSignBecomeFailureRowsAndAreNeverDeleted)
{
    tree.File("a1.mp3", test_support::SignatureContent("A"), 2000);
    tree.File("a2.mp3", test_support::SignatureContent("A"), 1000);
    tree.File("bad1.mp3", test_support::FailingContent(), 1000);
    tree.File("sub/bad2.mp3", test_support::FailingContent(), 1000);

    Search();
    ASSERT_EQ(boxes.Texts(), std::vector<std::string> {SearchSummary(3, 2)});
    ExpectIdle();
    EXPECT_EQ(RowsSorted(),
        (Rows {{"a1.mp3", "A", "1"}, {"bad1.mp3", kFailureText, ""}, {"sub/bad2.mp3", kFailureText, ""}}));

    DeleteEveryGroupsDuplicates();
    EXPECT_FALSE(OnDisk("a2.mp3"));
    for (const char* kept : {"a1.mp3", "bad1.mp3", "sub/bad2.mp3"})
        EXPECT_TRUE(OnDisk(kept)) << kept;
    for (const char* failed : {"bad1.mp3", "sub/bad2.mp3"}) {
        EXPECT_TRUE(Originals().GetCheck(Row(failed))) << "a checked row without a list stays checked";
    }
}

// A read-only file is one the user protected: deleting it fails as any
// failed deletion does (the row stays checked, the file stays listed), and the
// original of the group is never touched either way.
TEST_F(FaultsTest, AReadOnlyDuplicateIsKeptAndItsRowStaysChecked)
{
    tree.File("a.mp3", test_support::SignatureContent("A"), 3000);
    tree.File("b.mp3", test_support::SignatureContent("A"), 1000);
    tree.File("c.mp3", test_support::SignatureContent("A"), 2000);
    for (const char* path : {"a.mp3", "b.mp3"})
        ASSERT_EQ(chmod(tree.Path(path).c_str(), 0444), 0);

    Search();
    boxes.Clear();
    DeleteEveryGroupsDuplicates();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> {DeletedSummary(1, {"b.mp3: read-only"})});
    EXPECT_TRUE(OnDisk("b.mp3"));
    EXPECT_FALSE(OnDisk("c.mp3"));
    EXPECT_TRUE(OnDisk("a.mp3"));
    EXPECT_TRUE(Originals().GetCheck(Row("a.mp3")));
    EXPECT_EQ(Cell(Row("a.mp3"), 2), "1");
    EXPECT_EQ(ShownDuplicates(Row("a.mp3")), std::set<std::string> {"b.mp3"});
}

} // namespace
} // namespace bad_input
