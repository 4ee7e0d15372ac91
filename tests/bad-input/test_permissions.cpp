// Folders and files the user may not read or change. Root reads and deletes
// regardless of permission bits, so these tests skip themselves for root; the
// CTest entry bad_input.unprivileged runs them as the user nobody.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "SearchFixture.h"

namespace bad_input {
namespace {

// Runs searches and deletions against files and folders whose permission bits deny access, and
// checks that what is refused is reported and left in place. The tests write their files first and
// restrict them afterwards through SetMode, which records the path. TearDown walks that record to
// open the paths again.
class UnprivilegedTest : public SearchFixture {
protected:
    void SetUp() override
    {
        // The skip returns before the base set-up and the test body does not run; TearDown still
        // does, and finds m_changed empty.
        if (geteuid() == 0)
            GTEST_SKIP() << "root ignores permission bits; run as another user (CTest: bad_input.unprivileged)";
        SearchFixture::SetUp();
    }
    void TearDown() override
    {
        // Back to removable, so the tree can be cleaned up.
        for (const std::string& path : m_changed)
            chmod(tree.Path(path).c_str(), 0755);
    }
    void SetMode(const std::string& relative, mode_t mode)
    {
        ASSERT_EQ(chmod(tree.Path(relative).c_str(), mode), 0) << relative;
        // Newest goes first, so TearDown undoes changes in reverse: a folder closed after
        // something inside it is reopened before the inner path is needed.
        m_changed.insert(m_changed.begin(), relative);
    }

private:
    std::vector<std::string> m_changed;
};

// Three rows are expected: the group of a.mp3 and open/a.mp3, and one for each unlistable folder.
// Files below those folders enter neither count, and closed/deeper gets no row because the walk
// never gets that far.
TEST_F(UnprivilegedTest, FoldersThatCannotBeListedAreFailureRows)
{
    tree.File("a.mp3", test_support::SignatureContent("A"), 3000);
    tree.File("closed/a.mp3", test_support::SignatureContent("A"), 2000);
    tree.File("closed/deeper/a.mp3", test_support::SignatureContent("A"), 2000);
    tree.File("passable/a.mp3", test_support::SignatureContent("A"), 2000);
    tree.File("open/a.mp3", test_support::SignatureContent("A"), 1000);
    SetMode("closed", 0);
    SetMode("passable", 0311); // may be entered, not listed

    Search();
    ASSERT_EQ(boxes.Texts(), std::vector<std::string> {SearchSummary(3, 2)});
    ExpectIdle();
    EXPECT_EQ(Label(IDC_FILES_PROCESSED), "Files processed: 2 of 2");
    EXPECT_EQ(ShownDuplicates(Row("a.mp3")), std::set<std::string> {"open/a.mp3"});
    for (const char* folder : {"closed", "passable"}) {
        ASSERT_NE(Row(folder), -1) << folder;
        EXPECT_EQ(Cell(Row(folder), 1), FolderUnreadable("Permission denied"));
        EXPECT_EQ(Cell(Row(folder), 2), "");
    }
}

// Unlike an unlistable subfolder, the starting folder itself gets no failure row: the list stays
// empty.
TEST_F(UnprivilegedTest, ARootThatCannotBeListedFindsNothing)
{
    tree.File("root/a.mp3", test_support::SignatureContent("A"), 1000);
    SetMode("root", 0);

    Search(tree.Path("root"));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> {"No files found."});
    ExpectIdle();
    EXPECT_EQ(Originals().GetItemCount(), 0);
}

TEST_F(UnprivilegedTest, FilesThatCannotBeReadAreFailureRowsNeverGroupMembers)
{
    tree.File("a.mp3", test_support::SignatureContent("A"), 1000);
    // Same signature and larger than a.mp3, so if it were grouped it would become the original and
    // a.mp3 the duplicate to delete.
    tree.File("locked.mp3", test_support::SignatureContent("A"), 5000);
    SetMode("locked.mp3", 0);

    Search();
    ASSERT_EQ(boxes.Texts(), std::vector<std::string> {SearchSummary(2, 1)});
    ASSERT_NE(Row("locked.mp3"), -1);
    EXPECT_EQ(Cell(Row("locked.mp3"), 1), kFailureText);
    EXPECT_EQ(Cell(Row("a.mp3"), 2), "None");

    DeleteEveryGroupsDuplicates();
    EXPECT_TRUE(OnDisk("locked.mp3"));
    EXPECT_TRUE(OnDisk("a.mp3"));
}

TEST_F(UnprivilegedTest, ADuplicateInAReadOnlyFolderStaysAndItsRowStaysChecked)
{
    tree.File("a.mp3", test_support::SignatureContent("A"), 3000);
    tree.File("read-only/a.mp3", test_support::SignatureContent("A"), 2000);
    tree.File("writable/a.mp3", test_support::SignatureContent("A"), 1000);
    // Removing a file needs write permission on its folder, so 0555 still lets the search read the
    // copy but makes its deletion fail.
    SetMode("read-only", 0555);

    Search();
    boxes.Clear();
    DeleteEveryGroupsDuplicates();
    const std::vector<std::string> notDeleted {"read-only/a.mp3: Permission denied"};
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> {DeletedSummary(1, notDeleted)});
    EXPECT_TRUE(OnDisk("read-only/a.mp3"));
    EXPECT_FALSE(OnDisk("writable/a.mp3"));
    EXPECT_TRUE(OnDisk("a.mp3"));
    // This index is used through all three deletions, with no new search between them.
    const int row = Row("a.mp3");
    EXPECT_TRUE(Originals().GetCheck(row));
    EXPECT_EQ(Cell(row, 2), "1");
    EXPECT_EQ(ShownDuplicates(row), std::set<std::string> {"read-only/a.mp3"}) << "what could not go stays listed";

    boxes.Clear();
    // Pressed without checking anything again: the check left by the first attempt selects the
    // row, and the same failure is reported with nothing deleted.
    Press(IDC_DELETE);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> {DeletedSummary(0, notDeleted)});
    EXPECT_TRUE(Originals().GetCheck(row));
    EXPECT_TRUE(OnDisk("read-only/a.mp3"));

    // Once the folder is writable the retry succeeds from the list as it stands; only then does
    // the row lose its check and its last duplicate.
    SetMode("read-only", 0755);
    boxes.Clear();
    Press(IDC_DELETE);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> {DeletedSummary(1)});
    EXPECT_FALSE(Originals().GetCheck(row));
    EXPECT_FALSE(OnDisk("read-only/a.mp3"));
    EXPECT_EQ(Cell(row, 2), "None");
}

} // namespace
} // namespace bad_input
