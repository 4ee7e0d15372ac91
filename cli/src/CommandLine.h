#pragma once
// The command line of corvanta-scan:
//   corvanta-scan [--ogg | --all] [--no-recurse] [--format tsv|json] FOLDER

#include <string>
#include <string_view>

namespace cli {

enum class Format { Tsv, Json };

struct Options {
    // The filter row's pattern, as the window's filter shows it.
    std::string pattern = "*.mp3";
    bool recurse = true;
    Format format = Format::Tsv;
    std::string folder;
};

struct CommandLine {
    enum class Action { Scan, Help, Version, Error };
    Action action = Action::Error;
    Options options;
    // For Error: what is wrong, one line without the program's name.
    std::string error;
};

CommandLine ParseCommandLine(int argc, const char* const argv[]);

// An argument or a folder in a message, escaped as in the TSV report so that
// the message stays on one line.
std::string Quoted(std::string_view argument);

// The text --help prints.
std::string_view UsageText();

} // namespace cli
