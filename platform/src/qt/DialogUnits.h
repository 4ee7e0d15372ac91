#pragma once
// Dialog units to pixels: a horizontal unit is a quarter of the dialog
// font's average character width, a vertical one an eighth of its height,
// so a layout keeps its proportions at any font size and screen scale.

#include <QFont>
#include <QRect>

namespace platform::qt {

class DialogUnits {
public:
    explicit DialogUnits(const QFont& dialogFont);

    int X(int units) const;
    int Y(int units) const;
    QRect ToPixels(int x, int y, int cx, int cy) const;

    int BaseWidth() const { return m_baseWidth; }
    int BaseHeight() const { return m_baseHeight; }

private:
    int m_baseWidth;
    int m_baseHeight;
};

} // namespace platform::qt
