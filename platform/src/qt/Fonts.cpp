/*
 * Builds a QFont from the layer's font description, leaving Qt's default size or weight where the
 * description gives no positive value.
 */
#include "Fonts.h"

#include <QFontDatabase>

#include <algorithm>

namespace platform::qt {

QFont ToQFont(const LOGFONT& font)
{
    const QString face = QString::fromLatin1(font.lfFaceName);
    QFont result;
    if (!face.isEmpty() && QFontDatabase::hasFamily(face)) {
        result.setFamily(face);
    } else {
        result.setFamily(QStringLiteral("sans-serif"));
        result.setStyleHint(QFont::SansSerif);
    }
    if (font.pointSize > 0)
        result.setPointSize(font.pointSize);
    // Clamped to the 100 to 900 range of the named weights: 950 becomes 900.
    if (font.lfWeight > 0)
        result.setWeight(static_cast<QFont::Weight>(std::clamp<int>(font.lfWeight, 100, 900)));
    return result;
}

QFont ToQFont(const CFont* font)
{
    LOGFONT description;
    // A null font or a failed read falls back to an empty-braced description instead of leaving
    // the caller without a font.
    if (!font || !font->GetLogFont(&description))
        return ToQFont(LOGFONT {});
    return ToQFont(description);
}

} // namespace platform::qt
