// A search run: the two passes, progress, the time estimate and the summary.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "search/Summary.h"
#include "signature/SignatureLibrary.h"
#include "ui/DupSearchDlg.h"

namespace {

// Controls that could disturb a running search, in the order they are
// disabled and enabled again.
constexpr int kLockedDuringSearch[] = {IDC_DIRECTORY, IDC_BROWSE, IDC_FILTER, IDC_RECURSE, IDC_CLEAR, IDC_SELECT_ALL,
    IDC_DESELECT_ALL, IDC_INVERT, IDC_DELETE, IDC_ASSUME_ORIGINAL, IDCANCEL};

// Why no search can sign the filter's kinds of file, or an empty text when
// one can.
CString MissingLibraryReason(const search::Filter* filter)
{
    const signature::EntryPoints entryPoints = signature::LookUpEntryPoints();
    const search::FileKind* unsigned_ = search::UnsignedKind(filter, entryPoints);
    CString reason;
    if (!unsigned_)
        return reason;
    if (!entryPoints.mp3 && !entryPoints.ogg)
        reason.Format("The signature library could not be loaded: %s.\n\nNo search was started.",
            signature::Description().c_str());
    else
        reason.Format("The signature library has no entry point %s: %s.\n\nNo search was started.",
            unsigned_->entryPointName, signature::Description().c_str());
    return reason;
}

// Hours, then the minutes and seconds below them: 90 seconds read 0:1:30.
CString SpanText(const char* caption, const COleDateTimeSpan& span)
{
    const LONG seconds = span.GetTotalSeconds();
    CString text;
    text.Format("%s: %d:%d:%d", caption, seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

CString SummaryText(const search::Summary& summary)
{
    using Outcome = search::Summary::Outcome;
    CString text;
    switch (summary.outcome) {
    case Outcome::InvalidPath:
        text = "Please select valid path";
        break;
    case Outcome::NoFiles:
        text = "No files found.";
        break;
    case Outcome::Completed:
    case Outcome::Stopped:
        text.Format("%s\n\nOriginal files found: %d.\n\nTotal files processed: %d",
            summary.outcome == Outcome::Stopped ? "Search stopped." : "Search completed.", summary.originals,
            summary.processed);
        break;
    }
    return text;
}

} // namespace

void CDupSearchDlg::OnStartSearch()
{
    if (m_bSearching) {
        m_bSearching = FALSE;
        return;
    }
    // The window is closing once the stopped run unwinds: nothing new starts.
    if (m_runs.closeWhenStopped)
        return;
    if (const CString reason = MissingLibraryReason(SelectedFilter()); !reason.IsEmpty()) {
        AfxMessageBox(reason, MB_OK);
        return;
    }

    ClearResults();
    UpdateData(TRUE);
    m_strResultRoot = m_strDirectory;
    m_pResultFilter = SelectedFilter();
    m_bResultRecurse = m_bRecurse;
    SetDlgItemText(IDC_START, "Stop search");
    for (int id : kLockedDuringSearch)
        GetDlgItem(id)->EnableWindow(FALSE);
    m_bSearching = TRUE;
    ++m_runs.active;
    ++m_runs.started;

    m_nTotalFiles = ScanFolder(m_strResultRoot, 0, 1);
    CString text;
    text.Format("Files processed: 0 of %d", m_nTotalFiles);
    SetDlgItemText(IDC_FILES_PROCESSED, text);
    m_progress.ShowWindow(SW_SHOW);
    m_progress.SetRange32(0, m_nTotalFiles);
    m_progress.SetStep(1);
    m_dtStart = COleDateTime::GetCurrentTime();

    ScanFolder(m_strResultRoot, 0, 0);

    SetDlgItemText(IDC_TIME_LEFT, "Time left: 0:0:0");
    const search::Summary summary = search::Summarise(m_lastPass, m_table);
    text.Format("Duplicates found: %d", summary.duplicates);
    SetDlgItemText(IDC_DUPLICATES_FOUND, text);
    m_progress.ShowWindow(SW_HIDE);
    // A close asked for during the run ends the dialog now; no summary then.
    if (!m_runs.closeWhenStopped)
        AfxMessageBox(SummaryText(summary), MB_OK);
    SetDlgItemText(IDC_START, "Search for duplicates");
    for (int id : kLockedDuringSearch)
        GetDlgItem(id)->EnableWindow(TRUE);
    m_bSearching = FALSE;

    if (--m_runs.active == 0 && m_runs.closeWhenStopped)
        ReleaseAndClose();
}

void CDupSearchDlg::StepProgress(DWORD startTick)
{
    const DWORD elapsed = GetTickCount() - startTick;
    m_nAvgMs = m_nAvgMs == 0 ? elapsed : (m_nAvgMs + elapsed) >> 1;
    const int position = m_progress.GetPos();
    // In 64 bits: a million files at four seconds each overflow 32. Files met
    // beyond the count leave nothing to wait for, not a negative wait.
    const std::uint64_t filesLeft = static_cast<std::uint64_t>(std::max(m_nTotalFiles - position, 0));
    const std::uint64_t secondsLeft = filesLeft * m_nAvgMs / 1000u;
    m_spanLeft = COleDateTimeSpan(0, 0, 0, static_cast<int>(std::min<std::uint64_t>(secondsLeft, INT_MAX)));
    m_spanTotal = COleDateTime::GetCurrentTime() - m_dtStart;

    const CString timeLeft = SpanText("Time left", m_spanLeft);
    // The bar holds at its end when the walk meets more files than were
    // counted (files added since): stepped past it, the bar would wrap to 0.
    if (position < m_nTotalFiles)
        m_progress.StepIt();
    SetDlgItemText(IDC_TIME_LEFT, timeLeft);
    SetDlgItemText(IDC_TOTAL_TIME, SpanText("Total time", m_spanTotal));
    CString processed;
    processed.Format("Files processed: %d of %d", m_progress.GetPos(), m_nTotalFiles);
    SetDlgItemText(IDC_FILES_PROCESSED, processed);
}

int CDupSearchDlg::PumpMessages()
{
    // Once the layer reports the application shutting down it keeps saying
    // so, so there is no quit message to post again.
    return platform::DispatchPendingMessages() ? 1 : 0;
}
