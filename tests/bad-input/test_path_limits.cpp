// Paths at and over the system's path limit (MAX_PATH bytes with the
// terminator): a file whose full path fits is signed, however far it is past
// the old 260 bytes; a longer one is a failure row without a library call; a
// folder whose listing pattern ("<folder>/*") does not fit is a failure row
// of its own. Nothing is skipped in silence.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "SearchFixture.h"
#include "platform/Types.h"

namespace bad_input {
namespace {

enum class Outcome { Signed, FailureRow, FolderRow };

struct LimitCase {
    char tag;
    size_t folderLength; // of the file's folder, as a full path
    size_t pathLength; // of the file, as a full path
    Outcome outcome;
};

constexpr size_t kLimit = MAX_PATH;

const LimitCase kCases[] = {
    // Around the old limits of 260 and 264 bytes: all read now.
    {'a', 200, 262, Outcome::Signed},
    {'b', 257, 264, Outcome::Signed},
    {'c', 258, 265, Outcome::Signed},
    {'d', 300, 306, Outcome::Signed},
    // The system's limit: the terminator must fit.
    {'e', kLimit - 100, kLimit - 1, Outcome::Signed},
    {'f', kLimit - 100, kLimit, Outcome::FailureRow},
    {'g', kLimit - 3, kLimit + 20, Outcome::FailureRow},
    {'h', kLimit - 2, kLimit + 20, Outcome::FolderRow},
    {'i', kLimit + 500, kLimit + 520, Outcome::FolderRow},
};

// Opens the folder that holds relative, one name at a time from the root, so
// that no call sees a path longer than the system takes; makes missing
// folders when asked. Returns the folder (or -1) and the last name.
std::pair<int, std::string> OpenFolderOf(const std::string& root, const std::string& relative, bool make)
{
    int folder = open(root.c_str(), O_DIRECTORY | O_RDONLY);
    size_t start = 0;
    for (size_t slash = relative.find('/'); folder >= 0 && slash != std::string::npos;
         start = slash + 1, slash = relative.find('/', start)) {
        const std::string name = relative.substr(start, slash - start);
        if (make)
            mkdirat(folder, name.c_str(), 0755);
        const int inner = openat(folder, name.c_str(), O_DIRECTORY | O_RDONLY);
        close(folder);
        folder = inner;
    }
    return {folder, relative.substr(start)};
}

void WriteByParts(const std::string& root, const std::string& relative, const std::string& content, off_t size)
{
    const auto [folder, name] = OpenFolderOf(root, relative, true);
    const int file = folder < 0 ? -1 : openat(folder, name.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    const bool written = file >= 0
        && write(file, content.data(), content.size()) == static_cast<ssize_t>(content.size())
        && ftruncate(file, std::max<off_t>(size, static_cast<off_t>(content.size()))) == 0;
    if (file >= 0)
        close(file);
    if (folder >= 0)
        close(folder);
    if (!written)
        throw std::runtime_error("cannot write " + relative);
}

bool ExistsByParts(const std::string& root, const std::string& relative)
{
    const auto [folder, name] = OpenFolderOf(root, relative, false);
    struct stat st {};
    const bool found = folder >= 0 && fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (folder >= 0)
        close(folder);
    return found;
}

class PathLimitsTest : public SearchFixture {
protected:
    // A folder below the root whose full path has exactly this length.
    std::string FolderOfLength(char tag, size_t length) const
    {
        const size_t wanted = length - tree.Root().size() - 1;
        std::string relative(1, tag);
        while (relative.size() < wanted) {
            const size_t left = wanted - relative.size() - 1;
            size_t chunk = std::min<size_t>(left, 200);
            if (left - chunk == 1)
                --chunk;
            relative += "/" + std::string(chunk, 'p');
        }
        return relative;
    }
    std::string FileOfLength(const LimitCase& limit) const
    {
        const std::string folder = FolderOfLength(limit.tag, limit.folderLength);
        const size_t nameLength = limit.pathLength - limit.folderLength - 1;
        return folder + "/" + std::string(nameLength - 4, 'n') + ".mp3";
    }
    // The first folder on the file's way whose listing pattern does not fit.
    std::string UnlistedFolder(const LimitCase& limit) const
    {
        const std::string relative = FileOfLength(limit);
        for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1))
            if (tree.Root().size() + 1 + slash + 2 >= kLimit)
                return relative.substr(0, slash);
        return {};
    }
};

TEST_F(PathLimitsTest, EveryFileIsSignedOrShownAsAFailureRow)
{
    int signedFiles = 0;
    int counted = 0;
    int rows = 0;
    for (const LimitCase& limit : kCases) {
        const std::string path = FileOfLength(limit);
        ASSERT_EQ(tree.Root().size() + 1 + path.size(), limit.pathLength);
        WriteByParts(tree.Root(), path, test_support::SignatureContent(std::string("sig ") + limit.tag), 2000);
        signedFiles += limit.outcome == Outcome::Signed;
        counted += limit.outcome != Outcome::FolderRow;
        ++rows;
    }
    // The longest path that fits is also a duplicate, to be deleted by it.
    tree.File("short.mp3", test_support::SignatureContent("sig e"), 3000);
    test_support::SignatureCalls calls;

    Search();
    ASSERT_EQ(boxes.Texts(), std::vector<std::string> {SearchSummary(rows, signedFiles + 1)});
    ExpectIdle();
    const std::string total = std::to_string(counted + 1);
    EXPECT_EQ(Label(IDC_FILES_PROCESSED), "Files processed: " + total + " of " + total);
    EXPECT_EQ(calls.Count(), signedFiles + 1) << "no path the buffer cannot hold is handed over";
    for (const LimitCase& limit : kCases) {
        SCOPED_TRACE(std::string("case ") + limit.tag);
        const std::string relative = FileOfLength(limit);
        switch (limit.outcome) {
        case Outcome::Signed: {
            const int row = Row(limit.tag == 'e' ? "short.mp3" : relative);
            ASSERT_NE(row, -1);
            EXPECT_EQ(Cell(row, 1), std::string("sig ") + limit.tag);
            break;
        }
        case Outcome::FailureRow: {
            const int row = Row(relative);
            ASSERT_NE(row, -1);
            EXPECT_EQ(Cell(row, 1), kFailureText);
            break;
        }
        case Outcome::FolderRow: {
            const std::string folder = UnlistedFolder(limit);
            ASSERT_FALSE(folder.empty());
            EXPECT_EQ(Row(relative), -1);
            const int row = Row(folder);
            ASSERT_NE(row, -1) << "the folder that cannot be listed is shown";
            EXPECT_EQ(Cell(row, 1), FolderUnreadable("File name too long"));
            EXPECT_EQ(Cell(row, 2), "");
            break;
        }
        }
    }
    const int edge = Row("short.mp3");
    EXPECT_EQ(ShownDuplicates(edge), std::set<std::string> {FileOfLength(kCases[4])});

    boxes.Clear();
    DeleteEveryGroupsDuplicates();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> {DeletedSummary(1)});
    EXPECT_FALSE(OnDisk(FileOfLength(kCases[4])));
    for (const LimitCase& limit : kCases)
        if (limit.tag != 'e') {
            EXPECT_TRUE(ExistsByParts(tree.Root(), FileOfLength(limit))) << limit.tag;
        }
}

TEST_F(PathLimitsTest, AnUnlistedFolderIsShownOnlyWhenTheWalkWouldEnterIt)
{
    const LimitCase deep {'h', kLimit - 2, kLimit + 20, Outcome::FolderRow};
    WriteByParts(tree.Root(), FileOfLength(deep), test_support::SignatureContent("deep"), 0);
    tree.File("top.mp3", test_support::SignatureContent("top"));

    static_cast<CButton*>(dialog.GetDlgItem(IDC_RECURSE))->SetCheck(BST_UNCHECKED);
    Search();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> {SearchSummary(1, 1)});
    EXPECT_EQ(Column(0), std::vector<std::string> {"top.mp3"}) << "without recursion no subfolder is a row";
}

} // namespace
} // namespace bad_input
