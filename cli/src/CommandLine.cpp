/*
 * Turns the argument vector into one CommandLine value and leaves printing and exiting to the
 * caller. ParseCommandLine reads the arguments once from left to right, gathering options and
 * operands, and judges conflicts and the number of folders only after the last one. Its errors go
 * through Failed, with the user's text passed through Quoted first. A caller must look at action
 * before anything else, since options are complete only for Scan.
 */
#include "CommandLine.h"

#include <vector>

#include "report/Escaping.h"

namespace cli {
namespace {

constexpr std::string_view kUsage = "Usage: corvanta-scan [--ogg | --all] [--no-recurse] [--format tsv|json] FOLDER\n"
                                    "Lists the groups of acoustically identical music files below FOLDER: each\n"
                                    "group's original (its largest file) with its size, then its duplicates, then\n"
                                    "the files whose audio could not be signed. Nothing is ever deleted.\n"
                                    "\n"
                                    "  --ogg            look at *.ogg files instead of *.mp3 files\n"
                                    "  --all            look at *.mp3 and *.ogg files in one walk\n"
                                    "  --no-recurse     look in FOLDER only, not in its subfolders\n"
                                    "  --format FORMAT  tsv (the default) or json\n"
                                    "  --help           show this text and exit\n"
                                    "  --version        show the version and exit\n"
                                    "\n"
                                    "Exit status: 0 when at least one group has a duplicate; 1 when none has, no\n"
                                    "file matched or none could be signed; 2 on bad usage, a folder that cannot be\n"
                                    "read, a missing signature library or a report that could not be written.\n"
                                    "See corvanta-scan(1) for the output formats.\n";

// Starts from a fresh CommandLine, so options parsed before the error are dropped.
CommandLine Failed(std::string why)
{
    CommandLine result;
    result.action = CommandLine::Action::Error;
    result.error = std::move(why);
    return result;
}

// Matches exactly, so "JSON" is refused; on false, format keeps its old value.
bool ParseFormat(std::string_view text, Format& format)
{
    if (text == "tsv")
        format = Format::Tsv;
    else if (text == "json")
        format = Format::Json;
    else
        return false;
    return true;
}

} // namespace

CommandLine ParseCommandLine(int argc, const char* const argv[])
{
    CommandLine result;
    bool ogg = false;
    bool all = false;
    std::vector<std::string_view> operands;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // After "--" everything is an operand, so "-- --ogg" names a folder called "--ogg". An
        // empty argument lands here too and is refused after the loop.
        if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
            operands.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            // Returns at once: "--help --bogus" shows the help, but "--bogus --help" is an error.
            result.action = CommandLine::Action::Help;
            return result;
        } else if (argument == "--version") {
            result.action = CommandLine::Action::Version;
            return result;
        } else if (argument == "--ogg") {
            ogg = true;
        } else if (argument == "--all") {
            all = true;
        } else if (argument == "--no-recurse") {
            result.options.recurse = false;
        } else if (argument == "--format" || argument.starts_with("--format=")) {
            std::string_view value;
            // Only the "=" form can be longer than the bare option. "--format=json" loses its
            // first 9 characters and leaves "json"; "--format=" leaves an empty value, which
            // ParseFormat refuses.
            if (argument.size() > std::string_view("--format").size()) {
                value = argument.substr(std::string_view("--format=").size());
            } else if (i + 1 < argc) {
                // Advancing i keeps the value from being read again as the folder. It is taken
                // even with a leading dash, so "--format --ogg" fails as an unknown format.
                value = argv[++i];
            } else {
                return Failed("--format needs a value: tsv or json");
            }
            if (!ParseFormat(value, result.options.format))
                return Failed("unknown format " + Quoted(value) + ": tsv or json");
        } else {
            return Failed("unknown option " + Quoted(argument));
        }
    }
    // Checked after the loop, so the order of the two does not matter.
    if (ogg && all)
        return Failed("--ogg and --all exclude each other");
    if (operands.empty())
        return Failed("no FOLDER given");
    if (operands.size() > 1)
        return Failed("one FOLDER only, not " + std::to_string(operands.size()));
    if (operands.front().empty())
        return Failed("FOLDER is empty");
    result.options.pattern = all ? "*.mp3;*.ogg" : ogg ? "*.ogg" : "*.mp3";
    // Copies the text, so the result does not depend on argv.
    result.options.folder = operands.front();
    result.action = CommandLine::Action::Scan;
    return result;
}

std::string_view UsageText()
{
    // The view is of a string literal, so it stays valid for the whole run.
    return kUsage;
}

std::string Quoted(std::string_view argument)
{
    std::string text = "'";
    report::AppendTsvField(text, argument);
    return text + "'";
}

} // namespace cli
