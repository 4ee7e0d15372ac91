#pragma once
// A font described by its logical attributes; the view turns it into a real one.

#include "platform/Types.h"

inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
inline constexpr int LF_FACESIZE = 32;

struct LOGFONT {
    LONG lfWeight = FW_NORMAL;
    char lfFaceName[LF_FACESIZE] = {};
    int pointSize = 8; // the size the face was asked for
};

class CFont {
public:
    BOOL CreateFontIndirect(const LOGFONT* font);
    int GetLogFont(LOGFONT* font) const;
    BOOL DeleteObject();

private:
    LOGFONT m_logFont {};
    bool m_bCreated = false;
};
