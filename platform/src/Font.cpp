/*
 * Stores a font description; creating again fails until DeleteObject clears the flag, and
 * GetLogFont returns 0 while no font exists.
 */
#include "platform/Font.h"

BOOL CFont::CreateFontIndirect(const LOGFONT* font)
{
    if (!font || m_bCreated)
        return FALSE;
    m_logFont = *font;
    m_bCreated = true;
    return TRUE;
}

int CFont::GetLogFont(LOGFONT* font) const
{
    if (!font || !m_bCreated)
        return 0;
    *font = m_logFont;
    return static_cast<int>(sizeof(LOGFONT));
}

BOOL CFont::DeleteObject()
{
    const bool was = m_bCreated;
    m_bCreated = false;
    return was ? TRUE : FALSE;
}
