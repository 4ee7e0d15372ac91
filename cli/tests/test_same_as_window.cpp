// corvanta-scan and the window, on the same folder with the same filter and
// recurse setting, list the same groups: the same originals, duplicates in
// the same order, the same failure rows, in the walk's order.
#include <gtest/gtest.h>

#include <filesystem>

#include "ScanProgram.h"
#include "platform/Controls.h"
#include "test_support/EventQueue.h"
#include "test_support/FixtureTree.h"
#include "test_support/MessageBoxes.h"
#include "test_support/SignatureLibrary.h"
#include "ui/DupSearchDlg.h"

namespace {

namespace fs = std::filesystem;
using test_support::FailingContent;
using test_support::SignatureContent;
using Lines = std::vector<std::vector<std::string>>;
constexpr std::uint64_t MB = 1'000'000;

// The main dialog after a search, its table read back as report lines.
class Window : public CDupSearchDlg {
public:
    Window() { Create(); }

    // Works the dialog through its controls as a user would: picks the filter, sets recursion and
    // folder, presses start. A failed ASSERT only leaves this method, and the test goes on with
    // ReportLines.
    void Search(const std::string& folder, const std::string& pattern, bool recurse)
    {
        auto* filter = static_cast<CComboBox*>(GetDlgItem(IDC_FILTER));
        int item = 0;
        for (CString text; item < filter->GetCount(); ++item) {
            filter->GetLBText(item, text);
            if (text == pattern.c_str())
                break;
        }
        ASSERT_LT(item, filter->GetCount()) << "the window has no filter " << pattern;
        filter->SetCurSel(item);
        static_cast<CButton*>(GetDlgItem(IDC_RECURSE))->SetCheck(recurse ? BST_CHECKED : BST_UNCHECKED);
        SetDlgItemText(IDC_DIRECTORY, folder.c_str());
        // Must exist before the press: by the time the press returns, the whole search has run,
        // summary box included.
        test_support::MessageBoxRecorder boxes;
        test_support::PressButton(*this, IDC_START);
        ASSERT_EQ(boxes.Shown().size(), 1u) << "a search ends with its summary box";
    }

    // kind, group, signature, path: the groups in the table's order, each
    // original then its duplicates, then the failure rows.
    Lines ReportLines() const
    {
        // Failures may lie between the groups in the table but come last in the program's report,
        // so they are gathered apart and appended at the end.
        Lines groups;
        Lines failures;
        int group = 0;
        for (int row = 0; row < m_lstOriginals.GetItemCount(); ++row) {
            const std::string path = m_lstOriginals.GetItemText(row, 0).str();
            const std::string signature = m_lstOriginals.GetItemText(row, 1).str();
            // An empty third column marks a file that could not be signed; its second column then
            // holds the reason, which the report prints in the same field as a signature.
            if (m_lstOriginals.GetItemText(row, 2).IsEmpty()) {
                failures.push_back({"failure", "", signature, path});
                continue;
            }
            // Failure rows take no number: original, failure, original are numbered 1, none, 2.
            const std::string number = std::to_string(++group);
            groups.push_back({"original", number, signature, path});
            if (const CStringArray* duplicates = DuplicatesOf(row))
                for (int i = 0; i < duplicates->GetSize(); ++i)
                    groups.push_back({"duplicate", number, signature, duplicates->GetAt(i).str()});
        }
        groups.insert(groups.end(), failures.begin(), failures.end());
        return groups;
    }
};

// A tree with something of every kind: groups across folders and file
// types, a larger file met after its group's first, failures at every
// depth, names the filter must judge, odd names, links, empty files.
void MixedTree(test_support::FixtureTree& tree)
{
    tree.File("a.mp3", SignatureContent("X"), 3 * MB);
    tree.File("b.mp3", SignatureContent("X"), 5 * MB);
    tree.File("c.mp3", SignatureContent("X"), 4 * MB);
    tree.File("d.ogg", SignatureContent("X"), 6 * MB);
    tree.File("e.ogg", SignatureContent("Y"), 1 * MB);
    tree.File("broken.mp3", FailingContent());
    tree.File("broken.ogg", FailingContent());
    tree.File("empty.mp3", "");
    tree.File("notes.txt", SignatureContent("X"));
    tree.File("LOUD.MP3", SignatureContent("Y"), 9 * MB);
    // At the top level d.ogg and this file are the only Ogg pair with equal signatures. The run
    // with --ogg --no-recurse must end with status 0, so the mixed-case extension has to match.
    tree.File("Quiet.Ogg", SignatureContent("X"), 8 * MB);
    // There is no dot before mp3. Taken in by mistake, it would be the largest X file at 9 MB and
    // displace the original.
    tree.File("Amp3", SignatureContent("X"), 9 * MB);
    tree.File("sub/eogg", SignatureContent("Y"), 9 * MB);
    tree.File("odd\tname.mp3", SignatureContent("Z"), 2 * MB);
    tree.File("caf\xE9.mp3", SignatureContent("Z"), 1 * MB);
    tree.File("sub/f.mp3", SignatureContent("Y"), 2 * MB);
    tree.File("sub/g.mp3", FailingContent());
    tree.File("sub/h.ogg", SignatureContent("Z"), 3 * MB);
    tree.File("sub/deep/i.ogg", SignatureContent("X"), 7 * MB);
    tree.File("sub/deep/j.mp3", SignatureContent("Y"), 1 * MB);
    tree.File("sub/deep/k.mp3", "");
    tree.Link("link.mp3", "b.mp3");
    // Leads back to the root, so a walk that followed it would meet the whole tree again below
    // sub.
    tree.Link("sub/loop", "..");
}

TEST(WindowFilter, ListsBothKindsAfterTheTwoItHad)
{
    Window window;
    const auto* filter = static_cast<const CComboBox*>(window.GetDlgItem(IDC_FILTER));
    std::vector<std::string> items;
    for (int item = 0; item < filter->GetCount(); ++item) {
        CString text;
        filter->GetLBText(item, text);
        items.push_back(text.str());
    }
    // The order counts as well as the content: the combined filter goes last, which keeps the
    // first two at positions 0 and 1, and *.mp3 is the choice at the start.
    EXPECT_EQ(items, (std::vector<std::string> {"*.mp3", "*.ogg", "*.mp3;*.ogg"}));
    EXPECT_EQ(filter->GetCurSel(), 0);
}

// One setting in two forms: options are for the program, pattern and recurse for the window, and
// both must mean the same scan.
struct Setting {
    const char* name;
    std::vector<std::string> options;
    std::string pattern;
    bool recurse;
};

// googletest finds this by argument type and prints the name on a failure instead of the raw bytes
// of the struct.
void PrintTo(const Setting& s, std::ostream* out)
{
    *out << s.name;
}

class SameAsWindow : public testing::TestWithParam<Setting> {};

TEST_P(SameAsWindow, ListsTheSameGroupsInTheSameOrder)
{
    const Setting& setting = GetParam();
    test_support::FixtureTree tree;
    MixedTree(tree);
    Window window;
    window.Search(tree.Root(), setting.pattern, setting.recurse);
    const Lines shown = window.ReportLines();
    ASSERT_FALSE(shown.empty());

    cli_test::ScanProgram scan;
    std::vector<std::string> arguments = setting.options;
    arguments.push_back(tree.Root());
    const cli_test::Run run = scan(arguments);
    // Status 0 means a duplicate was found, so the tree needs at least one pair under each of the
    // six settings.
    ASSERT_EQ(run.status, 0) << run.err;
    Lines printed = cli_test::TsvRecords(run.out);
    ASSERT_FALSE(printed.empty());
    printed.erase(printed.begin()); // the header
    Lines withoutSizes;
    for (const auto& fields : printed) {
        ASSERT_EQ(fields.size(), 5u);
        // The window's lines carry no size, so field 2 is left out of the comparison and checked
        // against the disk instead.
        withoutSizes.push_back({fields[0], fields[1], fields[3], fields[4]});
        // Every size is the file's size on disk now.
        EXPECT_EQ(fields[2], std::to_string(fs::file_size(tree.Path(fields[4])))) << fields[4];
    }
    EXPECT_EQ(withoutSizes, shown);
}

INSTANTIATE_TEST_SUITE_P(Settings, SameAsWindow,
    testing::Values(Setting {"Mp3", {}, "*.mp3", true}, Setting {"Mp3NoRecurse", {"--no-recurse"}, "*.mp3", false},
        Setting {"Ogg", {"--ogg"}, "*.ogg", true}, Setting {"OggNoRecurse", {"--ogg", "--no-recurse"}, "*.ogg", false},
        Setting {"Both", {"--all"}, "*.mp3;*.ogg", true},
        Setting {"BothNoRecurse", {"--all", "--no-recurse"}, "*.mp3;*.ogg", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
