/*
 * Tests folder listing, file opening and entry removal against real files in a temporary folder
 * that is made anew for each test. Listing goes through a find loop gathered into a set, so the
 * order in which the file system returns entries does not matter. Removal goes through a handle
 * held on the folder, with entries named relative to it. Links, odd bytes in names and path
 * lengths at the limit get special attention.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/FileFind.h"
#include "platform/FileIdentity.h"
#include "platform/FolderHandle.h"

namespace fs = std::filesystem;

namespace {

class Folder : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("platform-files-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    void Write(const std::string& name, size_t size)
    {
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement and has its full size for the next one.
        std::ofstream(root / name, std::ios::binary) << std::string(size, 'x');
    }
    struct Entry {
        std::string path;
        bool dir, link;
        // Gives the ordering by path, dir and link that std::set needs, and the equality used to
        // compare whole sets.
        auto operator<=>(const Entry&) const = default;
    };
    // FindFile only starts the search; FindNextFile makes an entry current and returns whether
    // another follows. The entry is therefore read even when the call returns zero. lastFlagged
    // receives the number of zero returns: 1 for a completed listing, 0 if FindFile failed.
    std::set<Entry> List(const std::string& pattern, int* lastFlagged = nullptr)
    {
        std::set<Entry> entries;
        CFileFind find;
        BOOL more = find.FindFile(pattern.c_str());
        int last = 0;
        while (more) {
            more = find.FindNextFile();
            last += more ? 0 : 1;
            entries.insert({find.GetFilePath().str(), find.IsDirectory() != 0, find.IsSymbolicLink() != 0});
        }
        if (lastFlagged)
            *lastFlagged = last;
        return entries;
    }
    fs::path root;
};

} // namespace

TEST_F(Folder, ListsEveryEntryOnceWithLinksReportedAsLinks)
{
    Write("a.mp3", 1);
    // A backslash is an ordinary character in a POSIX name and must not be taken for a separator.
    Write("back\\slash.mp3", 1);
    fs::create_directory(root / "sub");
    // Points back up at the root, so a walk that took it for a folder would go round in circles.
    fs::create_symlink(root, root / "sub" / "loop");
    fs::create_symlink(root / "a.mp3", root / "link.mp3");
    int last = 0;
    const std::string r = root.string();
    const auto entries = List(r + "/*", &last);
    EXPECT_EQ(last, 1) << "the last entry is reported once, with nothing after it";
    const std::set<Entry> expected {
        {r + "/.", true, false},
        {r + "/..", true, false},
        {r + "/a.mp3", false, false},
        {r + "/back\\slash.mp3", false, false},
        {r + "/link.mp3", false, true},
        {r + "/sub", true, false},
    };
    EXPECT_EQ(entries, expected);
    const auto sub = List(r + "/sub/*");
    EXPECT_TRUE(sub.contains({r + "/sub/loop", false, true})) << "a link to a folder is no folder";
}

TEST_F(Folder, RefusesMissingFoldersAndLongPatterns)
{
    CFileFind find;
    EXPECT_FALSE(find.FindFile((root.string() + "/missing/*").c_str()));
    EXPECT_FALSE(find.FindFile(root.string().c_str())) << "a pattern names all entries";
    // A folder whose pattern ("<folder>/*") is exactly MAX_PATH long.
    const size_t length = MAX_PATH - 2;
    std::string deep = root.string();
    // Adds a slash and up to 200 letters per round, below the usual 255-byte limit for a name.
    // With 201 left, taking 200 would leave one character, enough for a slash but no name; it
    // takes 199 instead, leaving two for "/d".
    while (deep.size() < length) {
        const size_t left = length - deep.size() - 1;
        const size_t chunk = std::min<size_t>(left, 200) - (left > 200 && left - 200 == 1 ? 1 : 0);
        deep += "/" + std::string(chunk, 'd');
    }
    ASSERT_EQ(deep.size(), length);
    fs::create_directories(deep);
    EXPECT_FALSE(find.FindFile((deep + "/*").c_str())) << "MAX_PATH characters is too long";
    // The parent folder's pattern is shorter and opens, which shows that length was the reason for
    // the refusal.
    EXPECT_TRUE(find.FindFile((deep.substr(0, deep.rfind('/')) + "/*").c_str()));
}

// Joining the folder "/" and a name with another slash would give "//name".
TEST_F(Folder, RootFolderGetsNoSecondSeparator)
{
    CFileFind find;
    ASSERT_TRUE(find.FindFile("/*"));
    find.FindNextFile();
    const CString path = find.GetFilePath();
    EXPECT_EQ(path.GetAt(0), '/');
    EXPECT_NE(path.GetAt(1), '/');
}

TEST_F(Folder, FileLengthAndMissingFile)
{
    // Bytes that are not valid UTF-8 must reach the file system unchanged.
    const std::string name = "\xff\xfe odd.mp3";
    Write(name, 12345);
    CFile file((root / name).c_str(), CFile::modeRead | CFile::shareExclusive);
    EXPECT_EQ(file.GetLength(), 12345u);
    file.Close();
    EXPECT_THROW(CFile((root / "gone.mp3").c_str(), CFile::modeRead), CFileException);
}

TEST_F(Folder, AHeldFolderRemovesTheNamedEntryOnlyAndNeverOpensALink)
{
    Write("target.mp3", 10);
    fs::create_symlink(root / "target.mp3", root / "link.mp3");
    fs::create_directory(root / "folder.mp3");
    fs::create_symlink(root / "folder.mp3", root / "link to folder");
    Write("protected.mp3", 10);
    // Takes away write permission. POSIX unlink asks for write permission on the folder, not the
    // file, so the EPERM expected below comes from RemoveEntry's own check.
    fs::permissions(root / "protected.mp3", fs::perms::owner_read | fs::perms::group_read);

    CFolderHandle folder;
    ASSERT_TRUE(folder.Open(root.c_str()));
    const std::optional<FileIdentity> link = folder.EntryIdentity("link.mp3");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->type, FileIdentity::Type::Link) << "a link is looked at, never through";
    EXPECT_TRUE(folder.EntryIdentity("protected.mp3")->readOnly);

    struct Case {
        const char* name;
        bool removed;
        int error;
    };
    // The order matters: the link goes while its target still exists, so the loop can check that
    // the target survived, and the target itself goes last.
    const Case cases[] = {
        {"link.mp3", true, 0},
        {"folder.mp3", false, EISDIR},
        {"gone.mp3", false, ENOENT},
        {"protected.mp3", false, EPERM},
        {"target.mp3", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(folder.RemoveEntry(c.name) != FALSE, c.removed);
        if (!c.removed)
            EXPECT_EQ(folder.LastError(), c.error);
        // symlink_status looks at the entry itself, so a link is not judged by its target. An
        // entry that was missing from the start stays missing, hence the ENOENT exception.
        EXPECT_EQ(fs::exists(fs::symlink_status(root / c.name)), !c.removed && c.error != ENOENT);
        if (std::string(c.name) == "link.mp3")
            EXPECT_TRUE(fs::exists(root / "target.mp3")) << "a link goes, its target stays";
    }

    CFolderHandle child;
    EXPECT_FALSE(child.OpenChild(folder, "link to folder")) << "a link to a folder is not a folder";
    // Which of the two errors a refused link gives depends on how the system combines the
    // no-follow and folder-only checks.
    EXPECT_TRUE(child.LastError() == ELOOP || child.LastError() == ENOTDIR) << child.LastError();
    ASSERT_TRUE(child.OpenChild(folder, "folder.mp3"));
    // The opened handle and the entry seen from its parent must be the same folder.
    EXPECT_TRUE(child.Identity()->SameFileAs(*folder.EntryIdentity("folder.mp3")));
}
