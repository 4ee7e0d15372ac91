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
#include "search/Walk.h"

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
    // Writes the result table as it stands into a file the user names.
    void OnSaveReport();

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
    // The filter and recursion the result was searched with.
    const search::Filter* m_pResultFilter = nullptr;
    BOOL m_bResultRecurse = TRUE;
    COleDateTime m_dtStart {0.0};
    COleDateTimeSpan m_spanLeft {0.0};
    COleDateTimeSpan m_spanTotal {0.0};
    int m_nTotalFiles = 0;
    DWORD m_nAvgMs = 0;
    HICON m_hIcon = nullptr;
    // What message drains during a search can start or ask for.
    struct RunState {
        // Runs on the stack: a new run can start inside a stopping one.
        int active = 0;
        // Counts the runs started, so that a walk notices a newer run took
        // over the table while it drained messages.
        int started = 0;
        // A close asked for while runs were active, done once they unwind.
        bool closeWhenStopped = false;
    };
    RunState m_runs;
    // What the last pass ScanFolder ran returned, and whether a stop ended it.
    search::PassResult m_lastPass;

private:
    // The dialog as the walk's caller, for one pass.
    class WalkAdapter;
};
