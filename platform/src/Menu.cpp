/*
 * Keeps a menu as a list of items, storing id 0 for separators.
 */
#include "platform/Menu.h"

BOOL CMenu::AppendMenu(UINT flags, UINT id, const char* text)
{
    m_items.push_back({flags, flags & MF_SEPARATOR ? 0 : id, text ? CString(text) : CString()});
    return TRUE;
}

BOOL CMenu::CreatePopupMenu()
{
    m_items.clear();
    return TRUE;
}
