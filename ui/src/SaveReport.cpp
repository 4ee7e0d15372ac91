// "Save report...": the result table as it stands (after deletions and
// swaps) written as corvanta-scan writes it, TSV or JSON by the file's
// extension.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "report/FromTable.h"
#include "report/Writers.h"
#include "ui/DupSearchDlg.h"

namespace {

constexpr const char* kReportFilter = "TSV report (*.tsv)|*.tsv|JSON report (*.json)|*.json||";
constexpr DWORD kJsonFilterIndex = 2;
constexpr const char* kNothingToSave = "There is no result to save yet. Search for duplicates first.";
constexpr const char* kStillSearching = "The search is still running. Stop it or let it finish, then save its report.";

// The format the file's extension names; another extension takes the kind
// chosen in the chooser.
bool IsJson(const CFileDialog& chooser)
{
    const CString extension = chooser.GetFileExt();
    if (extension.CompareNoCase("json") == 0)
        return true;
    if (extension.CompareNoCase("tsv") == 0)
        return false;
    return chooser.m_ofn.nFilterIndex == kJsonFilterIndex;
}

// errno says why when the answer is false.
bool WriteReport(const report::Report& report, const CString& path, bool json)
{
    std::FILE* out = std::fopen(path, "wb");
    if (!out)
        return false;
    bool written = json ? report::WriteJson(report, out) : report::WriteTsv(report, out);
    const int writeError = errno;
    // A full disk may only show when the last buffer goes out.
    if (std::fclose(out) != 0 && written)
        return false;
    errno = writeError;
    return written;
}

} // namespace

void CDupSearchDlg::OnSaveReport()
{
    // The menu opens while a walk drains messages too: its table is not a result yet.
    if (m_runs.active > 0) {
        AfxMessageBox(kStillSearching);
        return;
    }
    if (m_runs.started == 0) {
        AfxMessageBox(kNothingToSave);
        return;
    }
    CFileDialog chooser(FALSE, "tsv", "corvanta-report.tsv", OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
        kReportFilter, this);
    chooser.m_ofn.lpstrTitle = "Save report";
    if (chooser.DoModal() != IDOK)
        return;

    report::Report report;
    report.folder = m_strResultRoot.str();
    report.pattern = m_pResultFilter ? std::string(m_pResultFilter->pattern) : std::string();
    report.recurse = m_bResultRecurse != FALSE;
    report.filesMatched = m_nTotalFiles;
    report::FillFromTable(report, m_table, m_strResultRoot);

    const CString path = chooser.GetPathName();
    if (!WriteReport(report, path, IsJson(chooser))) {
        CString text;
        text.Format("The report could not be saved to %s:\n\n%s.", path.c_str(), std::strerror(errno));
        AfxMessageBox(text, MB_OK | MB_ICONERROR);
    }
}
