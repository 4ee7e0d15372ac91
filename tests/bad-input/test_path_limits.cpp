// Paths at and over the limits of the walk's buffers: a full path of up to
// 263 bytes fits the 264-byte path buffer with its terminator; a longer one
// is a failure row; a folder whose pattern reaches 260 bytes is not read.
#include <algorithm>
#include <string>
#include <vector>

#include "SearchFixture.h"

namespace bad_input {
namespace {

enum class Outcome { Signed, FailureRow, NotRead };

struct LimitCase {
    char tag;
    size_t folderLength; // of the file's folder, as a full path
    size_t pathLength; // of the file, as a full path
    Outcome outcome;
};

constexpr LimitCase kCases[] = {
    {'a', 200, 262, Outcome::Signed},
    {'b', 257, 263, Outcome::Signed},
    {'c', 250, 263, Outcome::Signed},
    {'d', 257, 264, Outcome::FailureRow},
    {'e', 250, 265, Outcome::FailureRow},
    {'f', 257, 400, Outcome::FailureRow},
    {'g', 258, 264, Outcome::NotRead},
    {'h', 300, 306, Outcome::NotRead},
};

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
};

TEST_F(PathLimitsTest, LongPathsAreSignedUpToTheBufferAndNeverCopiedPastIt)
{
    int signedFiles = 0;
    int rows = 0;
    for (const LimitCase& limit : kCases) {
        const std::string path = FileOfLength(limit);
        ASSERT_EQ(tree.Path(path).size(), limit.pathLength);
        tree.File(path, test_support::SignatureContent(std::string("sig ") + limit.tag), 2000);
        signedFiles += limit.outcome == Outcome::Signed;
        rows += limit.outcome != Outcome::NotRead;
    }
    // The longest path that fits is also a duplicate, to be deleted by it.
    tree.File("short.mp3", test_support::SignatureContent("sig c"), 3000);

    Search();
    ASSERT_EQ(boxes.Texts(), std::vector<std::string> {SearchSummary(rows, signedFiles + 1)});
    ExpectIdle();
    for (const LimitCase& limit : kCases) {
        SCOPED_TRACE(std::string("case ") + limit.tag);
        const std::string relative = FileOfLength(limit);
        const int row = Row(limit.tag == 'c' ? "short.mp3" : relative);
        switch (limit.outcome) {
        case Outcome::Signed:
            ASSERT_NE(row, -1);
            EXPECT_EQ(Cell(row, 1), std::string("sig ") + limit.tag);
            break;
        case Outcome::FailureRow:
            ASSERT_NE(row, -1);
            EXPECT_EQ(Cell(row, 1), kFailureText);
            break;
        case Outcome::NotRead:
            EXPECT_EQ(row, -1);
            break;
        }
    }
    const int edge = Row("short.mp3");
    EXPECT_EQ(ShownDuplicates(edge), std::set<std::string> {FileOfLength(kCases[2])});

    boxes.Clear();
    DeleteEveryGroupsDuplicates();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> {DeletedSummary(1)});
    EXPECT_FALSE(OnDisk(FileOfLength(kCases[2])));
    for (const LimitCase& limit : kCases) {
        if (limit.tag != 'c') {
            EXPECT_TRUE(OnDisk(FileOfLength(limit))) << limit.tag;
        }
    }
}

} // namespace
} // namespace bad_input
