// corvanta-scan: prints the groups of acoustically identical files below a
// folder, as the window would list them. It never deletes anything.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "CommandLine.h"
#include "Scan.h"
#include "TerminalProgress.h"
#include "platform/FileFind.h"
#include "report/Writers.h"
#include "search/Filters.h"
#include "search/Paths.h"
#include "signature/SignatureLibrary.h"

namespace {

// A script tells duplicates from none by the status alone: a file without
// copies is a group of one, so groups alone say nothing.
constexpr int kDuplicatesFound = 0;
constexpr int kNothingFound = 1;
constexpr int kTrouble = 2;

int Fail(int status, const std::string& message)
{
    std::fprintf(stderr, "corvanta-scan: %s\n", message.c_str());
    return status;
}

// Why the folder cannot be listed, or an empty text when it can.
std::string WhyFolderCannotBeListed(const std::string& folder)
{
    CFileFind finder;
    return finder.FindFile(search::FolderPattern(folder.c_str())) ? std::string() : std::strerror(finder.LastError());
}

// Help and version go to standard output like a report, and fail like one.
int WriteText(std::string_view text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
        return 0;
    return Fail(kTrouble, std::string("the text could not be written: ") + std::strerror(errno));
}

// Why the library cannot sign the filter's kinds of file, or an empty text.
std::string MissingEntryPoint(const search::Filter& filter, const signature::EntryPoints& entryPoints)
{
    const search::FileKind* unsigned_ = search::UnsignedKind(&filter, entryPoints);
    if (!unsigned_)
        return {};
    if (!entryPoints.mp3 && !entryPoints.ogg)
        return "the signature library could not be loaded: " + signature::Description().str();
    return std::string("the signature library has no entry point ") + unsigned_->entryPointName + ": "
        + signature::Description().str();
}

bool HasDuplicate(const report::Report& report)
{
    for (const report::ReportGroup& group : report.groups)
        if (!group.duplicates.empty())
            return true;
    return false;
}

int Run(const cli::Options& options)
{
    if (const std::string why = WhyFolderCannotBeListed(options.folder); !why.empty())
        return Fail(kTrouble, cli::Quoted(options.folder) + " is not a folder that can be read: " + why);
    const search::Filter* filter = search::FindFilter(options.pattern);
    if (!filter)
        return Fail(kTrouble, "no filter " + options.pattern);
    signature::Load();
    const signature::EntryPoints entryPoints = signature::LookUpEntryPoints();
    if (const std::string missing = MissingEntryPoint(*filter, entryPoints); !missing.empty()) {
        signature::Release();
        return Fail(kTrouble, missing);
    }
    cli::TerminalProgress progress(stderr);
    const report::Report report = cli::Scan(options, entryPoints, progress);
    // The library stays loaded until the process ends: unloading it would
    // also unload the transform library it brings, whose planner keeps its
    // memory for the life of the process and would then be lost, not freed.

    const bool written
        = options.format == cli::Format::Json ? report::WriteJson(report, stdout) : report::WriteTsv(report, stdout);
    if (!written)
        return Fail(kTrouble, std::string("the report could not be written: ") + std::strerror(errno));
    if (HasDuplicate(report))
        return kDuplicatesFound;
    if (report.filesMatched == 0)
        return Fail(kNothingFound, "no file matching " + options.pattern + " in " + cli::Quoted(options.folder));
    if (report.groups.empty())
        return Fail(kNothingFound,
            "none of the " + std::to_string(report.filesMatched) + " files matching " + options.pattern + " in "
                + cli::Quoted(options.folder) + " could be signed");
    return Fail(kNothingFound,
        "no duplicates among the " + std::to_string(report.filesMatched) + " files matching " + options.pattern + " in "
            + cli::Quoted(options.folder));
}

} // namespace

int main(int argc, char* argv[])
{
    const cli::CommandLine commandLine = cli::ParseCommandLine(argc, argv);
    switch (commandLine.action) {
    case cli::CommandLine::Action::Help:
        return WriteText(cli::UsageText());
    case cli::CommandLine::Action::Version:
        return WriteText(std::string("corvanta-scan ") + CORVANTA_VERSION + "\n");
    case cli::CommandLine::Action::Error:
        return Fail(kTrouble, commandLine.error + " (see corvanta-scan --help)");
    case cli::CommandLine::Action::Scan:
        break;
    }
    return Run(commandLine.options);
}
