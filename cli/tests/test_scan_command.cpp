// corvanta-scan run as a user runs it: command lines on small trees, their
// exit status and what they print, and that nothing on disk changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "ScanProgram.h"
#include "test_support/FixtureTree.h"
#include "test_support/SignatureLibrary.h"

namespace {

namespace fs = std::filesystem;
using cli_test::Library;
using cli_test::ScanProgram;
using test_support::FailingContent;
using test_support::FixtureTree;
using test_support::SignatureContent;

constexpr const char* kHeader = "kind\tgroup\tsize\tsignature\tpath\n";

std::string Replaced(std::string text, const std::string& placeholder, const std::string& value)
{
    // Goes on after the inserted value, so a value that contained the placeholder would not be
    // replaced again and the loop still ends.
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

// Every entry below the root with its size (0 for folders and links), links unfollowed.
std::map<std::string, std::uintmax_t> Snapshot(const std::string& root)
{
    std::map<std::string, std::uintmax_t> entries;
    // By default the iterator does not descend into linked folders, so a link back to the root
    // cannot make it go round.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // is_regular_file looks through a link to its target, hence the second test: link.mp3
        // counts as 0, not as the size of a.mp3.
        const bool file = entry.is_regular_file() && !entry.is_symlink();
        entries[entry.path().string()] = file ? entry.file_size() : 0;
    }
    return entries;
}

struct Case {
    const char* name;
    std::function<void(FixtureTree&)> tree;
    // "{root}" stands for the tree's root.
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// googletest makes a new fixture for each row, so a row has a tree and an installed program of its
// own and no files carry over to the next.
class ScanCommand : public testing::TestWithParam<Case> {
protected:
    FixtureTree tree;
    ScanProgram scan;
};

TEST_P(ScanCommand, PrintsTheReportAndExitsWithItsStatus)
{
    const Case& c = GetParam();
    if (c.tree)
        c.tree(tree);
    std::vector<std::string> arguments;
    // The root gets its name only when the fixture is made, so the rows carry a placeholder that
    // is filled in here and in both expected texts.
    for (const std::string& argument : c.arguments)
        arguments.push_back(Replaced(argument, "{root}", tree.Root()));
    // Taken once the tree is built and before the run, so a difference afterwards points to the
    // scan; the program's captured output lies in its own prefix, not in this tree.
    const auto before = Snapshot(tree.Root());

    const cli_test::Run run = scan(arguments);

    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, Replaced(c.out, "{root}", tree.Root()));
    EXPECT_EQ(run.err, Replaced(c.err, "{root}", tree.Root()));
    EXPECT_EQ(Snapshot(tree.Root()), before) << "the scan changed the tree";
}

// Follows refusals of the command line itself. A folder that cannot be read or a library that
// cannot be loaded is reported without it.
const std::string kUsageHint = " (see corvanta-scan --help)\n";
constexpr std::uint64_t MB = 1'000'000;

// A group of two, whichever the walk meets first: the larger file is the
// original.
void PairAndFailure(FixtureTree& tree)
{
    tree.File("a.mp3", SignatureContent("X"), 3 * MB);
    tree.File("b.mp3", SignatureContent("X"), 5 * MB);
    tree.File("broken.mp3", FailingContent());
}

// One group of an oddly named file (the larger) and a plain copy.
std::function<void(FixtureTree&)> OddName(const std::string& name)
{
    // The name is captured by copy, because the function is kept in the table and called long
    // after OddName has returned.
    return [name](FixtureTree& tree) {
        // Twice the size of the plain copy, which makes the odd name the original and puts it in
        // the group's first line. In TSV a tab there must come out as a backslash and a t, a
        // backslash as two. In JSON the lone byte E9 becomes U+FFFD, and path_hex keeps the real
        // bytes as 636166e92e6d7033.
        tree.File(name, SignatureContent("N"), 20);
        tree.File("plain.mp3", SignatureContent("N"), 10);
    };
}

void Mp3AndOggOfOneRecording(FixtureTree& tree)
{
    // Both have signature S, yet each filter alone sees one file and reports a group of one with
    // status 1. Only --all brings them together, and then the 3 MB ogg is the original.
    tree.File("song.mp3", SignatureContent("S"), 2 * MB);
    tree.File("song.ogg", SignatureContent("S"), 3 * MB);
}

void TopAndNested(FixtureTree& tree)
{
    // Alone, as under --no-recurse, top.mp3 is an original without copies and the status is 1.
    // With subfolders the larger nested file takes over as original and top.mp3 becomes its
    // duplicate.
    tree.File("top.mp3", SignatureContent("S"), 1 * MB);
    tree.File("sub/deeper/nested.mp3", SignatureContent("S"), 2 * MB);
}

// The rows go from refused command lines through unreadable folders to reports. Status 2 comes
// here with nothing on standard output and the reason on standard error. Status 1 still prints the
// report, even an empty one, and adds one line saying why there are no duplicates. Status 0 leaves
// standard error empty. A file that cannot be signed does not change the status when a pair
// exists, as GroupAndFailure shows.
INSTANTIATE_TEST_SUITE_P(CommandLines, ScanCommand,
    testing::Values(Case {"NoArguments", nullptr, {}, 2, "", "corvanta-scan: no FOLDER given" + kUsageHint},
        Case {"UnknownOption", nullptr, {"--delete", "{root}"}, 2, "",
            "corvanta-scan: unknown option '--delete'" + kUsageHint},
        Case {"OggAndAll", nullptr, {"--ogg", "--all", "{root}"}, 2, "",
            "corvanta-scan: --ogg and --all exclude each other" + kUsageHint},
        Case {"BadFormat", nullptr, {"--format", "xml", "{root}"}, 2, "",
            "corvanta-scan: unknown format 'xml': tsv or json" + kUsageHint},
        Case {"TwoFolders", nullptr, {"{root}", "{root}"}, 2, "", "corvanta-scan: one FOLDER only, not 2" + kUsageHint},
        Case {"MissingFolder", nullptr, {"{root}/nowhere"}, 2, "",
            "corvanta-scan: '{root}/nowhere' is not a folder that can be read: No such file or directory\n"},
        Case {"FileForFolder", [](FixtureTree& t) { t.File("a.mp3", SignatureContent("X")); }, {"{root}/a.mp3"}, 2, "",
            "corvanta-scan: '{root}/a.mp3' is not a folder that can be read: Not a directory\n"},
        // The name is escaped, so the message stays on one line.
        Case {"MissingFolderWithNewlineInItsName", nullptr, {"{root}/no\nwhere"}, 2, "",
            "corvanta-scan: '{root}/no\\nwhere' is not a folder that can be read: No such file or directory\n"},
        Case {"EmptyFolder", nullptr, {"{root}"}, 1, kHeader, "corvanta-scan: no file matching *.mp3 in '{root}'\n"},
        Case {"EmptyFolderJson", nullptr, {"--format", "json", "{root}"}, 1,
            "{\n  \"folder\": \"{root}\",\n  \"pattern\": \"*.mp3\",\n  \"recurse\": true,\n  \"groups\": [],\n"
            "  \"failures\": [],\n  \"summary\": {\"files\": 0, \"groups\": 0, \"duplicates\": 0, \"failures\": "
            "0}\n}\n",
            "corvanta-scan: no file matching *.mp3 in '{root}'\n"},
        Case {"OnlyOggFilesWithoutOgg", [](FixtureTree& t) { t.File("a.ogg", SignatureContent("X")); }, {"{root}"}, 1,
            kHeader, "corvanta-scan: no file matching *.mp3 in '{root}'\n"},
        Case {"OnlyFailures", [](FixtureTree& t) { t.File("broken.mp3", FailingContent()); }, {"{root}"}, 1,
            std::string(kHeader) + "failure\t\t5\tAn error occured while calculating TRM\tbroken.mp3\n",
            "corvanta-scan: none of the 1 files matching *.mp3 in '{root}' could be signed\n"},
        Case {"GroupAndFailure", PairAndFailure, {"{root}"}, 0,
            std::string(kHeader) + "original\t1\t5000000\tX\tb.mp3\n" + "duplicate\t1\t3000000\tX\ta.mp3\n"
                + "failure\t\t5\tAn error occured while calculating TRM\tbroken.mp3\n",
            ""},
        Case {"GroupAndFailureJson", PairAndFailure, {"--format=json", "{root}"}, 0,
            "{\n  \"folder\": \"{root}\",\n  \"pattern\": \"*.mp3\",\n  \"recurse\": true,\n  \"groups\": [\n"
            "    {\"signature\": \"X\", \"original\": {\"path\": \"b.mp3\", \"size\": 5000000}, \"duplicates\": "
            "[{\"path\": \"a.mp3\", \"size\": 3000000}]}\n  ],\n  \"failures\": [\n"
            "    {\"path\": \"broken.mp3\", \"size\": 5, \"reason\": \"An error occured while calculating TRM\"}\n  "
            "],\n"
            "  \"summary\": {\"files\": 3, \"groups\": 1, \"duplicates\": 1, \"failures\": 1}\n}\n",
            ""},
        Case {"TrailingSeparatorOnTheFolder", PairAndFailure, {"{root}/"}, 0,
            std::string(kHeader) + "original\t1\t5000000\tX\tb.mp3\n" + "duplicate\t1\t3000000\tX\ta.mp3\n"
                + "failure\t\t5\tAn error occured while calculating TRM\tbroken.mp3\n",
            ""},
        Case {"Subfolders", TopAndNested, {"{root}"}, 0,
            std::string(kHeader) + "original\t1\t2000000\tS\tsub/deeper/nested.mp3\n"
                + "duplicate\t1\t1000000\tS\ttop.mp3\n",
            ""},
        // A file without copies is a group of one, not a duplicate.
        Case {"NoRecurse", TopAndNested, {"--no-recurse", "{root}"}, 1,
            std::string(kHeader) + "original\t1\t1000000\tS\ttop.mp3\n",
            "corvanta-scan: no duplicates among the 1 files matching *.mp3 in '{root}'\n"},
        Case {"Mp3ByDefault", Mp3AndOggOfOneRecording, {"{root}"}, 1,
            std::string(kHeader) + "original\t1\t2000000\tS\tsong.mp3\n",
            "corvanta-scan: no duplicates among the 1 files matching *.mp3 in '{root}'\n"},
        Case {"Ogg", Mp3AndOggOfOneRecording, {"--ogg", "{root}"}, 1,
            std::string(kHeader) + "original\t1\t3000000\tS\tsong.ogg\n",
            "corvanta-scan: no duplicates among the 1 files matching *.ogg in '{root}'\n"},
        Case {"AllGroupsTheMp3WithTheOgg", Mp3AndOggOfOneRecording, {"--all", "{root}"}, 0,
            std::string(kHeader) + "original\t1\t3000000\tS\tsong.ogg\n" + "duplicate\t1\t2000000\tS\tsong.mp3\n", ""},
        Case {"TabInName", OddName("odd\tname.mp3"), {"{root}"}, 0,
            std::string(kHeader) + "original\t1\t20\tN\todd\\tname.mp3\n" + "duplicate\t1\t10\tN\tplain.mp3\n", ""},
        Case {"NewlineInName", OddName("odd\nname.mp3"), {"{root}"}, 0,
            std::string(kHeader) + "original\t1\t20\tN\todd\\nname.mp3\n" + "duplicate\t1\t10\tN\tplain.mp3\n", ""},
        Case {"BackslashInName", OddName("odd\\tname.mp3"), {"{root}"}, 0,
            std::string(kHeader) + "original\t1\t20\tN\todd\\\\tname.mp3\n" + "duplicate\t1\t10\tN\tplain.mp3\n", ""},
        Case {"Latin1NameInTsvIsKeptAsBytes", OddName("caf\xE9.mp3"), {"{root}"}, 0,
            std::string(kHeader) + "original\t1\t20\tN\tcaf\xE9.mp3\n" + "duplicate\t1\t10\tN\tplain.mp3\n", ""},
        Case {"Latin1NameInJsonIsValidUtf8WithItsBytesBeside", OddName("caf\xE9.mp3"), {"--format", "json", "{root}"},
            0,
            "{\n  \"folder\": \"{root}\",\n  \"pattern\": \"*.mp3\",\n  \"recurse\": true,\n  \"groups\": [\n"
            "    {\"signature\": \"N\", \"original\": {\"path\": \"caf\xEF\xBF\xBD.mp3\", \"path_hex\": "
            "\"636166e92e6d7033\", \"size\": 20}, \"duplicates\": [{\"path\": \"plain.mp3\", \"size\": 10}]}\n  ],\n"
            "  \"failures\": [],\n"
            "  \"summary\": {\"files\": 2, \"groups\": 1, \"duplicates\": 1, \"failures\": 0}\n}\n",
            ""},
        Case {"LinksAreNeverFollowed",
            [](FixtureTree& t) {
                // Without a size the file holds just the content for signature X, the 2 bytes
                // shown in the expected line.
                t.File("a.mp3", SignatureContent("X"));
                // Followed, this link would show up as a copy of a.mp3 and turn status 1 into 0.
                // The expected message counts 1 file, so the link is not even matched.
                t.Link("link.mp3", "a.mp3");
                t.Link("loop", ".");
            },
            {"{root}"}, 1, std::string(kHeader) + "original\t1\t2\tX\ta.mp3\n",
            "corvanta-scan: no duplicates among the 1 files matching *.mp3 in '{root}'\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The exit status alone, as a script reads it: whether any file has a
// duplicate, whatever else the tree holds and in whichever order the walk
// meets it.
struct StatusCase {
    const char* name;
    // Called without a check for null, unlike the one in Case, so the row for an empty tree passes
    // a function that does nothing.
    std::function<void(FixtureTree&)> tree;
    std::vector<std::string> options;
    int status;
};

void PrintTo(const StatusCase& c, std::ostream* out)
{
    *out << c.name;
}

class ScanExitStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(ScanExitStatus, SaysWhetherAnyFileHasADuplicate)
{
    const StatusCase& c = GetParam();
    FixtureTree tree;
    c.tree(tree);
    std::vector<std::string> arguments = c.options;
    arguments.push_back(tree.Root());
    // The temporary lives to the end of this statement and its folder goes with it; run holds
    // copies of the output, so it can be read afterwards.
    const cli_test::Run run = ScanProgram()(arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    // Every status but 0 says why, on one line.
    EXPECT_EQ(run.err.empty(), c.status == 0) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.status == 0 ? 0 : 1) << run.err;
}

void GroupsOfOne(FixtureTree& tree)
{
    // Three different signatures, one of them below the top folder, so a row gets a duplicate only
    // from a file it adds.
    tree.File("a.mp3", SignatureContent("X"));
    tree.File("b.mp3", SignatureContent("Y"));
    tree.File("sub/c.mp3", SignatureContent("Z"));
}

INSTANTIATE_TEST_SUITE_P(Trees, ScanExitStatus,
    testing::Values(StatusCase {"Nothing", [](FixtureTree&) {}, {}, 1}, StatusCase {"GroupsOfOne", GroupsOfOne, {}, 1},
        StatusCase {"GroupsOfOneAndFailures",
            [](FixtureTree& t) {
                GroupsOfOne(t);
                t.File("broken.mp3", FailingContent());
                t.File("sub/broken.mp3", FailingContent());
            },
            {}, 1},
        StatusCase {"OnlyFailures", [](FixtureTree& t) { t.File("broken.mp3", FailingContent()); }, {}, 1},
        StatusCase {"OneDuplicateAmongGroupsOfOne",
            [](FixtureTree& t) {
                GroupsOfOne(t);
                t.File("sub/deeper/copy.mp3", SignatureContent("Y"));
            },
            {}, 0},
        // The copy lies below the folder the scan is told to stay in.
        StatusCase {"TheOnlyCopyIsBelowWithoutRecursion",
            [](FixtureTree& t) {
                GroupsOfOne(t);
                // Matches a.mp3, but the scan stays in the top folder and sees only a.mp3 and
                // b.mp3, hence 1.
                t.File("sub/copy.mp3", SignatureContent("X"));
            },
            {"--no-recurse"}, 1},
        // The copy is of the other kind, and only both kinds together group it.
        StatusCase {"CopyOfTheOtherKind", Mp3AndOggOfOneRecording, {}, 1},
        StatusCase {"CopyOfTheOtherKindWithAll", Mp3AndOggOfOneRecording, {"--all"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScanCommandHelp, HelpAndVersionGoToStandardOutput)
{
    ScanProgram scan;
    const cli_test::Run help = scan({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(
        help.out.starts_with("Usage: corvanta-scan [--ogg | --all] [--no-recurse] [--format tsv|json] FOLDER\n"))
        << help.out;
    EXPECT_EQ(help.err, "");
    const cli_test::Run version = scan({"--version"});
    EXPECT_EQ(version.status, 0);
    // The macro is joined to its neighbours as a string literal, so the tests must be built with
    // the same CORVANTA_VERSION as the program.
    EXPECT_EQ(version.out, "corvanta-scan " CORVANTA_VERSION "\n");
}

TEST(ScanCommandFolder, ARelativeFolderIsTakenFromTheWorkingFolder)
{
    FixtureTree tree;
    PairAndFailure(tree);
    const fs::path root(tree.Root());
    ScanProgram scan;
    // The root is named by its last part alone and the program is started in the parent, so the
    // name resolves from there. The report is the same as for the absolute folder, because its
    // paths are relative to the scanned folder.
    const cli_test::Run run
        = scan({root.filename().string() + "/"}, {.workingFolder = root.parent_path().string(), .stdoutPath = {}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
        std::string(kHeader) + "original\t1\t5000000\tX\tb.mp3\n" + "duplicate\t1\t3000000\tX\ta.mp3\n"
            + "failure\t\t5\tAn error occured while calculating TRM\tbroken.mp3\n");
}

TEST(ScanCommandOutput, AReportThatCannotBeWrittenIsAFailure)
{
    FixtureTree tree;
    PairAndFailure(tree);
    ScanProgram scan;
    // /dev/full is a Linux device on which writes fail with ENOSPC. Standard output is buffered,
    // so the failure of a short report shows only when the buffer is flushed, which has to happen
    // before the exit status is chosen.
    const cli_test::Run run = scan({tree.Root()}, {.workingFolder = {}, .stdoutPath = "/dev/full"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "corvanta-scan: the report could not be written: No space left on device\n");
}

TEST(ScanCommandOutput, HelpAndVersionThatCannotBeWrittenSayWhy)
{
    // These texts go through WriteText in main instead of the report writers, hence their own
    // message; both must end in status 2 and not in a silent 0.
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        ScanProgram scan;
        const cli_test::Run run = scan({option}, {.workingFolder = {}, .stdoutPath = "/dev/full"});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "corvanta-scan: the text could not be written: No space left on device\n");
    }
}

// Where the program finds its signature library, as installed.
struct LibraryCase {
    const char* name;
    Library library;
    std::vector<std::string> options;
    int status;
    // "{prefix}" stands for the program's installed prefix.
    std::string err;
};

void PrintTo(const LibraryCase& c, std::ostream* out)
{
    *out << c.name;
}

class ScanLibrary : public testing::TestWithParam<LibraryCase> {};

TEST_P(ScanLibrary, IsFoundWhereTheProgramLooksAndNowhereElse)
{
    const LibraryCase& c = GetParam();
#ifdef CORVANTA_SANITIZED
    // Only the layout that depends on the program's own RUNPATH is skipped; the other rows still
    // run under the sanitizer.
    if (c.library == Library::InLibraryFolder)
        GTEST_SKIP() << "under AddressSanitizer the loader searches the interceptor's RUNPATH, not the program's";
#endif
    FixtureTree tree;
    // All three files share X. The two mp3 files make a pair for the default filter and for --all,
    // so with a usable library those rows end with 0.
    tree.File("a.mp3", SignatureContent("X"));
    tree.File("b.mp3", SignatureContent("X"));
    tree.File("a.ogg", SignatureContent("X"));
    ScanProgram scan(c.library);
    std::vector<std::string> arguments = c.options;
    arguments.push_back(tree.Root());
    const cli_test::Run run = scan(arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, Replaced(c.err, "{prefix}", scan.Prefix()));
    // The library is checked before the report is begun, so not even the header may appear.
    if (c.status == 2) {
        EXPECT_EQ(run.out, "");
    }
}

// Names the places in the order they are searched. The working folder is not among them, so a
// library that lies only there gives the same message as none at all.
const std::string kNotLoaded = "corvanta-scan: the signature library could not be loaded: libtrm.so, looked for in "
                               "{prefix}/bin, then in {prefix}/lib/corvanta and then in the system library path\n";

// The library without the Ogg entry point still serves a scan for mp3 files, since only the kinds
// the filter asks for are checked. With --ogg or --all the scan is refused as a whole: --all does
// not fall back to the mp3 files alone.
INSTANTIATE_TEST_SUITE_P(Layouts, ScanLibrary,
    testing::Values(LibraryCase {"BesideTheProgram", Library::Beside, {}, 0, ""},
        LibraryCase {"InTheLibraryFolder", Library::InLibraryFolder, {"--all"}, 0, ""},
        LibraryCase {"NotInTheWorkingFolder", Library::InWorkingFolderOnly, {}, 2, kNotLoaded},
        LibraryCase {"Missing", Library::None, {"--ogg"}, 2, kNotLoaded},
        LibraryCase {"WithoutOggEntryPointForMp3", Library::WithoutOggBeside, {}, 0, ""},
        LibraryCase {"WithoutOggEntryPointForOgg", Library::WithoutOggBeside, {"--ogg"}, 2,
            "corvanta-scan: the signature library has no entry point OggVorbis_generateTRM: libtrm.so, looked for in "
            "{prefix}/bin, then in {prefix}/lib/corvanta and then in the system library path\n"},
        LibraryCase {"WithoutOggEntryPointForAll", Library::WithoutOggBeside, {"--all"}, 2,
            "corvanta-scan: the signature library has no entry point OggVorbis_generateTRM: libtrm.so, looked for in "
            "{prefix}/bin, then in {prefix}/lib/corvanta and then in the system library path\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
