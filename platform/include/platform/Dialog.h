#pragma once
// Dialogs built from a template. Create makes the controls and runs
// OnInitDialog without showing anything (what tests use); DoModal also shows
// the dialog and runs until EndDialog.

#include <map>
#include <memory>
#include <vector>

#include "platform/DialogTemplate.h"
#include "platform/Font.h"
#include "platform/Menu.h"
#include "platform/MessageMap.h"
#include "platform/Wnd.h"

using INT_PTR = std::intptr_t;
using HICON = const IconResource*;

class CDialog;

// The program's icon resource with this id, or nullptr.
HICON AfxLoadIcon(UINT id);

class CDataExchange {
public:
    CDataExchange(CDialog* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;
    CDialog* m_pDlgWnd;
};

// Binds a member object to the template's control with this id (once).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Check(CDataExchange* dx, int id, BOOL& value);
void DDX_Text(CDataExchange* dx, int id, CString& value);

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    BOOL Create();
    virtual INT_PTR DoModal();
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* dx);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    CWnd* GetDlgItem(int id) const;
    void SetDlgItemText(int id, const char* text);

    // Runs the handler the message maps bind to the message, or the default
    // handling when none does.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) override;
    virtual const MessageMap* GetMessageMap() const;

    CMenu* GetSystemMenu(BOOL revert);
    void SetIcon(HICON icon, BOOL bigIcon);
    HICON GetIcon(BOOL bigIcon) const { return bigIcon ? m_hBigIcon : m_hSmallIcon; }
    BOOL IsIconic() const { return FALSE; }

    // Default handling, for handlers that pass a message on.
    void OnClose();
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint() {}

    // Layer-internal.
    UINT TemplateId() const { return m_nTemplateId; }
    const DialogTemplate* Template() const { return m_pTemplate; }
    const std::vector<CWnd*>& Controls() const { return m_controls; }
    CFont* DialogFont() { return &m_font; }
    bool HasEnded() const { return m_bEnded; }
    int ModalResult() const { return m_nModalResult; }
    void BindControl(int id, CWnd& member);

private:
    bool Dispatch(const MessageMap* map, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    LRESULT DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam);

    UINT m_nTemplateId;
    const DialogTemplate* m_pTemplate = nullptr;
    std::vector<std::unique_ptr<CWnd>> m_ownedControls;
    std::vector<CWnd*> m_controls; // template order
    std::map<int, CWnd*> m_byId;
    CFont m_font;
    CMenu m_sysMenu;
    HICON m_hBigIcon = nullptr;
    HICON m_hSmallIcon = nullptr;
    bool m_bEnded = false;
    int m_nModalResult = -1;
};
