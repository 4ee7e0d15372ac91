#include "Scan.h"

#include "platform/ListCtrl.h"
#include "report/FromTable.h"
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

} // namespace

report::Report Scan(const Options& options, const signature::EntryPoints& entryPoints, TerminalProgress& progress)
{
    report::Report report;
    report.folder = options.folder;
    report.pattern = options.pattern;
    report.recurse = options.recurse;

    // With no window to keep drawing and no stop to hear, a call for a file
    // the library has not decided yet may as well wait inside it: asking
    // first would only add the walk's pauses between questions. Nothing
    // waits outside the calls, so the count of files decided goes unread.
    signature::EntryPoints calledAtOnce = entryPoints;
    calledAtOnce.ready = nullptr;
    calledAtOnce.decided = nullptr;
    const search::WalkRequest request {
        options.folder.c_str(), options.recurse, search::FindFilter(options.pattern), calledAtOnce};
    CListCtrl rows;
    search::ResultTable table(rows);
    table.AddColumns();
    Caller caller(progress);
    progress.Counting();
    report.filesMatched = search::Count(request, caller).files;
    caller.SetTotal(report.filesMatched);
    search::Sign(request, table, caller);
    progress.Finish();

    report::FillFromTable(report, table, request.root);
    table.Clear();
    return report;
}

} // namespace cli
