#pragma once
// The main dialog: the search settings, the result table kept in the
// originals list, and the commands that act on it. Its methods live with the
// behaviour they implement: the table, the walk and the search run in
// search/, the window and the result commands in ui/.

#include "platform/Controls.h"
#include "platform/DateTime.h"
#include "platform/Dialog.h"
#include "platform/ListCtrl.h"
#include "platform/StringArray.h"
#include "res/Resource.h"

class CDupSearchDlg : public CDialog {
public:
    explicit CDupSearchDlg(CWnd* parent = nullptr);
    ~CDupSearchDlg() override;

    static constexpr UINT IDD = IDD_MAIN;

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

    // Result table: rows of m_lstOriginals, each row's duplicate list in its
    // item data.
    int FindRowBySignature(const char* signature) const;
    int AddOriginalRow(const CString& relativePath, const char* signature);
    int AddFailureRow(const CString& relativePath);
    void AddDuplicate(int row, const CString& relativePath);
    void SwapOriginal(int row, int entry);
    void FillDuplicatesView(const CStringArray* duplicates);
    CStringArray* DuplicatesOf(int row) const;
    BOOL GetRowCheck(int row) const;
    void SetRowCheck(int row, BOOL checked);
    // How many files the duplicate lists hold.
    int DuplicateCount() const;
    // Writes the size of the row's list into its count column.
    void UpdateDuplicatesCount(int row);
    // Frees every row's duplicate list; the rows stay, without a list.
    void DeleteDuplicateLists();
    void ClearResults();
    // The result root joined with a relative path.
    CString FullPath(const CString& relativePath) const;

    CListCtrl m_lstOriginals;
    CListCtrl m_lstDuplicates;
    CProgressCtrl m_progress;
    CFont* m_pBoldFont = nullptr;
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
    // Set when the walk stops before its last entry.
    BOOL m_bStoppedEarly = FALSE;
};
