// "Save report..." from the window's system menu: the table as it stands
// written as corvanta-scan writes it, read back and compared with the table;
// the format chosen by the name's extension; a file that cannot be written.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "WindowFixture.h"
#include "platform/FileDialog.h"
#include "test_support/EventQueue.h"
#include "test_support/FixtureTree.h"
#include "test_support/MessageBoxes.h"
#include "test_support/SignatureLibrary.h"

namespace {

namespace fs = std::filesystem;
using test_support::FailingContent;
using test_support::SignatureContent;
using Texts = std::vector<std::string>;

// Answers the file chooser for its lifetime and keeps what it was asked.
class ScriptedFileChooser {
public:
    // The hook holds a pointer to this object and its own copy of the answer, so the object must
    // stay where it is until the destructor takes the hook out. That is why copying is deleted.
    // The same answer is given however often the chooser is asked.
    explicit ScriptedFileChooser(std::optional<platform::ChosenFile> answer)
    {
        platform::SetFileChooserForTesting([this, answer](const platform::FileChooserRequest& request) {
            requests.push_back(request);
            return answer;
        });
    }
    // Takes out whichever hook is installed, so the lifetimes of two choosers must not overlap;
    // the tests end one scope before they open the next.
    ~ScriptedFileChooser() { platform::SetFileChooserForTesting(nullptr); }
    ScriptedFileChooser(const ScriptedFileChooser&) = delete;
    ScriptedFileChooser& operator=(const ScriptedFileChooser&) = delete;

    std::vector<platform::FileChooserRequest> requests;
};

// The kind is the chooser's own choice of format. It decides only when the extension of the name
// does not.
constexpr int kTsvKind = 0;
constexpr int kJsonKind = 1;

// One file of the report, or of the table with its size on disk now.
struct File {
    // The path is relative to the searched folder. No size means an empty field in TSV, null in
    // JSON, or a file whose size cannot be read from the disk.
    std::string path;
    std::optional<std::uint64_t> size;
    bool operator==(const File&) const = default;
};
struct Group {
    std::string signature;
    File original;
    std::vector<File> duplicates;
    // Compares member by member and in order, so two groups with the same duplicates in another
    // order are unequal. The tests thereby check the order of the report too.
    bool operator==(const Group&) const = default;
};
struct Groups {
    std::vector<Group> groups;
    std::vector<File> failures;
    bool operator==(const Groups&) const = default;
};

std::ostream& operator<<(std::ostream& out, const File& file)
{
    return out << file.path << " (" << (file.size ? std::to_string(*file.size) : "no size") << ")";
}
// Lets a failed comparison print both sides in full, one line for each group and each failure.
std::ostream& operator<<(std::ostream& out, const Groups& read)
{
    for (const Group& group : read.groups) {
        out << "\n  [" << group.signature << "] " << group.original;
        for (const File& duplicate : group.duplicates)
            out << ", " << duplicate;
    }
    for (const File& failure : read.failures)
        out << "\n  failure " << failure;
    return out;
}

std::string Contents(const fs::path& path)
{
    // Binary, so that line ends and escapes reach the readers as they were written. A file that
    // does not open gives an empty string, which passes for neither format.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Unescaped(const std::string& field)
{
    std::string bytes;
    // One pass from left to right, so that an escaped backslash followed by the letter t stays a
    // backslash and a t and is not taken for a tab. A backslash before a character other than t, n
    // or r stands for that character, and one at the very end is kept.
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            bytes += field[i];
            continue;
        }
        const char escaped = field[++i];
        bytes += escaped == 't' ? '\t' : escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped;
    }
    return bytes;
}

std::optional<std::uint64_t> SizeField(const std::string& text)
{
    // An empty field means no size, which is not the same as a size of 0. Text that does not start
    // with a number makes stoull throw, which fails the test.
    return text.empty() ? std::nullopt : std::optional<std::uint64_t>(std::stoull(text));
}

// A TSV report read as a script would: by kind and group number.
Groups ReadTsv(const std::string& text)
{
    Groups read;
    std::istringstream lines(text);
    std::string line;
    // The header is checked once and then passed over; the columns are read by position from here
    // on.
    std::getline(lines, line);
    EXPECT_EQ(line, "kind\tgroup\tsize\tsignature\tpath");
    while (std::getline(lines, line)) {
        Texts fields;
        std::istringstream cells(line);
        // Split first, unescape after: a tab inside a name is still written as an escape here, so
        // it cannot be taken for a separator.
        for (std::string cell; std::getline(cells, cell, '\t');)
            fields.push_back(Unescaped(cell));
        // getline gives no last cell when the line ends with its separator, so a line with four
        // tabs and nothing after the last would come out as four fields. The empty fifth is put
        // back.
        if (line.ends_with('\t'))
            fields.push_back("");
        EXPECT_EQ(fields.size(), 5u) << line;
        // The expectation above records the failure but does not stop the loop, so a short line
        // must be skipped before its fields are indexed.
        if (fields.size() != 5)
            continue;
        const File file {fields[4], SizeField(fields[2])};
        if (fields[0] == "failure") {
            read.failures.push_back(file);
        } else if (fields[0] == "original") {
            // Group numbers start at 1 and go up by one: with two groups read, the next original
            // must carry 3.
            EXPECT_EQ(fields[1], std::to_string(read.groups.size() + 1)) << line;
            read.groups.push_back({fields[3], file, {}});
        } else {
            EXPECT_EQ(fields[0], "duplicate") << line;
            // A duplicate must carry the number of the group read last, so it has to follow its
            // own original.
            EXPECT_EQ(fields[1], std::to_string(read.groups.size())) << line;
            // back() on an empty vector is undefined, so a duplicate that comes before any
            // original is only reported.
            if (!read.groups.empty())
                read.groups.back().duplicates.push_back(file);
        }
    }
    return read;
}

File JsonFile(const nlohmann::json& file)
{
    // at() throws when a key is missing, so a report without a size fails; only an explicit null
    // counts as no size.
    return {file.at("path").get<std::string>(),
        file.at("size").is_null() ? std::nullopt : std::optional<std::uint64_t>(file.at("size").get<std::uint64_t>())};
}

Groups ReadJson(const nlohmann::json& report)
{
    Groups read;
    for (const auto& group : report.at("groups")) {
        Group each {group.at("signature").get<std::string>(), JsonFile(group.at("original")), {}};
        for (const auto& duplicate : group.at("duplicates"))
            each.duplicates.push_back(JsonFile(duplicate));
        read.groups.push_back(each);
    }
    for (const auto& failure : report.at("failures"))
        read.failures.push_back(JsonFile(failure));
    return read;
}

class SaveReport : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ShowDialog();
    }

    // Three groups (one a group of one), a file the library cannot sign and
    // a name with a tab in it.
    void MixedTree()
    {
        // a1 is the largest of its group, and the tests look it up as the original. The different
        // sizes also show up a report that pairs a size with the wrong path.
        tree.File("a1.mp3", SignatureContent("A"), 3000);
        tree.File("a2.mp3", SignatureContent("A"), 2000);
        tree.File("sub/a3.mp3", SignatureContent("A"), 1000);
        tree.File("b\tone.mp3", SignatureContent("B"), 2000);
        tree.File("b2.mp3", SignatureContent("B"), 1000);
        tree.File("c.mp3", SignatureContent("C"), 1000);
        tree.File("broken.mp3", FailingContent());
    }
    void Search()
    {
        // Sets the text and presses the button directly, without the mouse and keys. The press
        // returns when the run has ended, so the summary box is already recorded and can be
        // dropped.
        dialog.SetDlgItemText(IDC_DIRECTORY, tree.Root().c_str());
        test_support::PressButton(dialog, IDC_START);
        boxes.Clear();
    }
    // Through the window's system menu, as a user chooses it.
    void ChooseSaveReport() { screen::OpenSystemMenu(dialog, screen::MenuOpening::AltSpace, "&Save report..."); }

    // Gives -1 when no row has that path.
    int Row(const std::string& original) const { return List(IDC_ORIGINALS).FindItemWithText(0, original.c_str()); }
    File OnDisk(const std::string& path) const
    {
        // The overload with an error code does not throw, so a file that is gone gives a File
        // without a size. The size is read at the time of the call, so it reflects deletions made
        // since the search.
        std::error_code error;
        const auto size = fs::file_size(tree.Path(path), error);
        return {path, error ? std::nullopt : std::optional<std::uint64_t>(size)};
    }
    // The result table as the window holds it now.
    Groups Table() const
    {
        Groups table;
        const CListCtrl& originals = List(IDC_ORIGINALS);
        for (int row = 0; row < originals.GetItemCount(); ++row) {
            const std::string path = originals.GetItemText(row, 0).str();
            const std::string signature = originals.GetItemText(row, 1).str();
            // A file that could not be signed has a row like the others and is told apart only by
            // the text in its signature column. It belongs to the failures and not to the groups.
            if (signature == search::kSignatureFailedText) {
                table.failures.push_back(OnDisk(path));
                continue;
            }
            Group group {signature, OnDisk(path), {}};
            // The item data of a row points to the list of its duplicates and is null for a row
            // that has none, which then becomes a group of one.
            if (const auto* duplicates = reinterpret_cast<const CStringArray*>(originals.GetItemData(row)))
                for (int i = 0; i < duplicates->GetSize(); ++i)
                    group.duplicates.push_back(OnDisk(duplicates->GetAt(i).str()));
            table.groups.push_back(group);
        }
        return table;
    }

    test_support::FixtureTree tree;
    // A folder apart from the searched one, so that reports never mix with the files under search
    // and an empty folder proves that nothing was written.
    test_support::FixtureTree out;
    test_support::MessageBoxRecorder boxes;
};

TEST_F(SaveReport, BothFormatsReadBackAsTheTableStandsAfterADeletionAndASwap)
{
    MixedTree();
    Search();
    CListCtrl& originals = List(IDC_ORIGINALS);
    // The duplicates of B go; a3 becomes the original of A.
    originals.UserSetState(Row("b\tone.mp3"), INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK);
    test_support::PressButton(dialog, IDC_DELETE);
    // Looked up only after the deletion, because row numbers taken earlier need not hold.
    const int rowA = Row("a1.mp3");
    // Selecting the row fills the duplicates list, in which a3 is looked up next.
    originals.UserSetState(rowA, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    originals.UserSetSelectionMark(rowA);
    CListCtrl& duplicates = List(IDC_DUPLICATES);
    const int a3 = duplicates.FindItemWithText(0, "sub/a3.mp3");
    ASSERT_NE(a3, -1);
    duplicates.UserSetSelectionMark(a3);
    test_support::PressButton(dialog, IDC_ASSUME_ORIGINAL);
    // The new original takes over the row of the old one, and a1 moves among its duplicates.
    ASSERT_EQ(Row("sub/a3.mp3"), rowA);
    boxes.Clear();
    // Read once, after the last change, so that both formats are held against the same table. The
    // three groups are A, B without its duplicate, and C.
    const Groups table = Table();
    ASSERT_EQ(table.groups.size(), 3u) << table;
    ASSERT_EQ(table.failures.size(), 1u) << table;

    {
        // The block ends the chooser's life before the next one is installed.
        ScriptedFileChooser chooser(platform::ChosenFile {out.Path("report.tsv"), kTsvKind});
        ChooseSaveReport();
        ASSERT_EQ(chooser.requests.size(), 1u);
        EXPECT_TRUE(chooser.requests[0].save);
        EXPECT_EQ(chooser.requests[0].filters.size(), 2u);
    }
    EXPECT_EQ(boxes.Texts(), Texts {});
    EXPECT_EQ(ReadTsv(Contents(out.Path("report.tsv"))), table);

    {
        ScriptedFileChooser chooser(platform::ChosenFile {out.Path("report.json"), kJsonKind});
        ChooseSaveReport();
    }
    EXPECT_EQ(boxes.Texts(), Texts {});
    const nlohmann::json json = nlohmann::json::parse(Contents(out.Path("report.json")));
    EXPECT_EQ(ReadJson(json), table);
    EXPECT_EQ(json.at("folder"), tree.Root());
    EXPECT_EQ(json.at("pattern"), "*.mp3");
    EXPECT_EQ(json.at("recurse"), true);
    // All seven files of the tree, counting the one deleted since and the one that could not be
    // signed.
    EXPECT_EQ(json.at("summary").at("files"), 7);
    EXPECT_EQ(json.at("summary").at("groups"), 3);
    EXPECT_EQ(json.at("summary").at("duplicates"), 2) << "a2 and a1 in A, none left in B";
}

TEST_F(SaveReport, TheRootAndFilterAreThoseSearchedWithNotThoseShownSince)
{
    tree.File("a.ogg", SignatureContent("A"));
    tree.File("sub/b.ogg", SignatureContent("A"));
    // Set before the search: item 1 is the "*.ogg" pattern, and the click turns off the recursion
    // that is on at the start.
    screen::ChooseItem(Item(IDC_FILTER), 1);
    ClickButton(IDC_RECURSE);
    Search();
    // Changed after the search: the report still describes the search.
    screen::ChooseItem(Item(IDC_FILTER), 2);
    ClickButton(IDC_RECURSE);
    // A report that read the controls instead of the finished search would now name this folder.
    dialog.SetDlgItemText(IDC_DIRECTORY, "/elsewhere");
    ScriptedFileChooser chooser(platform::ChosenFile {out.Path("r.json"), kJsonKind});
    ChooseSaveReport();
    const nlohmann::json json = nlohmann::json::parse(Contents(out.Path("r.json")));
    EXPECT_EQ(json.at("folder"), tree.Root());
    EXPECT_EQ(json.at("pattern"), "*.ogg");
    EXPECT_EQ(json.at("recurse"), false);
    EXPECT_EQ(json.at("groups").size(), 1u);
}

// The format by the name's extension, in any letter case; a name without one
// takes the kind chosen in the chooser.
TEST_F(SaveReport, TheExtensionChoosesTheFormat)
{
    struct Case {
        const char* chosen;
        int kind;
        const char* written;
        bool json;
    };
    // A known extension wins over the kind. A name without one gets the extension of the kind, so
    // "bare" with the JSON kind becomes "bare.json". An unknown one such as ".txt" is kept, and
    // the kind decides what goes inside.
    const Case cases[] = {
        {"plain.tsv", kJsonKind, "plain.tsv", false},
        {"upper.JSON", kTsvKind, "upper.JSON", true},
        {"bare", kJsonKind, "bare.json", true},
        {"bare", kTsvKind, "bare.tsv", false},
        {"notes.txt", kJsonKind, "notes.txt", true},
        {"notes.txt", kTsvKind, "notes.txt", false},
    };
    tree.File("a.mp3", SignatureContent("A"));
    Search();
    for (const Case& c : cases) {
        // "notes.txt" is written by two cases, and a file left from the first could pass for the
        // result of the second. Removing a file that is not there is no error.
        fs::remove(out.Path(c.written));
        ScriptedFileChooser chooser(platform::ChosenFile {out.Path(c.chosen), c.kind});
        ChooseSaveReport();
        const std::string text = Contents(out.Path(c.written));
        // Exactly one of the two beginnings must match, so a file that was not written, read as
        // empty text, fails in either case.
        EXPECT_EQ(text.starts_with("{\n  \"folder\": "), c.json) << c.chosen << " as kind " << c.kind;
        EXPECT_EQ(text.starts_with("kind\tgroup\t"), !c.json) << c.chosen << " as kind " << c.kind;
    }
    EXPECT_EQ(boxes.Texts(), Texts {});
}

TEST_F(SaveReport, ACancelledChooserWritesNothingAndSaysNothing)
{
    tree.File("a.mp3", SignatureContent("A"));
    Search();
    // No answer stands for a chooser closed with Cancel.
    ScriptedFileChooser chooser(std::nullopt);
    ChooseSaveReport();
    EXPECT_EQ(chooser.requests.size(), 1u);
    EXPECT_TRUE(fs::is_empty(out.Root()));
    EXPECT_EQ(boxes.Texts(), Texts {});
}

TEST_F(SaveReport, AFileThatCannotBeWrittenSaysWhyInABox)
{
    tree.File("a.mp3", SignatureContent("A"));
    Search();
    // Each target fails at a different point: no folder to create the file in, a folder where the
    // file should be, and a device that takes no data.
    const std::pair<std::string, std::string> targets[] = {
        {out.Path("missing/report.tsv"), "No such file or directory"},
        {out.Path("folder.tsv"), "Is a directory"},
        // The whole report fits the stream's buffer: the full disk shows at the close.
        {out.Path("full.tsv"), "No space left on device"},
    };
    out.Folder("folder.tsv");
    // On Linux /dev/full can be opened, but what is written to it fails for want of space. The
    // error therefore comes late, and a writer that checked only the opening would miss it.
    out.Link("full.tsv", "/dev/full");
    for (const auto& [path, why] : targets) {
        boxes.Clear();
        ScriptedFileChooser chooser(platform::ChosenFile {path, kTsvKind});
        ChooseSaveReport();
        // Must be fatal, since the lines below index the first box.
        ASSERT_EQ(boxes.Shown().size(), 1u) << path;
        const std::string& text = boxes.Shown()[0].text.str();
        EXPECT_NE(text.find(path), std::string::npos) << text;
        EXPECT_NE(text.find(why), std::string::npos) << text;
        EXPECT_TRUE(boxes.Shown()[0].type & MB_ICONERROR) << text;
    }
}

TEST_F(SaveReport, BeforeAnySearchOrDuringOneThereIsNothingToSave)
{
    // An answer is ready all along, so if the dialog did ask, a file would appear. One chooser
    // serves both halves of the test, and its empty list of requests at the end covers both.
    ScriptedFileChooser chooser(platform::ChosenFile {out.Path("early.tsv"), kTsvKind});
    ChooseSaveReport();
    EXPECT_EQ(boxes.Texts(), Texts {"There is no result to save yet. Search for duplicates first."});

    tree.File("a1.mp3", SignatureContent("A"));
    tree.File("a2.mp3", SignatureContent("A"));
    // The menu is posted rather than opened here, so that it opens when the running search handles
    // its events and not inside the signature call.
    test_support::SignatureCalls calls([&](const std::string&, int call) {
        if (call == 1)
            test_support::PostToEventQueue([&] { ChooseSaveReport(); });
    });
    boxes.Clear();
    dialog.SetDlgItemText(IDC_DIRECTORY, tree.Root().c_str());
    test_support::PressButton(dialog, IDC_START);
    // The refusal comes during the run and the summary at its end, so the order is fixed. The
    // refusal from before the search was cleared above.
    ASSERT_EQ(boxes.Texts().size(), 2u);
    EXPECT_EQ(boxes.Texts()[0], "The search is still running. Stop it or let it finish, then save its report.");
    EXPECT_TRUE(boxes.Texts()[1].starts_with("Search completed.")) << boxes.Texts()[1];
    EXPECT_TRUE(chooser.requests.empty());
    EXPECT_FALSE(fs::exists(out.Path("early.tsv")));
}

} // namespace
