// The walk as the dialog runs it: the settings come from its members and
// the filter box, the walk's questions go to its run state and its
// progress display.
#include "platform/Controls.h"
#include "search/Walk.h"
#include "signature/SignatureLibrary.h"
#include "ui/DupSearchDlg.h"

class CDupSearchDlg::WalkAdapter final : public search::WalkCaller {
public:
    explicit WalkAdapter(CDupSearchDlg& dialog) : m_dialog(dialog), m_run(dialog.m_runs.started) {}

    Stop StopRequest() override
    {
        if (m_dialog.m_runs.started != m_run)
            return Stop::Abandon;
        return m_dialog.m_bSearching ? Stop::No : Stop::BeforeNextEntry;
    }
    void DrainMessages() override { m_dialog.PumpMessages(); }
    void StepProgress(DWORD startTick) override { m_dialog.StepProgress(startTick); }
    void RowFiled(int, search::Filed) override {}

private:
    CDupSearchDlg& m_dialog;
    // The run this walk belongs to: a newer one owns the table.
    const int m_run;
};

const search::Filter* CDupSearchDlg::SelectedFilter() const
{
    const auto* filter = static_cast<const CComboBox*>(GetDlgItem(IDC_FILTER));
    const int selected = filter->GetCurSel();
    if (selected < 0)
        return nullptr;
    CString pattern;
    filter->GetLBText(selected, pattern);
    return search::FindFilter(pattern.c_str());
}

int CDupSearchDlg::ScanFolder(CString folder, int /*reserved*/, int countOnly)
{
    const search::WalkRequest request {folder, m_bRecurse != FALSE, SelectedFilter(), signature::LookUpEntryPoints()};
    WalkAdapter caller(*this);
    const search::PassResult pass = countOnly ? search::Count(request, caller) : search::Sign(request, m_table, caller);
    m_lastPass = pass;
    return pass.files;
}
