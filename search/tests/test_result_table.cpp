// The result table kept in the originals list.
#include <gtest/gtest.h>

#include "DialogUnderTest.h"
#include "search/Paths.h"
#include "platform/Exceptions.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;
using Entries = std::vector<std::string>;
const std::string kFailed = "An error occured while calculating TRM";

class ResultTable : public testing::Test {
protected:
    DialogUnderTest dialog;
};

TEST_F(ResultTable, CountsDuplicatesFromNoneUpward)
{
    const int row = dialog.AddOriginalRow("a.mp3", "sig");
    EXPECT_EQ(dialog.Rows(), (Rows {{"a.mp3", "sig", "None"}}));
    EXPECT_EQ(dialog.DuplicatesOf(row), nullptr);
    EXPECT_FALSE(dialog.GetRowCheck(row)) << "rows are created unchecked";

    dialog.AddDuplicate(row, "b.mp3");
    EXPECT_EQ(dialog.Rows(), (Rows {{"a.mp3", "sig", "1"}}));
    const CStringArray* list = dialog.DuplicatesOf(row);
    ASSERT_NE(list, nullptr);

    dialog.AddDuplicate(row, "Sub/c.mp3");
    EXPECT_EQ(dialog.DuplicatesOf(row), list) << "the row keeps its one list";
    EXPECT_EQ(dialog.Rows(), (Rows {{"a.mp3", "sig", "2"}}));
    EXPECT_EQ(dialog.Duplicates(row), (Entries {"b.mp3", "Sub/c.mp3"}));
}

TEST_F(ResultTable, FindsTheFirstEqualRowByteForByte)
{
    EXPECT_EQ(dialog.FindRowBySignature("sig"), -1) << "empty table";
    dialog.AddOriginalRow("a.mp3", "sig");
    dialog.AddFailureRow("broken.mp3");
    dialog.AddOriginalRow("b.mp3", "SIG");
    dialog.AddOriginalRow("c.mp3", "sig"); // only a caller filing by hand makes two

    EXPECT_EQ(dialog.FindRowBySignature("sig"), 0);
    EXPECT_EQ(dialog.FindRowBySignature("SIG"), 2) << "case-sensitive";
    EXPECT_EQ(dialog.FindRowBySignature("si"), -1);
    EXPECT_EQ(dialog.FindRowBySignature("sig "), -1);
    EXPECT_EQ(dialog.FindRowBySignature(kFailed.c_str()), 1) << "failure rows take part";

    dialog.ClearResults();
    EXPECT_EQ(dialog.FindRowBySignature("sig"), -1) << "the index follows a clear";
    dialog.AddOriginalRow("d.mp3", "SIG");
    EXPECT_EQ(dialog.FindRowBySignature("SIG"), 0);
}

TEST_F(ResultTable, FailureRowKeepsAnEmptyCountAndNoList)
{
    dialog.AddOriginalRow("a.mp3", "sig");
    const int row = dialog.AddFailureRow("broken.mp3");
    EXPECT_EQ(row, 1) << "at the end";
    EXPECT_EQ(dialog.Rows()[1], (Entries {"broken.mp3", kFailed, ""}));
    EXPECT_EQ(dialog.DuplicatesOf(row), nullptr);
}

TEST_F(ResultTable, SwapExchangesPathOnlyAndTwiceRestores)
{
    const int row = dialog.AddOriginalRow("a.mp3", "sig");
    dialog.AddDuplicate(row, "b.mp3");
    dialog.AddDuplicate(row, "c.mp3");
    dialog.SetRowCheck(row, TRUE);

    dialog.SwapOriginal(row, 1);
    EXPECT_EQ(dialog.Rows(), (Rows {{"c.mp3", "sig", "2"}}));
    EXPECT_EQ(dialog.Duplicates(row), (Entries {"b.mp3", "a.mp3"}));
    EXPECT_TRUE(dialog.GetRowCheck(row));

    dialog.SwapOriginal(row, 1);
    EXPECT_EQ(dialog.Rows(), (Rows {{"a.mp3", "sig", "2"}}));
    EXPECT_EQ(dialog.Duplicates(row), (Entries {"b.mp3", "c.mp3"}));
}

TEST_F(ResultTable, SwapRefusesAnEntryOutsideTheListBeforeChangingAnything)
{
    const int row = dialog.AddOriginalRow("a.mp3", "sig");
    dialog.AddDuplicate(row, "b.mp3");
    for (int entry : {-1, 1, 1000}) {
        EXPECT_THROW(dialog.SwapOriginal(row, entry), CInvalidArgException) << entry;
        EXPECT_EQ(dialog.Rows(), (Rows {{"a.mp3", "sig", "1"}}));
        EXPECT_EQ(dialog.Duplicates(row), (Entries {"b.mp3"}));
    }
}

TEST_F(ResultTable, SwapWithoutAListChangesNothing)
{
    const int row = dialog.AddOriginalRow("a.mp3", "sig");
    dialog.SwapOriginal(row, 0);
    dialog.SwapOriginal(row, 5);
    EXPECT_EQ(dialog.Rows(), (Rows {{"a.mp3", "sig", "None"}}));
}

struct PathCase {
    const char* name;
    const char* root;
    const char* relative;
    const char* full;
};

void PrintTo(const PathCase& c, std::ostream* out)
{
    *out << c.name;
}

class ResultPaths : public testing::TestWithParam<PathCase> {};

TEST_P(ResultPaths, JoinAndSplitAroundOneSeparator)
{
    const PathCase& c = GetParam();
    DialogUnderTest dialog;
    dialog.m_strResultRoot = c.root;
    EXPECT_EQ(dialog.FullPath(c.relative), c.full);
    EXPECT_EQ(search::RelativePath(c.root, c.full), c.relative);
}

INSTANTIATE_TEST_SUITE_P(Roots, ResultPaths,
    testing::Values(PathCase {"FileInRoot", "/music", "a.mp3", "/music/a.mp3"},
        PathCase {"FileInSubfolder", "/music", "Album/track01.mp3", "/music/Album/track01.mp3"},
        PathCase {"RootWithSeparator", "/music/", "a.mp3", "/music/a.mp3"},
        PathCase {"FileSystemRoot", "/", "a.mp3", "/a.mp3"},
        PathCase {"SubfolderOfFileSystemRoot", "/", "home/a.mp3", "/home/a.mp3"},
        PathCase {"BackslashIsAPlainCharacter", "C:\\Music", "x\\y.mp3", "C:\\Music/x\\y.mp3"},
        PathCase {"BytesThatAreNotUtf8", "/music", "\xff\xfe.mp3", "/music/\xff\xfe.mp3"}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

} // namespace
