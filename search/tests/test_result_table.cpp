// The result table on its own, in a list control without a window: rows,
// duplicate lists, the signature index, swaps, and the paths rows hang from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "TableTexts.h"
#include "platform/ListCtrl.h"
#include "search/Paths.h"
#include "search/ResultTable.h"

namespace {

// Held as std::string so it can stand beside file names in an expected Entries, where a failure
// row's second cell must equal it.
const std::string kFailed = search::kSignatureFailedText;

class ResultTable : public testing::Test {
protected:
    void SetUp() override
    {
        // Check boxes, as the window's list has them.
        list.SetExtendedStyle(LVS_EX_CHECKBOXES);
        // The columns go in before any row, since the tests read a row back cell by cell through
        // the same list.
        table.AddColumns();
    }
    Rows TableRows() const { return ::TableRows(list); }
    Entries Duplicates(int row) const { return DuplicatesOf(table, row); }

    // Declared before table, which is built on it: members are destroyed in reverse order, so the
    // list outlives the table that refers to it.
    CListCtrl list; // no dialog, no widget
    search::ResultTable table {list};
};

TEST_F(ResultTable, CountsDuplicatesFromNoneUpward)
{
    const int row = table.AddOriginalRow("a.mp3", "sig");
    EXPECT_EQ(TableRows(), (Rows {{"a.mp3", "sig", "None"}}));
    EXPECT_EQ(table.DuplicatesOf(row), nullptr);
    EXPECT_FALSE(list.GetCheck(row)) << "rows are created unchecked";

    table.AddDuplicate(row, "b.mp3");
    EXPECT_EQ(TableRows(), (Rows {{"a.mp3", "sig", "1"}}));
    // The pointer is kept to compare it after the next AddDuplicate: the first duplicate creates
    // the list and later ones must append to that same object, not replace it.
    const CStringArray* duplicates = table.DuplicatesOf(row);
    ASSERT_NE(duplicates, nullptr);

    table.AddDuplicate(row, "Sub/c.mp3");
    EXPECT_EQ(table.DuplicatesOf(row), duplicates) << "the row keeps its one list";
    EXPECT_EQ(TableRows(), (Rows {{"a.mp3", "sig", "2"}}));
    EXPECT_EQ(Duplicates(row), (Entries {"b.mp3", "Sub/c.mp3"}));
    EXPECT_EQ(table.DuplicateCount(), 2);
}

TEST_F(ResultTable, FindsTheFirstEqualRowByteForByte)
{
    EXPECT_EQ(table.FindRowBySignature("sig"), -1) << "empty table";
    table.AddOriginalRow("a.mp3", "sig");
    table.AddFailureRow("broken.mp3");
    table.AddOriginalRow("b.mp3", "SIG");
    table.AddOriginalRow("c.mp3", "sig"); // only a caller filing by hand makes two

    // The rows are now "sig", the failure text, "SIG" and "sig" at 0 to 3. Both 0 and 3 match, and
    // the lower one has to win.
    EXPECT_EQ(table.FindRowBySignature("sig"), 0);
    EXPECT_EQ(table.FindRowBySignature("SIG"), 2) << "case-sensitive";
    // A prefix and a trailing space both miss, so the lookup compares whole strings without
    // trimming.
    EXPECT_EQ(table.FindRowBySignature("si"), -1);
    EXPECT_EQ(table.FindRowBySignature("sig "), -1);
    EXPECT_EQ(table.FindRowBySignature(kFailed.c_str()), 1) << "failure rows take part";

    table.Clear();
    EXPECT_EQ(table.FindRowBySignature("sig"), -1) << "the index follows a clear";
    // "SIG" sat at row 2 before the clear and is at row 0 now; an index that kept old entries
    // would still answer 2.
    table.AddOriginalRow("d.mp3", "SIG");
    EXPECT_EQ(table.FindRowBySignature("SIG"), 0);
}

TEST_F(ResultTable, FailureRowKeepsAnEmptyCountAndNoList)
{
    table.AddOriginalRow("a.mp3", "sig");
    const int row = table.AddFailureRow("broken.mp3");
    EXPECT_EQ(row, 1) << "at the end";
    // The count cell is empty rather than "None", which is how a row that failed differs on screen
    // from an original without duplicates.
    EXPECT_EQ(TableRows()[1], (Entries {"broken.mp3", kFailed, ""}));
    EXPECT_EQ(table.DuplicatesOf(row), nullptr);
    EXPECT_TRUE(table.IsFailureRow(row));
    EXPECT_FALSE(table.IsFailureRow(0));
}

TEST_F(ResultTable, SwapExchangesPathOnlyAndTwiceRestores)
{
    const int row = table.AddOriginalRow("a.mp3", "sig");
    table.AddDuplicate(row, "b.mp3");
    table.AddDuplicate(row, "c.mp3");
    list.SetCheck(row, TRUE);

    // Entry 1 is c.mp3. It trades places with a.mp3, so the list goes from b, c to b, a. Because
    // the old original lands in the very slot that was emptied, the same call with the same entry
    // undoes the swap.
    table.SwapOriginal(row, 1);
    EXPECT_EQ(TableRows(), (Rows {{"c.mp3", "sig", "2"}}));
    EXPECT_EQ(Duplicates(row), (Entries {"b.mp3", "a.mp3"}));
    // The check mark belongs to the row and stays when another path moves into it.
    EXPECT_TRUE(list.GetCheck(row));

    table.SwapOriginal(row, 1);
    EXPECT_EQ(TableRows(), (Rows {{"a.mp3", "sig", "2"}}));
    EXPECT_EQ(Duplicates(row), (Entries {"b.mp3", "c.mp3"}));
}

TEST_F(ResultTable, SwapRefusesAnEntryOutsideTheListBeforeChangingAnything)
{
    const int row = table.AddOriginalRow("a.mp3", "sig");
    table.AddDuplicate(row, "b.mp3");
    // With one duplicate, 0 is the sole valid entry: -1 lies below the range, 1 is the first index
    // past the end and 1000 is far outside. Row and list are compared after every throw to show
    // that the range check comes first.
    for (int entry : {-1, 1, 1000}) {
        EXPECT_THROW(table.SwapOriginal(row, entry), CInvalidArgException) << entry;
        EXPECT_EQ(TableRows(), (Rows {{"a.mp3", "sig", "1"}}));
        EXPECT_EQ(Duplicates(row), (Entries {"b.mp3"}));
    }
}

TEST_F(ResultTable, SwapWithoutAListChangesNothing)
{
    const int row = table.AddOriginalRow("a.mp3", "sig");
    // A row without a list accepts any entry silently, unlike a row with one, where an entry out
    // of range throws.
    table.SwapOriginal(row, 0);
    table.SwapOriginal(row, 5);
    EXPECT_EQ(TableRows(), (Rows {{"a.mp3", "sig", "None"}}));
}

TEST_F(ResultTable, ClearDropsEveryRowAndList)
{
    const int row = table.AddOriginalRow("a.mp3", "sig");
    table.AddDuplicate(row, "b.mp3");
    table.AddFailureRow("broken.mp3");

    table.Clear();
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(table.DuplicateCount(), 0);
    // Row 1 no longer exists, yet the question is allowed and answers false.
    EXPECT_FALSE(table.IsFailureRow(1));

    // A row where a failure row was is no failure row, and has no list.
    const int again = table.AddOriginalRow("c.mp3", "sig");
    // Lands at index 1, where broken.mp3 was, so a failure mark left over from before the clear
    // would show up here.
    table.AddOriginalRow("d.mp3", "other");
    EXPECT_EQ(table.DuplicatesOf(again), nullptr);
    EXPECT_FALSE(table.IsFailureRow(1));
    table.Clear(); // an empty table clears as well
    EXPECT_EQ(list.GetItemCount(), 0);
}

// One case serves both directions: full is what joining must give and also what splitting starts
// from.
struct PathCase {
    const char* name;
    const char* root;
    const char* relative;
    const char* full;
};

// GoogleTest finds this overload by the argument's type and prints the name instead of the raw
// bytes of the struct.
void PrintTo(const PathCase& c, std::ostream* out)
{
    *out << c.name;
}

class ResultPaths : public testing::TestWithParam<PathCase> {};

TEST_P(ResultPaths, JoinAndSplitAroundOneSeparator)
{
    const PathCase& c = GetParam();
    EXPECT_EQ(search::JoinPath(c.root, c.relative), c.full);
    EXPECT_EQ(search::RelativePath(c.root, c.full), c.relative);
}

// A root that already ends in a slash, "/" included, gets no second one. The separator added is
// "/" even after C:\Music, because a backslash counts as part of a name. The last case holds bytes
// that are invalid in UTF-8 and must come through unchanged.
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
