/*
 * Builds a dialog from its resource template, exchanges values between controls and variables, and
 * routes messages to handlers. DoModal calls Create, which makes the controls, attaches their
 * views and runs OnInitDialog, and then hands over to the screen side until EndDialog. SendMessage
 * searches the message maps first and falls back to DefaultHandling. Controls start as generic
 * objects owned by the dialog; DDX_Control can replace one with a variable of the caller's, so
 * code should look controls up by id and not hold on to earlier pointers.
 */
#include "platform/Dialog.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "DialogHost.h"
#include "platform/Controls.h"
#include "platform/Exceptions.h"
#include "platform/ListCtrl.h"

namespace {

std::unique_ptr<CWnd> MakeControl(const ControlTemplate& control)
{
    switch (control.kind) {
    case ControlKind::Edit:
        return std::make_unique<CEdit>();
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton:
    case ControlKind::CheckBox:
        return std::make_unique<CButton>();
    case ControlKind::DropDownList: {
        auto combo = std::make_unique<CComboBox>();
        // Set before the items go in, because AddString reads the flag to choose each position.
        combo->SetSorted(control.style & CBS_SORT);
        for (const char* item : control.items)
            combo->AddString(item);
        return combo;
    }
    case ControlKind::ListView: {
        auto list = std::make_unique<CListCtrl>();
        list->SetSingleSelection(control.style & LVS_SINGLESEL);
        return list;
    }
    case ControlKind::ProgressBar:
        return std::make_unique<CProgressCtrl>();
    case ControlKind::TextLeft:
    case ControlKind::TextRight:
    case ControlKind::EtchedLine:
    case ControlKind::Icon:
        break;
    }
    // Texts, lines and icons leave the switch and share this class.
    return std::make_unique<CStatic>();
}

} // namespace

CDialog::CDialog(UINT templateId, CWnd* /*parent*/) : m_nTemplateId(templateId)
{
}

CDialog::~CDialog() = default;

BOOL CDialog::Create()
{
    // The finder itself may be unset; that and an unknown template id both make Create return
    // FALSE, which DoModal turns into -1.
    m_pTemplate = platform::Resources().findDialog ? platform::Resources().findDialog(m_nTemplateId) : nullptr;
    if (!m_pTemplate)
        return FALSE;
    // The dialog is initialised enabled but not visible, while each control below takes both
    // states from its style bits.
    InitControl(nullptr, static_cast<int>(m_nTemplateId), m_pTemplate->caption, TRUE, FALSE);
    LOGFONT font;
    font.pointSize = m_pTemplate->fontPointSize;
    font.lfWeight = m_pTemplate->fontWeight;
    std::strncpy(font.lfFaceName, m_pTemplate->fontFace, LF_FACESIZE - 1);
    m_font.CreateFontIndirect(&font);
    SetFont(&m_font, FALSE);
    m_sysMenu.AppendMenu(MF_STRING, SC_MOVE, "&Move");
    m_sysMenu.AppendMenu(MF_SEPARATOR);
    m_sysMenu.AppendMenu(MF_STRING, SC_CLOSE, "&Close\tAlt+F4");

    for (const ControlTemplate& control : m_pTemplate->controls) {
        auto object = MakeControl(control);
        object->InitControl(this, control.id, control.text ? control.text : "", !(control.style & WS_DISABLED),
            (control.style & WS_VISIBLE) != 0);
        object->SetFont(&m_font, FALSE);
        // m_controls keeps the template's order and owns nothing; m_ownedControls holds the
        // ownership, so the raw pointers must be taken before the move below.
        m_controls.push_back(object.get());
        // An id of -1 marks a control nobody looks up. When an id occurs twice, try_emplace keeps
        // the first control.
        if (control.id != -1)
            m_byId.try_emplace(control.id, object.get());
        m_ownedControls.push_back(std::move(object));
    }
    // Views need the finished controls, and OnInitDialog comes last so that its lookups by id
    // succeed.
    platform::AttachViews(*this);
    OnInitDialog();
    return TRUE;
}

INT_PTR CDialog::DoModal()
{
    if (!Create())
        return -1;
    // OnInitDialog may already have called EndDialog; the stored result is then returned without
    // running the dialog.
    return m_bEnded ? m_nModalResult : platform::RunModal(*this);
}

void CDialog::EndDialog(int result)
{
    // Result and flag are stored before the modal run is told to end, so they are in place when it
    // finishes.
    m_nModalResult = result;
    m_bEnded = true;
    platform::EndModal(*this);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*)
{
}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    // One DoDataExchange serves both directions: the flag is TRUE to read controls into variables
    // and FALSE to fill the controls.
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

CWnd* CDialog::GetDlgItem(int id) const
{
    const auto found = m_byId.find(id);
    return found == m_byId.end() ? nullptr : found->second;
}

void CDialog::SetDlgItemText(int id, const char* text)
{
    if (CWnd* control = GetDlgItem(id))
        control->SetWindowText(text);
}

// Puts the caller's control in place of the generic one with the same id, keeping its state, its
// place in the order and its lookup entry. The dialog does not own the member, which must stay
// alive as long as the dialog uses it.
void CDialog::BindControl(int id, CWnd& member)
{
    const auto found = m_byId.find(id);
    if (found == m_byId.end())
        AfxThrowInvalidArgException();
    // The exchange runs on each UpdateData, so a member bound earlier arrives here again and needs
    // no work.
    if (found->second == &member)
        return;
    CWnd* generic = found->second;
    // The classes must match exactly, not merely derive from one another, since TakeOver casts its
    // argument to the member's own class.
    if (typeid(*generic) != typeid(member))
        AfxThrowInvalidArgException();
    member.TakeOver(*generic);
    // Both pointers to the generic control are redirected before the erase destroys it; the state
    // was taken over above for the same reason.
    std::replace(m_controls.begin(), m_controls.end(), generic, &member);
    found->second = &member;
    std::erase_if(m_ownedControls, [generic](const auto& owned) { return owned.get() == generic; });
}

CMenu* CDialog::GetSystemMenu(BOOL /*revert*/)
{
    return &m_sysMenu;
}

void CDialog::SetIcon(HICON icon, BOOL bigIcon)
{
    (bigIcon ? m_hBigIcon : m_hSmallIcon) = icon;
    Notify(platform::Change::Value);
}

const MessageMap* CDialog::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        msg::Command<&CDialog::OnOK>(IDOK),
        msg::Command<&CDialog::OnCancel>(IDCANCEL),
    };
    // The null base ends the chain here; Dispatch starts at the map GetMessageMap returns and
    // follows the base links.
    static const MessageMap map {nullptr, entries};
    return &map;
}

bool CDialog::Dispatch(const MessageMap* map, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // Messages other than commands and notifications keep id and code at 0, so their map entries
    // must hold 0 in both to match.
    UINT id = 0;
    UINT code = 0;
    if (message == WM_COMMAND) {
        id = LOWORD(wParam);
        code = HIWORD(wParam);
    } else if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        id = header->idFrom;
        code = header->code;
    }
    // The first match wins, so an entry in a derived class's map hides one for the same message in
    // its base.
    for (; map; map = map->base)
        for (const MessageMapEntry& entry : map->entries)
            if (entry.message == message && entry.code == code && entry.id == id) {
                result = entry.call(*this, wParam, lParam);
                return true;
            }
    return false;
}

LRESULT CDialog::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (Dispatch(GetMessageMap(), message, wParam, lParam, result))
        return result;
    return DefaultHandling(message, wParam, lParam);
}

LRESULT CDialog::DefaultHandling(UINT message, WPARAM wParam, LPARAM /*lParam*/)
{
    switch (message) {
    case WM_CLOSE: // a dialog turns its close command into Cancel
        // Sent as a command and not called directly, so a derived dialog's own Cancel entry in the
        // map is honoured.
        return SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    case WM_SYSCOMMAND:
        // The low four bits of a system command are reserved for the system and must be masked
        // off: 0xF063 & 0xFFF0 is 0xF060, SC_CLOSE.
        if ((wParam & 0xFFF0) == SC_CLOSE)
            return SendMessage(WM_CLOSE);
        if ((wParam & 0xFFF0) == SC_MOVE)
            platform::StartMove(*this);
        return 0;
    default:
        return 0;
    }
}

void CDialog::OnClose()
{
    // Goes straight to the default: SendMessage would find a map entry for OnClose again and
    // recurse without end.
    DefaultHandling(WM_CLOSE, 0, 0);
}

void CDialog::OnSysCommand(UINT id, LPARAM lParam)
{
    DefaultHandling(WM_SYSCOMMAND, id, lParam);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    dx->m_pDlgWnd->BindControl(id, control);
}

void DDX_Check(CDataExchange* dx, int id, BOOL& value)
{
    auto* button = dynamic_cast<CButton*>(dx->m_pDlgWnd->GetDlgItem(id));
    // The cast gives null both for a missing id and for a control that is no button.
    if (!button)
        AfxThrowInvalidArgException();
    // Only BST_CHECKED reads as TRUE; any other check state becomes FALSE.
    if (dx->m_bSaveAndValidate)
        value = button->GetCheck() == BST_CHECKED ? TRUE : FALSE;
    else
        button->SetCheck(value ? BST_CHECKED : BST_UNCHECKED);
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    CWnd* control = dx->m_pDlgWnd->GetDlgItem(id);
    if (!control)
        AfxThrowInvalidArgException();
    if (dx->m_bSaveAndValidate)
        control->GetWindowText(value);
    else
        control->SetWindowText(value);
}
