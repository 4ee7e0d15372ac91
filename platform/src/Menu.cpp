#include "platform/Menu.h"

BOOL CMenu::AppendMenu(UINT flags, UINT id, const char* text)
{
    m_items.push_back({flags, flags & MF_SEPARATOR ? 0 : id, text ? CString(text) : CString()});
    return TRUE;
}

UINT CMenu::GetMenuItemID(int position) const
{
    if (position < 0 || position >= GetMenuItemCount())
        return static_cast<UINT>(-1);
    return m_items[static_cast<size_t>(position)].id;
}
