#include "Scan.h"

#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/ListCtrl.h"
#include "search/Paths.h"
#include "search/ResultTable.h"
#include "search/Walk.h"

namespace cli {
namespace {

// The walk's caller without a window: nothing to drain, nothing stops it;
// it shows progress.
class Caller final : public search::WalkCaller {
public:
    explicit Caller(TerminalProgress& progress) : m_progress(progress) {}

    void SetTotal(int total) { m_total = total; }

    Stop StopRequest() override { return Stop::No; }
    void DrainMessages() override {}
    void StepProgress(DWORD /*startTick*/) override { m_progress.Signed(++m_done, m_total); }
    void RowFiled(int, search::Filed) override {}

private:
    TerminalProgress& m_progress;
    int m_total = 0;
    int m_done = 0;
};

// A group member, with the size it was signed at.
ReportFile MemberAt(const search::ResultTable& table, const CString& relativePath)
{
    return {relativePath.str(), table.SizeOf(relativePath)};
}

// A file the walk could not sign has no recorded size: it is read now.
ReportFile FileAt(const CString& root, const CString& relativePath)
{
    ReportFile file {relativePath.str(), std::nullopt};
    try {
        CFile opened(search::JoinPath(root, relativePath), CFile::modeRead);
        file.size = opened.GetLength();
    } catch (const CFileException&) {
        // Gone or unreadable since it was signed: its size is unknown.
    }
    return file;
}

} // namespace

Report Scan(const Options& options, const signature::EntryPoints& entryPoints, TerminalProgress& progress)
{
    Report report;
    report.folder = options.folder;
    report.pattern = options.pattern;
    report.recurse = options.recurse;

    const search::WalkRequest request {
        options.folder.c_str(), options.recurse, search::FindFilter(options.pattern), entryPoints};
    CListCtrl rows;
    search::ResultTable table(rows);
    table.AddColumns();
    Caller caller(progress);
    progress.Counting();
    report.filesMatched = search::Count(request, caller).files;
    caller.SetTotal(report.filesMatched);
    search::Sign(request, table, caller);
    progress.Finish();

    for (int row = 0; row < table.RowCount(); ++row) {
        if (table.IsFailureRow(row)) {
            report.failures.push_back(FileAt(request.root, table.OriginalOf(row)));
            continue;
        }
        ReportGroup group {table.SignatureOf(row).str(), MemberAt(table, table.OriginalOf(row)), {}};
        if (const CStringArray* duplicates = table.DuplicatesOf(row))
            for (int i = 0; i < duplicates->GetSize(); ++i)
                group.duplicates.push_back(MemberAt(table, duplicates->GetAt(i)));
        report.groups.push_back(std::move(group));
    }
    table.Clear();
    return report;
}

} // namespace cli
