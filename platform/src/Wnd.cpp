/*
 * Holds the state shared by controls, with or without a view. The setters store the new value
 * first and then notify, so a view reading back sees it. The control owns its view.
 */
#include "platform/Wnd.h"

CWnd::~CWnd() = default;

void CWnd::InitControl(CWnd* parent, int id, const CString& text, BOOL enabled, BOOL visible)
{
    m_pParent = parent;
    m_nID = id;
    m_strText = text;
    m_bEnabled = enabled;
    m_bVisible = visible;
}

void CWnd::SetView(std::unique_ptr<platform::ControlView> view)
{
    m_view = std::move(view);
}

void CWnd::Notify(platform::Change what) const
{
    if (m_view)
        m_view->Changed(what);
}

void CWnd::SetWindowText(const char* text)
{
    m_strText = text;
    Notify(platform::Change::Text);
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    const BOOL wasDisabled = !m_bEnabled;
    m_bEnabled = enable ? TRUE : FALSE;
    Notify(platform::Change::Enabled);
    // TRUE if the window was disabled before, not whether the call succeeded.
    return wasDisabled;
}

BOOL CWnd::ShowWindow(int showCommand)
{
    const BOOL wasVisible = m_bVisible;
    m_bVisible = showCommand != SW_HIDE;
    Notify(platform::Change::Visible);
    return wasVisible;
}

void CWnd::SetFont(CFont* font, BOOL /*redraw*/)
{
    m_pFont = font;
    Notify(platform::Change::Font);
}

void CWnd::TakeOver(CWnd& other)
{
    m_pParent = other.m_pParent;
    m_nID = other.m_nID;
    m_strText = std::move(other.m_strText);
    m_bEnabled = other.m_bEnabled;
    m_bVisible = other.m_bVisible;
    m_pFont = other.m_pFont;
    m_view = std::move(other.m_view);
    // The view still refers to other until rebound; by now the shared fields have been taken over.
    if (m_view)
        m_view->Rebind(*this);
}

// Base answer for messages that no derived class handles.
LRESULT CWnd::SendMessage(UINT, WPARAM, LPARAM)
{
    return 0;
}
