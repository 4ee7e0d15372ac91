/*
 * Follows a chosen folder through three layers: the picker class, the shell call that returns an
 * item list, and the main dialog's browse button. A ScriptedChooser takes the place of the chooser
 * window, giving a fixed answer and keeping each request, so a test can check both what was asked
 * and what became of the answer. The later tests go on to search and delete below the chosen
 * folder, because a root ending in a separator affects the relative and full paths built from it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/Shell.h"
#include "test_support/EventQueue.h"
#include "test_support/FixtureTree.h"
#include "test_support/MessageBoxes.h"
#include "test_support/SignatureLibrary.h"
#include "ui/DupSearchDlg.h"
#include "ui/FolderPicker.h"

namespace {

// Answers the folder chooser for its lifetime and keeps what it was asked.
class ScriptedChooser {
public:
    // An answer of nullopt plays a cancel. The installed function captures this object's address,
    // which is why copying is deleted, and holds its own copy of the answer.
    explicit ScriptedChooser(std::optional<std::string> answer)
    {
        platform::SetFolderChooserForTesting([this, answer](const platform::FolderChooserRequest& request) {
            requests.push_back(request);
            return answer;
        });
    }
    // Clears the chooser instead of putting an earlier one back. Two objects must therefore not
    // overlap: the tests below end one's scope before creating the next.
    ~ScriptedChooser() { platform::SetFolderChooserForTesting(nullptr); }
    ScriptedChooser(const ScriptedChooser&) = delete;
    ScriptedChooser& operator=(const ScriptedChooser&) = delete;

    std::vector<platform::FolderChooserRequest> requests;
};

// Sets an environment variable for its lifetime.
class ScopedEnv {
public:
    // The old value is copied into a string before setenv runs, since the pointer from getenv may
    // not survive the change.
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value, 1);
    }
    // A variable that was not set is removed again, which differs from leaving it set to an empty
    // value.
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* m_name;
    std::optional<std::string> m_old;
};

// One slash and MAX_PATH - 2 letters make MAX_PATH - 1 characters, leaving one byte for the
// terminator.
const std::string kLongestPath = "/" + std::string(MAX_PATH - 2, 'p'); // fills MAX_PATH with its terminator

} // namespace

// The steps work on one picker, so each starts from the flags the last one left: 0x40, 0x41, 0x01,
// 0x41, 0. In the fifth step, 0x40 is cleared from 0x01, where it was not set, and then added,
// giving 0x41; removing last would leave 0x01.
TEST(CFolderPicker, ModifyFlagsAddsAfterRemoving)
{
    struct Step {
        DWORD add, remove, expected;
    };
    const Step steps[] = {
        {0, 0, 0}, // a fresh picker has no flags
        {BIF_NEWDIALOGSTYLE, 0, 0x40},
        {BIF_RETURNONLYFSDIRS, 0, 0x41},
        {0, BIF_NEWDIALOGSTYLE, 0x01},
        {0x40, 0x40, 0x41}, // what is both removed and added ends up set
        {0, 0xFFFFFFFF, 0},
    };
    CFolderPicker picker;
    for (const Step& step : steps) {
        picker.ModifyFlags(step.add, step.remove);
        EXPECT_EQ(picker.GetFlags(), step.expected) << "add " << step.add << " remove " << step.remove;
    }
}

// The missing buffer must be noticed before the chooser is asked, so the user is never shown a
// window whose answer has nowhere to go.
TEST(CFolderPicker, WithoutABufferReturnsOneAndShowsNothing)
{
    ScriptedChooser chooser("/music");
    CFolderPicker picker;
    EXPECT_EQ(picker.Browse(nullptr, nullptr), CFolderPicker::kNoPath);
    EXPECT_TRUE(chooser.requests.empty());
}

// The result and the buffer change together: a cancel leaves the buffer as it was, a usable path
// overwrites it, and a folder whose path is missing or too long empties it. A caller can therefore
// tell a cancel from a folder it cannot use.
TEST(CFolderPicker, ResultAndPathFollowTheChoosersAnswer)
{
    struct Case {
        const char* name;
        std::optional<std::string> answer;
        int result;
        std::string path;
    };
    const Case cases[] = {
        {"cancelled", std::nullopt, CFolderPicker::kCancelled, "untouched"},
        {"a folder", "/home/user/Music", CFolderPicker::kPath, "/home/user/Music"},
        {"the root", "/", CFolderPicker::kPath, "/"},
        {"bytes that are not UTF-8", "/m\xe9sica", CFolderPicker::kPath, "/m\xe9sica"},
        {"the longest path that fits", kLongestPath, CFolderPicker::kPath, kLongestPath},
        {"one byte too long", kLongestPath + "q", CFolderPicker::kNoPath, ""},
        {"no file-system path", "", CFolderPicker::kNoPath, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedChooser chooser(c.answer);
        // One byte larger than MAX_PATH, so that even the path that is one byte too long would fit
        // with its terminator. A picker that copied it in full would fail the comparison below
        // rather than write past the array.
        char buffer[MAX_PATH + 1];
        std::strcpy(buffer, "untouched");
        CFolderPicker picker;
        EXPECT_EQ(picker.Browse(nullptr, buffer), c.result);
        EXPECT_EQ(std::string(buffer), c.path);
        EXPECT_EQ(chooser.requests.size(), 1u);
    }
}

TEST(CFolderPicker, AsksForTheHomeFolderWithItsFlagsAndAnEmptyTitle)
{
    ScopedEnv home("HOME", "/home/listener");
    ScriptedChooser chooser(std::nullopt);
    CFolderPicker picker;
    picker.ModifyFlags(BIF_NEWDIALOGSTYLE, 0);
    CWnd owner;
    // The temporary string lives until the end of this statement, long enough for the call. Its
    // content is not needed, as the chooser cancels.
    picker.Browse(&owner, std::string(MAX_PATH + 1, '\0').data());
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests[0].owner, &owner);
    EXPECT_EQ(chooser.requests[0].startFolder, "/home/listener");
    EXPECT_EQ(chooser.requests[0].flags, BIF_NEWDIALOGSTYLE);
    EXPECT_EQ(chooser.requests[0].title, "");
}

// The display name is the last part of the path, with a separator at the end ignored:
// "/home/user/Music/" gives "Music". The root has no such part and keeps "/".
TEST(SHBrowseForFolderA, GivesTheChosenFoldersNameAndAListTheAllocatorFrees)
{
    struct Case {
        std::string answer, displayName;
    };
    const Case cases[] = {
        {"/home/user/Music", "Music"}, {"/home/user/Music/", "Music"}, {"/", "/"},
        {"", ""}, // an item without a file-system path has no name here either
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ScriptedChooser chooser(c.answer);
        char displayName[MAX_PATH];
        // A leftover text, so that a name the call did not write is noticed.
        std::strcpy(displayName, "stale");
        BROWSEINFOA info;
        info.pszDisplayName = displayName;
        LPITEMIDLIST item = SHBrowseForFolderA(&info);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(std::string(displayName), c.displayName);

        // The caller owns the returned item list and frees it through the shell's allocator. The
        // allocator is itself a counted reference, released only after the last use.
        IMalloc* allocator = nullptr;
        ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
        allocator->Free(item); // the sanitizer build sees a leak or a double free here
        allocator->Release();
    }
    EXPECT_EQ(SHGetMalloc(nullptr), E_INVALIDARG);
}

namespace {

// The main dialog as the user sees it after start-up, its chooser scripted.
class BrowseTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dialog.Create()); }

    void TypeFolder(const std::string& text) { dialog.SetDlgItemText(IDC_DIRECTORY, text.c_str()); }
    std::string FolderText() const { return dialog.GetDlgItem(IDC_DIRECTORY)->GetWindowText().str(); }
    CButton& RecurseBox() const { return *static_cast<CButton*>(dialog.GetDlgItem(IDC_RECURSE)); }
    void Press(int id) { test_support::PressButton(dialog, id); }

    CDupSearchDlg dialog;
};

} // namespace

// The box starts unchecked, so browsing that ticked it would show after either a cancel or a
// choice. The inner blocks end the first chooser before the second is installed; otherwise its
// destructor would clear the new one.
TEST_F(BrowseTest, BrowsingLeavesTheRecurseBoxAndACancelLeavesTheFolderText)
{
    TypeFolder("/typed/but/never/searched");
    RecurseBox().SetCheck(BST_UNCHECKED);
    {
        ScriptedChooser chooser(std::nullopt);
        Press(IDC_BROWSE);
        ASSERT_EQ(chooser.requests.size(), 1u);
        EXPECT_EQ(chooser.requests[0].owner, &dialog);
        EXPECT_EQ(chooser.requests[0].flags, BIF_NEWDIALOGSTYLE);
    }
    EXPECT_EQ(FolderText(), "/typed/but/never/searched");
    EXPECT_EQ(RecurseBox().GetCheck(), BST_UNCHECKED) << "the next search would cover subfolders";
    {
        ScriptedChooser chooser("/");
        Press(IDC_BROWSE);
    }
    EXPECT_EQ(FolderText(), "/");
    EXPECT_EQ(RecurseBox().GetCheck(), BST_UNCHECKED);
}

// The typed text is passed on as it stands, separator included, if it names an existing folder.
// Anything else, even an existing file, falls back to HOME, which is set here so the result does
// not depend on who runs the test.
TEST_F(BrowseTest, OpensAtTheTypedFolderWhenThereIsOne)
{
    test_support::FixtureTree tree;
    tree.File("Album/song.mp3", "not a folder");
    ScopedEnv home("HOME", "/home/listener");
    struct Case {
        const char* name;
        std::string typed;
        std::string start;
    };
    const Case cases[] = {
        {"a folder", tree.Root(), tree.Root()},
        {"a folder with a separator after it", tree.Path("Album") + "/", tree.Path("Album") + "/"},
        {"a missing folder", tree.Path("missing"), "/home/listener"},
        {"a file", tree.Path("Album/song.mp3"), "/home/listener"},
        {"nothing", "", "/home/listener"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedChooser chooser(std::nullopt);
        TypeFolder(c.typed);
        Press(IDC_BROWSE);
        ASSERT_EQ(chooser.requests.size(), 1u);
        EXPECT_EQ(chooser.requests[0].startFolder, c.start);
    }
}

// The last block types nothing and relies on the text left by the block before it.
TEST_F(BrowseTest, AChosenFolderReplacesTypedTextAndOnlyAChosenOne)
{
    {
        ScriptedChooser chooser("/");
        TypeFolder("/typed");
        Press(IDC_BROWSE);
        EXPECT_EQ(FolderText(), "/");
    }
    {
        ScriptedChooser chooser(std::nullopt);
        TypeFolder("/typed again");
        Press(IDC_BROWSE);
        EXPECT_EQ(FolderText(), "/typed again") << "a cancel keeps what the user typed";
    }
    {
        ScriptedChooser chooser(""); // a folder without a file-system path
        Press(IDC_BROWSE);
        EXPECT_EQ(FolderText(), "/typed again");
    }
}

// With the root ending in "/", a relative path starts right after it. Skipping one more character
// for a separator would list "eep.mp3" instead of "keep.mp3". The deletion then checks the way
// back, from the relative name to the full path on disk.
TEST_F(BrowseTest, ARootEndingInASeparatorGivesRightRelativeAndFullPaths)
{
    test_support::FixtureTree tree;
    tree.File("keep.mp3", test_support::SignatureContent("same"), 3000);
    tree.File("Album/copy.mp3", test_support::SignatureContent("same"), 2000);
    {
        ScriptedChooser chooser(tree.Root() + "/");
        Press(IDC_BROWSE);
    }
    ASSERT_EQ(FolderText(), tree.Root() + "/");

    test_support::MessageBoxRecorder boxes;
    Press(IDC_START);
    auto& originals = *static_cast<CListCtrl*>(dialog.GetDlgItem(IDC_ORIGINALS));
    ASSERT_EQ(originals.GetItemCount(), 1);
    EXPECT_EQ(originals.GetItemText(0, 0), "keep.mp3");
    // Selecting the row is what fills the duplicates list, so that list is read only afterwards.
    originals.UserSetState(0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    auto& duplicates = *static_cast<CListCtrl*>(dialog.GetDlgItem(IDC_DUPLICATES));
    ASSERT_EQ(duplicates.GetItemCount(), 1);
    EXPECT_EQ(duplicates.GetItemText(0, 0), "Album/copy.mp3");

    originals.SetCheck(0);
    // Drops the box from the search, so the comparison sees only the deletion's summary.
    boxes.Clear();
    Press(IDC_DELETE);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> {"Operation finished. Total files deleted: 1."});
    EXPECT_TRUE(std::filesystem::exists(tree.Path("keep.mp3")));
    EXPECT_FALSE(std::filesystem::exists(tree.Path("Album/copy.mp3")));
}

namespace {

// Runs in a child process whose root is the fixture tree: browses "/",
// searches it and deletes the duplicate. What went wrong, or an empty text.
std::string SearchTheFileSystemRoot(CDupSearchDlg& dialog, const std::string& treeRoot)
{
    // Problems are gathered as text because this runs in a child process, where a failed
    // expectation would not reach the parent's test result. Later steps still run after a
    // mismatch, so one run can report several.
    std::ostringstream problems;
    // chroot does not move the working directory, so chdir is needed to bring it inside the new
    // root. The change lasts for the life of the process.
    if (chroot(treeRoot.c_str()) != 0 || chdir("/") != 0)
        return "cannot change the root";
    ScriptedChooser chooser("/");
    test_support::MessageBoxRecorder boxes;
    test_support::PressButton(dialog, IDC_BROWSE);
    test_support::PressButton(dialog, IDC_START);
    auto& originals = *static_cast<CListCtrl*>(dialog.GetDlgItem(IDC_ORIGINALS));
    auto& duplicates = *static_cast<CListCtrl*>(dialog.GetDlgItem(IDC_DUPLICATES));
    if (originals.GetItemCount() != 1 || originals.GetItemText(0, 0) != "keep.mp3")
        problems << "rows: " << originals.GetItemCount() << " first: " << originals.GetItemText(0, 0).str() << "\n";
    originals.UserSetState(0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    if (duplicates.GetItemCount() != 1 || duplicates.GetItemText(0, 0) != "Album/copy.mp3")
        problems << "duplicate: " << duplicates.GetItemText(0, 0).str() << "\n";
    originals.SetCheck(0);
    boxes.Clear();
    test_support::PressButton(dialog, IDC_DELETE);
    if (boxes.Texts() != std::vector<std::string> {"Operation finished. Total files deleted: 1."})
        problems << "summary: " << (boxes.Texts().empty() ? "none" : boxes.Texts().front()) << "\n";
    return problems.str();
}

} // namespace

// Here the root is nothing but a separator, so "/" and "keep.mp3" must join to "/keep.mp3".
// Changing the root needs privileges, hence the skip for other users.
TEST_F(BrowseTest, TheFileSystemRootGivesRightRelativeAndFullPaths)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a child process the fixture tree as its root";
    test_support::FixtureTree tree;
    tree.File("keep.mp3", test_support::SignatureContent("same"), 3000);
    tree.File("Album/copy.mp3", test_support::SignatureContent("same"), 2000);
    // The dialog was created in SetUp, before the root changes. The child ends with _Exit, which
    // runs no destructors, so its copies of the fixture objects clean nothing up and the tree is
    // still there for the parent. Its exit code carries the verdict, and the problems go to
    // stderr.
    EXPECT_EXIT(
        {
            const std::string problems = SearchTheFileSystemRoot(dialog, tree.Root());
            std::fputs(problems.c_str(), stderr);
            std::_Exit(problems.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The parent's root never changed, so it can look at the same files by their full paths and
    // confirm what the child did on disk.
    EXPECT_TRUE(std::filesystem::exists(tree.Path("keep.mp3")));
    EXPECT_FALSE(std::filesystem::exists(tree.Path("Album/copy.mp3")));
}
