/*
 * Measures the dialog font once, on construction, and scales template coordinates by the two base
 * sizes kept from it, rounding to the nearest pixel.
 */
#include "DialogUnits.h"

#include <QFontMetrics>

#include <algorithm>

namespace platform::qt {

DialogUnits::DialogUnits(const QFont& dialogFont)
{
    const QFontMetrics metrics(dialogFont);
    // The average over the alphabet, rounded, as dialog managers measure it.
    const int alphabet
        = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Adding one before halving rounds up: an alphabet 390 wide gives 390 / 26 = 15, then 16 / 2 =
    // 8.
    m_baseWidth = std::max(1, (alphabet / 26 + 1) / 2);
    m_baseHeight = std::max(1, metrics.height());
}

int DialogUnits::X(int units) const
{
    // Adding half the divisor rounds: 5 units at base width 7 give 37 / 4 = 9.
    return (units * m_baseWidth + 2) / 4;
}

int DialogUnits::Y(int units) const
{
    return (units * m_baseHeight + 4) / 8;
}

QRect DialogUnits::ToPixels(int x, int y, int cx, int cy) const
{
    return QRect(X(x), Y(y), X(cx), Y(cy));
}

} // namespace platform::qt
