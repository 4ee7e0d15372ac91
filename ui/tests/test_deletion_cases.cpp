// "Delete duplicates" after the disk changed under a search: through the
// dialog's controls, as a user presses them, with what is left on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/ListCtrl.h"
#include "test_support/DeletionCases.h"
#include "test_support/EventQueue.h"
#include "test_support/FixtureTree.h"
#include "test_support/MessageBoxes.h"
#include "test_support/SignatureLibrary.h"
#include "test_support/Summaries.h"
#include "ui/DupSearchDlg.h"

// Beside the case's type, where the test's failure messages look for it.
namespace test_support {
void PrintTo(const DeletionCase& c, std::ostream* out)
{
    *out << c.name;
}
} // namespace test_support

namespace {

// Collects the path of each file and folder below the root, relative to it. Being a set, it
// compares equal whatever order the disk gives the entries in. Only names are compared, not
// contents, and links to folders are listed without being followed.
std::set<std::string> Entries(const std::string& root)
{
    std::set<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        entries.insert(std::filesystem::relative(entry.path(), root).string());
    return entries;
}


class DeletionCaseTest : public testing::TestWithParam<test_support::DeletionCase> {
protected:
    void SetUp() override { ASSERT_TRUE(dialog.Create()); }
    void Press(int id) { test_support::PressButton(dialog, id); }
    CListCtrl& Originals() const { return *static_cast<CListCtrl*>(dialog.GetDlgItem(IDC_ORIGINALS)); }

    test_support::FixtureTree tree;
    test_support::FixtureTree outside;
    test_support::MessageBoxRecorder boxes;
    CDupSearchDlg dialog;
};

// The search runs between the case's two changes: beforeSearch shapes what is found, afterSearch
// makes the disk differ from what was found. Either may be empty and is then skipped.
TEST_P(DeletionCaseTest, DeletesOnlyAnUnchangedPairsCopyAndNamesTheRest)
{
    const test_support::DeletionCase& c = GetParam();
    test_support::MakePair(tree, "A");
    if (c.beforeSearch)
        c.beforeSearch(tree);
    dialog.SetDlgItemText(IDC_DIRECTORY, tree.Root().c_str());
    Press(IDC_START);
    // A listed pair is one original with its copy, so one row; otherwise both files stand as
    // originals of their own, so two rows.
    ASSERT_EQ(Originals().GetItemCount(), c.listed ? 1 : 2);
    if (c.afterSearch)
        c.afterSearch(tree, outside);
    // Taken after the case's own changes, so that only what the delete button does can make a
    // difference. The second tree must not change at all.
    std::set<std::string> expected = Entries(tree.Root());
    const std::set<std::string> outsideBefore = Entries(outside.Root());

    boxes.Clear();
    Press(IDC_SELECT_ALL);
    Press(IDC_DELETE);

    // A null notDeleted means no refusal is expected. Only a listed pair without one loses its
    // copy: the summary then counts 1 and names no file, and the copy's entry leaves the expected
    // set.
    const bool deleted = c.listed && !c.notDeleted;
    const std::vector<std::string> notDeleted
        = c.notDeleted ? std::vector<std::string> {c.notDeleted} : std::vector<std::string> {};
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> {test_support::DeletedSummary(deleted ? 1 : 0, notDeleted)});
    if (deleted)
        expected.erase(test_support::kCopyFile);
    EXPECT_EQ(Entries(tree.Root()), expected);
    EXPECT_EQ(Entries(outside.Root()), outsideBefore);
    EXPECT_EQ(Originals().GetCheck(0) != FALSE, !deleted) << "a row whose copy stays stays checked";
}

INSTANTIATE_TEST_SUITE_P(Cases, DeletionCaseTest, testing::ValuesIn(test_support::kDeletionCases),
    [](const auto& info) { return std::string(info.param.name); });

// The box names ten files and counts the rest.
TEST(DeletionSummary, NamesTenFilesAndCountsTheRest)
{
    test_support::FixtureTree tree;
    tree.File("keep.mp3", test_support::SignatureContent("A"), 5000);
    for (int i = 0; i < 12; ++i)
        tree.File("copies/" + std::to_string(i) + ".mp3", test_support::SignatureContent("A"), 1000);
    test_support::MessageBoxRecorder boxes;
    CDupSearchDlg dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.SetDlgItemText(IDC_DIRECTORY, tree.Root().c_str());
    test_support::PressButton(dialog, IDC_START);
    // Rewrites the copies after the search with other content, so each of the 12 is refused when
    // the delete button is pressed.
    for (int i = 0; i < 12; ++i)
        tree.File("copies/" + std::to_string(i) + ".mp3", "other audio\n", 1000);

    boxes.Clear();
    test_support::PressButton(dialog, IDC_SELECT_ALL);
    test_support::PressButton(dialog, IDC_DELETE);
    // Asserted rather than expected, because the next line reads the first text.
    ASSERT_EQ(boxes.Texts().size(), 1u);
    const std::string text = boxes.Texts()[0];
    EXPECT_TRUE(
        text.starts_with("Operation finished. Total files deleted: 0.\n\nFiles that could not be deleted: 12.\n"))
        << text;
    EXPECT_TRUE(text.ends_with(": changed since the search\nand 2 more.")) << text;
    // Each search starts one character after the last hit, and npos ends the loop. With 12 files
    // refused, ten carry the reason and the closing line accounts for 12 - 10 = 2.
    size_t named = 0;
    for (size_t at = text.find("changed since the search"); at != std::string::npos;
         at = text.find("changed since the search", at + 1))
        ++named;
    EXPECT_EQ(named, 10u);
}

} // namespace
