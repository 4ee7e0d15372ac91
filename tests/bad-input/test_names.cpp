// File and folder names that a shell, a text codec or a printf format would
// mangle: each is found, grouped, shown and deleted by exactly its own bytes.
#include <algorithm>
#include <string>
#include <vector>

#include "SearchFixture.h"

namespace bad_input {
namespace {

// Checks that a search and the deletion after it reach exactly the files whose names hold awkward
// bytes. SetUp writes, for every table entry, a keep and drop pair sharing one signature, plus
// decoys with signatures of their own. The test searches once for all entries together, compares
// rows and counts, deletes the duplicates and looks at the disk. A mangled path then shows up as a
// missing row, a surviving duplicate or a vanished decoy.
struct NameCase {
    const char* label;
    std::string keep; // the group's larger file: its original
    std::string drop; // the smaller file: the duplicate that is deleted
    // Files a mangled path would reach instead (trimmed, split, re-encoded).
    std::vector<std::string> decoys;
};

const std::vector<NameCase>& Cases()
{
    // Decoys spell out what a particular mangling yields: byte \xff becomes \xef\xbf\xbd when a
    // codec replaces it, and \xc3\xbf when it is taken for Latin-1 and written as UTF-8.
    static const std::vector<NameCase> cases = {
        {"spaces", " two  spaces / keep  me .mp3", " two  spaces / drop me.mp3",
            {" two  spaces /drop me.mp3", "two  spaces/drop me.mp3", "two spaces/drop me.mp3"}},
        {"quotes", "it's \"here\"/keep 'this'.mp3", "it's \"here\"/drop \"this\".mp3",
            {"it's here/drop this.mp3", "its \"here\"/drop \"this\".mp3"}},
        {"newlines", "line\nbreak/keep\n.mp3", "line\nbreak/drop\nme.mp3", {"line", "line\nbreak/drop", "me.mp3"}},
        {"leading dashes", "-rf/--keep.mp3", "-rf/-drop.mp3", {"-rf/drop.mp3", "rf/-drop.mp3"}},
        {"backslashes", "back\\slash/keep\\.mp3", "back\\slash/drop\\me.mp3",
            {"back/slash/drop/me.mp3", "back\\slash/drop/me.mp3", "backslash/dropme.mp3"}},
        {"invalid UTF-8", "\xff\xfe/keep \xc3\x28.mp3", "\xff\xfe/drop \xe2\x82.mp3",
            {"\xef\xbf\xbd\xef\xbf\xbd/drop \xef\xbf\xbd.mp3", "\xc3\xbf\xc3\xbe/drop \xc3\xa2\xc2\x82.mp3"}},
        {"wildcards and formats", "*?[x]/keep %s%n.mp3", "*?[x]/drop %d%%.mp3", {"*?[x]/drop .mp3", "x/drop %.mp3"}},
    };
    return cases;
}

class NamesTest : public SearchFixture {
protected:
    void SetUp() override
    {
        SearchFixture::SetUp();
        int group = 0;
        int decoy = 0;
        for (const NameCase& name : Cases()) {
            const std::string signature = "group " + std::to_string(group++);
            tree.File(name.keep, test_support::SignatureContent(signature), 3000);
            tree.File(name.drop, test_support::SignatureContent(signature), 2000);
            // The decoy number runs on across entries, so no two decoys share a signature and none
            // can join a group.
            for (const std::string& path : name.decoys)
                tree.File(path, test_support::SignatureContent("decoy " + std::to_string(decoy++)), 1000);
        }
    }

    // Counts the files the search should report: two per entry plus the decoys ending in "mp3".
    // With the present table that is 14 + 15 = 29; "line" and "line\nbreak/drop" are left out.
    int Files() const
    {
        int count = 0;
        for (const NameCase& name : Cases())
            count += 2
                + static_cast<int>(std::count_if(name.decoys.begin(), name.decoys.end(),
                    [](const std::string& path) { return path.ends_with("mp3"); }));
        return count;
    }
};

TEST_F(NamesTest, EachNameIsGroupedShownAndDeletedByItsOwnBytes)
{
    Search();
    const int files = Files();
    // A pair makes one group of two files and a decoy a group of one, so groups fall short of
    // files by one per entry: 29 - 7 = 22.
    const int groups = files - static_cast<int>(Cases().size());
    ASSERT_EQ(boxes.Texts(), std::vector<std::string> {SearchSummary(groups, files)});
    ExpectIdle();

    for (const NameCase& name : Cases()) {
        SCOPED_TRACE(name.label);
        const int row = Row(name.keep);
        ASSERT_NE(row, -1) << "the larger file is the original, byte for byte";
        EXPECT_EQ(Cell(row, 2), "1");
        EXPECT_EQ(ShownDuplicates(row), std::set<std::string> {name.drop});
        for (const std::string& decoy : name.decoys) {
            if (decoy.ends_with("mp3")) {
                EXPECT_NE(Row(decoy), -1) << "a file of its own";
            }
        }
    }

    boxes.Clear();
    DeleteEveryGroupsDuplicates();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> {DeletedSummary(static_cast<int>(Cases().size()))});
    for (const NameCase& name : Cases()) {
        SCOPED_TRACE(name.label);
        EXPECT_FALSE(OnDisk(name.drop));
        EXPECT_TRUE(OnDisk(name.keep));
        // Decoys without the mp3 ending have no row but are checked here too, as a path cut at its
        // newline would hit them.
        for (const std::string& decoy : name.decoys)
            EXPECT_TRUE(OnDisk(decoy)) << "a look-alike was deleted";
    }
}

} // namespace
} // namespace bad_input
