#pragma once
// Windows: a dialog and the controls its template creates. Each object holds
// its own state (text, enabled, visible, font) and tells the view that draws
// it, if any, what changed; without a view (no screen) it works the same.

#include <memory>
#include <vector>

#include "platform/Font.h"
#include "platform/String.h"
#include "platform/Types.h"

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

class CWnd;

namespace platform {

// What a view is told when a control's state changes.
enum class Change : unsigned {
    Text = 1u << 0,
    Enabled = 1u << 1,
    Visible = 1u << 2,
    Font = 1u << 3,
    Value = 1u << 4, // check, selection, position, range, items
    Layout = 1u << 5, // columns, styles
};

// The drawing side of a control (a widget); implemented where a screen is.
class ControlView {
public:
    virtual ~ControlView() = default;
    virtual void Changed(Change what) = 0;
    // The control object this view draws has been replaced by another.
    virtual void Rebind(CWnd& control) = 0;
};

} // namespace platform

class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    int GetDlgCtrlID() const { return m_nID; }
    CWnd* GetParent() const { return m_pParent; }

    void SetWindowText(const char* text);
    void GetWindowText(CString& text) const { text = m_strText; }
    CString GetWindowText() const { return m_strText; }

    // Both return the previous state, as the framework does.
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const { return m_bEnabled; }
    BOOL ShowWindow(int showCommand);
    BOOL IsWindowVisible() const { return m_bVisible; }

    void SetFont(CFont* font, BOOL redraw = TRUE);

    // A window that takes no messages answers 0.
    virtual LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    CFont* GetFont() const { return m_pFont; }

    // Replaces this object's state with another's of the same kind, taking
    // over its place in the dialog and its view; used when a dialog member
    // is bound to a control the template created.
    virtual void TakeOver(CWnd& other);

    // Layer-internal: the template gives the control its identity.
    void InitControl(CWnd* parent, int id, const CString& text, BOOL enabled, BOOL visible);
    void SetView(std::unique_ptr<platform::ControlView> view);
    platform::ControlView* View() const { return m_view.get(); }

protected:
    void Notify(platform::Change what) const;

private:
    CWnd* m_pParent = nullptr;
    int m_nID = 0;
    CString m_strText;
    BOOL m_bEnabled = TRUE;
    BOOL m_bVisible = TRUE;
    CFont* m_pFont = nullptr;
    std::unique_ptr<platform::ControlView> m_view;
};
