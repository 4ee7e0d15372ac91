// The main dialog's construction, data exchange, initialisation and close.
#include "ui/DupSearchDlg.h"

#include "signature/SignatureLibrary.h"

CDupSearchDlg::CDupSearchDlg(CWnd* parent) : CDialog(IDD, parent), m_hIcon(AfxLoadIcon(IDR_MAINICON))
{
}

CDupSearchDlg::~CDupSearchDlg() = default;

const MessageMap* CDupSearchDlg::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        msg::SysCommand<&CDupSearchDlg::OnSysCommand>(),
        msg::Paint<&CDupSearchDlg::OnPaint>(),
        msg::QueryDragIcon<&CDupSearchDlg::OnQueryDragIcon>(),
        msg::Close<&CDupSearchDlg::OnClose>(),
        msg::Command<&CDupSearchDlg::OnBrowse>(IDC_BROWSE),
        msg::Command<&CDupSearchDlg::OnStartSearch>(IDC_START),
        msg::Notify<&CDupSearchDlg::OnOriginalsItemChanged>(LVN_ITEMCHANGED, IDC_ORIGINALS),
        msg::Notify<&CDupSearchDlg::OnGetInfoTip>(LVN_GETINFOTIPA, IDC_ORIGINALS),
        msg::Notify<&CDupSearchDlg::OnGetInfoTip>(LVN_GETINFOTIPA, IDC_DUPLICATES),
        msg::Notify<&CDupSearchDlg::OnRowDoubleClick>(NM_DBLCLK, IDC_ORIGINALS),
        msg::Notify<&CDupSearchDlg::OnRowDoubleClick>(NM_DBLCLK, IDC_DUPLICATES),
        msg::Notify<&CDupSearchDlg::OnRowRightClick>(NM_RCLICK, IDC_ORIGINALS),
        msg::Notify<&CDupSearchDlg::OnRowRightClick>(NM_RCLICK, IDC_DUPLICATES),
        msg::Command<&CDupSearchDlg::OnClear>(IDC_CLEAR),
        msg::Command<&CDupSearchDlg::OnSelectAll>(IDC_SELECT_ALL),
        msg::Command<&CDupSearchDlg::OnDeselectAll>(IDC_DESELECT_ALL),
        msg::Command<&CDupSearchDlg::OnInvertSelection>(IDC_INVERT),
        msg::Command<&CDupSearchDlg::OnDeleteDuplicates>(IDC_DELETE),
        msg::Command<&CDupSearchDlg::OnAssumeOriginal>(IDC_ASSUME_ORIGINAL),
    };
    // Chained to CDialog's map, which covers messages without an entry here. It is static because
    // callers receive its address and use it after this call returns.
    static const MessageMap map {CDialog::GetMessageMap(), entries};
    return &map;
}

void CDupSearchDlg::DoDataExchange(CDataExchange* dx)
{
    // OnStartSearch runs this exchange with UpdateData(TRUE) to bring the folder and the recurse
    // box into their members. Until then those members may lag behind what the controls show.
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_ORIGINALS, m_lstOriginals);
    DDX_Control(dx, IDC_DUPLICATES, m_lstDuplicates);
    DDX_Control(dx, IDC_PROGRESS, m_progress);
    DDX_Check(dx, IDC_RECURSE, m_bRecurse);
    DDX_Text(dx, IDC_DIRECTORY, m_strDirectory);
}

BOOL CDupSearchDlg::OnInitDialog()
{
    // Comes first because the code below uses the list members, which DoDataExchange binds to
    // their controls.
    CDialog::OnInitDialog();

    if (CMenu* sysMenu = GetSystemMenu(FALSE)) {
        CString saveText;
        saveText.LoadString(IDS_SAVE_REPORT);
        CString aboutText;
        aboutText.LoadString(IDS_ABOUT);
        // A text that fails to load stays empty and its item is left out. With both empty the
        // separator goes too, so the menu does not end in a bare line.
        if (!saveText.IsEmpty() || !aboutText.IsEmpty())
            sysMenu->AppendMenu(MF_SEPARATOR);
        if (!saveText.IsEmpty())
            sysMenu->AppendMenu(MF_STRING, IDM_SAVE_REPORT, saveText);
        if (!aboutText.IsEmpty())
            sysMenu->AppendMenu(MF_STRING, IDM_ABOUT, aboutText);
    }
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    // Starts on the first filter row, because SelectedFilter answers nullptr while the box has no
    // selection.
    static_cast<CComboBox*>(GetDlgItem(IDC_FILTER))->SetCurSel(0);

    LOGFONT logFont;
    // The bold font is the dialog's own font with only the weight changed, so face and size match.
    // If the font cannot be read or created, m_pBoldFont stays null and the labels keep their
    // normal look.
    if (CFont* dialogFont = GetFont(); dialogFont && dialogFont->GetLogFont(&logFont)) {
        logFont.lfWeight = FW_BOLD;
        auto boldFont = std::make_unique<CFont>();
        if (boldFont->CreateFontIndirect(&logFont))
            m_pBoldFont = std::move(boldFont);
    }
    if (m_pBoldFont)
        for (int id : {IDC_LBL_SETTINGS, IDC_LBL_ORIGINALS, IDC_LBL_DUPLICATES, IDC_LBL_PROGRESS, IDC_TOTAL_TIME,
                 IDC_TIME_LEFT, IDC_FILES_PROCESSED, IDC_DUPLICATES_FOUND})
            GetDlgItem(id)->SetFont(m_pBoldFont.get(), TRUE);

    // The outcome is not checked here: OnStartSearch looks up the entry points and tells the user
    // why no search can start. ReleaseAndClose is the counterpart.
    signature::Load();

    // The check boxes mark the groups OnDeleteDuplicates works on, so only this list has them.
    m_lstOriginals.SetExtendedStyle(
        m_lstOriginals.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES);
    m_table.AddColumns();

    m_lstDuplicates.SetExtendedStyle(m_lstDuplicates.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // This column's text is data as well as display: ListedPath and OnGetInfoTip read it back as
    // the relative path, so it must not be shortened or decorated.
    m_lstDuplicates.InsertColumn(kDuplicatePathColumn, "Relative path", LVCFMT_LEFT, 500);
    m_lstDuplicates.InsertColumn(kDuplicateSizeColumn, search::kSizeHeading, LVCFMT_RIGHT, search::kSizeWidth);

    return TRUE;
}

void CDupSearchDlg::OnClose()
{
    // A close during a search stops it; the clean-up waits until the walk,
    // which may still call into the library, has unwound.
    if (m_runs.active > 0) {
        m_bSearching = FALSE;
        // Clearing m_bSearching makes the walk's StopRequest end the pass, and this flag makes
        // OnStartSearch close the dialog once the last run unwinds. With two nested runs, active
        // falls from 2 to 1 without closing, then to 0, which closes.
        m_runs.closeWhenStopped = true;
        return;
    }
    ReleaseAndClose();
}

// Must run with no search active: either OnClose finds none, or the outermost OnStartSearch calls
// it as its last step.
void CDupSearchDlg::ReleaseAndClose()
{
    signature::Release();
    ClearResults();
    if (m_pBoldFont) {
        // No control may keep pointing at the font once it is gone.
        for (CWnd* control : Controls())
            if (control->GetFont() == m_pBoldFont.get())
                control->SetFont(GetFont(), FALSE);
        m_pBoldFont->DeleteObject();
        m_pBoldFont.reset();
    }
    // Calls the base handler directly, since this class's OnClose would lead back here.
    CDialog::OnClose();
}
