// The command line: what each form asks for, and the one-line refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandLine.h"

namespace {

using cli::CommandLine;
using cli::Format;
using Action = CommandLine::Action;

CommandLine Parse(std::vector<const char*> arguments)
{
    // The program name takes the first place, as in main's argv, so a row of {"music"} is parsed
    // with a count of 2.
    arguments.insert(arguments.begin(), "corvanta-scan");
    return cli::ParseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

struct Accepted {
    // Becomes the end of the test's name through the generator that closes the suite, so
    // googletest needs it unique and made of letters, digits and underscores.
    const char* name;
    std::vector<const char*> arguments;
    std::string pattern;
    bool recurse;
    Format format;
    std::string folder;
};

class AcceptedCommandLine : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedCommandLine, GivesTheScanItAsksFor)
{
    const Accepted& c = GetParam();
    const CommandLine parsed = Parse(c.arguments);
    ASSERT_EQ(parsed.action, Action::Scan) << parsed.error;
    EXPECT_EQ(parsed.options.pattern, c.pattern);
    EXPECT_EQ(parsed.options.recurse, c.recurse);
    EXPECT_EQ(parsed.options.format, c.format);
    EXPECT_EQ(parsed.options.folder, c.folder);
}

// The FolderOnly row pins the defaults: mp3 files, subfolders included, TSV. Others fix readings
// that are easy to lose: of two formats the last counts, a repeated --ogg is no conflict, a lone
// dash is a folder, and after the dashes even --all is a folder name. The last row carries the
// byte E9 to show that a folder name need not be valid UTF-8.
INSTANTIATE_TEST_SUITE_P(Forms, AcceptedCommandLine,
    testing::Values(Accepted {"FolderOnly", {"music"}, "*.mp3", true, Format::Tsv, "music"},
        Accepted {"Ogg", {"--ogg", "music"}, "*.ogg", true, Format::Tsv, "music"},
        Accepted {"All", {"--all", "music"}, "*.mp3;*.ogg", true, Format::Tsv, "music"},
        Accepted {"NoRecurse", {"--no-recurse", "music"}, "*.mp3", false, Format::Tsv, "music"},
        Accepted {"FormatJson", {"--format", "json", "music"}, "*.mp3", true, Format::Json, "music"},
        Accepted {"FormatWithEquals", {"--format=json", "music"}, "*.mp3", true, Format::Json, "music"},
        Accepted {"FormatTsv", {"--format", "tsv", "music"}, "*.mp3", true, Format::Tsv, "music"},
        Accepted {"LastFormatWins", {"--format", "json", "--format=tsv", "music"}, "*.mp3", true, Format::Tsv, "music"},
        Accepted {
            "OptionsAfterTheFolder", {"music", "--all", "--no-recurse"}, "*.mp3;*.ogg", false, Format::Tsv, "music"},
        Accepted {"RepeatedOption", {"--ogg", "--ogg", "music"}, "*.ogg", true, Format::Tsv, "music"},
        Accepted {"FolderNamedLikeAnOptionAfterDashes", {"--", "--all"}, "*.mp3", true, Format::Tsv, "--all"},
        Accepted {"OptionsBeforeDashesStillCount", {"--ogg", "--", "-x"}, "*.ogg", true, Format::Tsv, "-x"},
        Accepted {"LoneDashIsAFolder", {"-"}, "*.mp3", true, Format::Tsv, "-"},
        Accepted {"FolderWithSpacesAndBytes", {"my music\t\xE9"}, "*.mp3", true, Format::Tsv, "my music\t\xE9"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refused {
    const char* name;
    std::vector<const char*> arguments;
    // The message as the parser gives it, without the program name and the --help hint that main
    // adds when printing.
    std::string error;
};

class RefusedCommandLine : public testing::TestWithParam<Refused> {};

TEST_P(RefusedCommandLine, SaysWhyOnOneLine)
{
    const Refused& c = GetParam();
    const CommandLine parsed = Parse(c.arguments);
    EXPECT_EQ(parsed.action, Action::Error);
    EXPECT_EQ(parsed.error, c.error);
}

// Option names are matched whole, so --formats=json is unknown, and format names by letter case,
// so JSON is refused. --format as the last argument has no value to take, while --format= has an
// empty one, and the two get different messages. A newline in an option comes back as a backslash
// and an n.
INSTANTIATE_TEST_SUITE_P(Errors, RefusedCommandLine,
    testing::Values(Refused {"Nothing", {}, "no FOLDER given"}, Refused {"OnlyOptions", {"--all"}, "no FOLDER given"},
        Refused {"TwoFolders", {"a", "b"}, "one FOLDER only, not 2"}, Refused {"EmptyFolder", {""}, "FOLDER is empty"},
        Refused {"OggAndAll", {"--ogg", "--all", "music"}, "--ogg and --all exclude each other"},
        Refused {"UnknownOption", {"--recurse", "music"}, "unknown option '--recurse'"},
        Refused {"ShortOptionUnknown", {"-r", "music"}, "unknown option '-r'"},
        Refused {"PrefixOfAnOption", {"--formats=json", "music"}, "unknown option '--formats=json'"},
        Refused {"UnknownFormat", {"--format", "csv", "music"}, "unknown format 'csv': tsv or json"},
        Refused {"FormatLetterCase", {"--format=JSON", "music"}, "unknown format 'JSON': tsv or json"},
        Refused {"EmptyFormat", {"--format=", "music"}, "unknown format '': tsv or json"},
        Refused {"FormatWithoutValue", {"music", "--format"}, "--format needs a value: tsv or json"},
        Refused {"NewlineInAnOptionStaysOnOneLine", {"--no\nrecurse", "music"}, "unknown option '--no\\nrecurse'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, HelpAndVersionWinOverEverythingBeforeTheDashes)
{
    EXPECT_EQ(Parse({"--help"}).action, Action::Help);
    EXPECT_EQ(Parse({"-h"}).action, Action::Help);
    // An unknown option still beats a later --help, while too many folders do not, so the parser
    // cannot refuse a second folder on sight.
    EXPECT_EQ(Parse({"--bogus", "--help"}).action, Action::Error);
    EXPECT_EQ(Parse({"a", "b", "--help"}).action, Action::Help);
    EXPECT_EQ(Parse({"--version", "--ogg", "--all"}).action, Action::Version);
    // After the dashes --help is the FOLDER, so this asks for a scan.
    EXPECT_EQ(Parse({"--", "--help"}).action, Action::Scan);
}

TEST(CommandLine, UsageNamesEveryOptionAndTheExitStatus)
{
    const std::string usage(cli::UsageText());
    // The synopsis is compared word for word, the rest of the text only for the presence of each
    // name.
    EXPECT_TRUE(usage.starts_with("Usage: corvanta-scan [--ogg | --all] [--no-recurse] [--format tsv|json] FOLDER\n"));
    for (const char* option : {"--ogg", "--all", "--no-recurse", "--format", "--help", "--version", "Exit status"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

} // namespace
