#pragma once
// The main dialog: the search settings, the result table kept in the
// originals list, and the commands that act on it. The search itself is the
// core's (search/); the dialog's run, walk and table methods are its
// adapters onto it.

#include <memory>

#include "platform/Controls.h"
#include "platform/DateTime.h"
#include "platform/Dialog.h"
#include "platform/Font.h"
#include "platform/ListCtrl.h"
#include "platform/StringArray.h"
#include "res/Resource.h"
#include "search/Filters.h"
#include "search/ResultTable.h"

class CDupSearchDlg : public CDialog {
public:
    explicit CDupSearchDlg(CWnd* parent = nullptr);
    ~CDupSearchDlg() override;

    static constexpr UINT IDD = IDD_MAIN;
    // The columns of the duplicates view.
    static constexpr int kDuplicatePathColumn = 0;
    static constexpr int kDuplicateSizeColumn = 1;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    const MessageMap* GetMessageMap() const override;

    // Window
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HICON OnQueryDragIcon();
    void OnClose();
    void OnBrowse();

    // Search run
    void OnStartSearch();
    int ScanFolder(CString folder, int reserved, int countOnly);
    void StepProgress(DWORD startTick);
    int PumpMessages();
    // The filter row the filter box shows, or nullptr.
    const search::Filter* SelectedFilter() const;
    // The close clean-up: library, table, bold font; then the dialog ends.
    void ReleaseAndClose();

    // Result commands
    void OnOriginalsItemChanged(NMHDR* notification, LRESULT* result);
    void OnClear();
    void OnSelectAll();
    void OnDeselectAll();
    void OnInvertSelection();
    void OnDeleteDuplicates();
    void OnAssumeOriginal();

    // A listed file opened or shown in its folder, from either list.
    void OnRowDoubleClick(NMHDR* notification, LRESULT* result);
    void OnRowRightClick(NMHDR* notification, LRESULT* result);
    // The full path of a row of list 1001 or 1006, or empty for no row.
    CString ListedPath(UINT listId, int row) const;
    void OpenListedFile(const CString& path);
    void ShowListedFile(const CString& path);

    // The dialog's side of the result table.
    void FillDuplicatesView(const CStringArray* duplicates);
    // A size cell's tooltip: the exact byte count.
    void OnGetInfoTip(NMHDR* notification, LRESULT* result);
    CStringArray* DuplicatesOf(int row) const { return m_table.DuplicatesOf(row); }
    BOOL GetRowCheck(int row) const;
    void SetRowCheck(int row, BOOL checked);
    void ClearResults();
    // The result root joined with a relative path.
    CString FullPath(const CString& relativePath) const;

    CListCtrl m_lstOriginals;
    // The table's rules over the rows of m_lstOriginals; it owns the lists.
    search::ResultTable m_table {m_lstOriginals};
    CListCtrl m_lstDuplicates;
    CProgressCtrl m_progress;
    std::unique_ptr<CFont> m_pBoldFont;
    BOOL m_bRecurse = TRUE;
    BOOL m_bSearching = FALSE;
    CString m_strDirectory;
    CString m_strResultRoot;
    COleDateTime m_dtStart {0.0};
    COleDateTimeSpan m_spanLeft {0.0};
    COleDateTimeSpan m_spanTotal {0.0};
    int m_nTotalFiles = 0;
    DWORD m_nAvgMs = 0;
    HICON m_hIcon = nullptr;
    // Search runs on the stack (a new run can start inside a stopping one),
    // and a close that waits for them to unwind.
    int m_nActiveRuns = 0;
    BOOL m_bCloseWhenStopped = FALSE;
    // Counts the runs started, so that a walk notices a newer run took over
    // the table while it drained messages.
    int m_nRunsStarted = 0;
    // Whether the last pass ScanFolder ran ended at a stop request.
    BOOL m_bStoppedEarly = FALSE;

private:
    // The dialog as the walk's caller, for one pass.
    class WalkAdapter;
};
