#include "Scan.h"

#include <vector>

#include "platform/ListCtrl.h"
#include "report/FromTable.h"
#include "search/ResultTable.h"
#include "search/Walk.h"

namespace cli {
namespace {

// The walk's caller without a window: nothing to drain, nothing stops it;
// it shows progress and remembers which rows are failures.
class Caller final : public search::WalkCaller {
public:
    explicit Caller(TerminalProgress& progress) : m_progress(progress) {}

    void SetTotal(int total) { m_total = total; }
    bool IsFailure(int row) const { return row < static_cast<int>(m_failures.size()) && m_failures[row]; }

    Stop StopRequest() override { return Stop::No; }
    void DrainMessages() override {}
    void StepProgress(DWORD /*startTick*/) override { m_progress.Signed(++m_done, m_total); }
    void RowFiled(int row, search::Filed filed) override
    {
        if (filed != search::Filed::FailedSignature && filed != search::Filed::UnlistedFolder)
            return;
        if (row >= static_cast<int>(m_failures.size()))
            m_failures.resize(static_cast<size_t>(row) + 1);
        m_failures[row] = true;
    }

private:
    TerminalProgress& m_progress;
    int m_total = 0;
    int m_done = 0;
    std::vector<bool> m_failures;
};

} // namespace

report::Report Scan(const Options& options, const signature::EntryPoints& entryPoints, TerminalProgress& progress)
{
    report::Report report;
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

    report::FillFromTable(report, table, request.root, [&caller](int row) { return caller.IsFailure(row); });
    table.Clear();
    return report;
}

} // namespace cli
