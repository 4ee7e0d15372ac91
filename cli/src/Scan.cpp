// Interim: a walk of its own until the search core lands.
#include "Scan.h"

#include <strings.h>

#include <cstring>
#include <map>

#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/FileFind.h"

namespace cli {
namespace {

std::optional<std::uint64_t> SizeOf(const std::string& path)
{
    try {
        CFile file(path.c_str(), CFile::modeRead | CFile::shareDenyNone);
        return file.GetLength();
    } catch (const CFileException&) {
        return std::nullopt;
    }
}

struct Walk {
    const Options& options;
    const signature::EntryPoints& entryPoints;
    TerminalProgress& progress;
    Report& report;
    std::map<std::string, size_t> rows;
    std::string root;
    int done = 0;

    signature::GenerateTRM EntryPointFor(const std::string& path) const
    {
        const auto endsWith = [&](const char* extension) {
            return path.size() >= 4 && strncasecmp(path.c_str() + path.size() - 4, extension, 4) == 0;
        };
        const bool mp3 = endsWith(".mp3");
        const bool ogg = endsWith(".ogg");
        if (options.pattern == "*.mp3")
            return mp3 ? entryPoints.mp3 : nullptr;
        if (options.pattern == "*.ogg")
            return ogg ? entryPoints.ogg : nullptr;
        return mp3 ? entryPoints.mp3 : ogg ? entryPoints.ogg : nullptr;
    }

    std::string Relative(const std::string& full) const
    {
        const size_t skip = root.size() + (root.ends_with('/') ? 0 : 1);
        return skip < full.size() ? full.substr(skip) : std::string();
    }

    int Folder(std::string folder, bool countOnly)
    {
        if (!folder.ends_with('/'))
            folder += '/';
        folder += kAllEntries;
        CFileFind finder;
        if (!finder.FindFile(folder.c_str()))
            return 0;
        int count = 0;
        BOOL another = TRUE;
        do {
            another = finder.FindNextFile();
            if (finder.IsDots() || finder.IsSymbolicLink())
                continue;
            const std::string path = finder.GetFilePath().str();
            if (finder.IsDirectory()) {
                if (!options.recurse)
                    continue;
                if (path.size() + 2 >= static_cast<size_t>(MAX_PATH)) {
                    if (!countOnly)
                        report.failures.push_back({Relative(path), std::nullopt});
                    continue;
                }
                count += Folder(path, countOnly);
                continue;
            }
            const signature::GenerateTRM generate = EntryPointFor(path);
            if (!generate)
                continue;
            ++count;
            if (countOnly)
                continue;
            char signatureBuffer[signature::kSignatureBufferSize] = {};
            const bool signedOk = path.size() < signature::kPathBufferSize
                && generate(path.c_str(), signatureBuffer, 0, "", 0) == 0;
            signatureBuffer[signature::kSignatureBufferSize - 1] = '\0';
            progress.Signed(++done, report.filesMatched);
            const std::string relative = Relative(path);
            if (!signedOk) {
                report.failures.push_back({relative, SizeOf(path)});
                continue;
            }
            const auto [row, added] = rows.try_emplace(signatureBuffer, report.groups.size());
            if (added) {
                report.groups.push_back({signatureBuffer, {relative, SizeOf(path)}, {}});
                continue;
            }
            ReportGroup& group = report.groups[row->second];
            ReportFile file {relative, SizeOf(path)};
            if (group.original.size.value_or(0) != 0 && file.size.value_or(0) > *group.original.size)
                std::swap(group.original, file);
            group.duplicates.push_back(std::move(file));
        } while (another);
        return count;
    }
};

} // namespace

Report Scan(const Options& options, const signature::EntryPoints& entryPoints, TerminalProgress& progress)
{
    Report report;
    report.folder = options.folder;
    report.pattern = options.pattern;
    report.recurse = options.recurse;
    Walk walk {options, entryPoints, progress, report, {}, options.folder};
    progress.Counting();
    report.filesMatched = walk.Folder(options.folder, true);
    walk.Folder(options.folder, false);
    progress.Finish();
    return report;
}

} // namespace cli
