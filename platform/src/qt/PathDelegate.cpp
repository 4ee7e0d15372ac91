#include "PathDelegate.h"

#include <QApplication>
#include <QStyle>

namespace platform::qt {

QString ElidePath(const QString& path, const QFontMetrics& metrics, int room)
{
    if (metrics.horizontalAdvance(path) <= room)
        return path;
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString name = path.mid(slash + 1);
    const QString tail = path.mid(slash); // the name with the separator before it
    const int nameRoom = room - metrics.horizontalAdvance(tail);
    if (slash < 0 || nameRoom < metrics.horizontalAdvance(QStringLiteral("\u2026")))
        return metrics.elidedText(name, Qt::ElideMiddle, room);
    return metrics.elidedText(path.left(slash), Qt::ElideMiddle, nameRoom) + tail;
}

QString PathDelegate::DrawnText(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem drawn = option;
    initStyleOption(&drawn, index);
    return drawn.text;
}

void PathDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() != 0 || option->rect.width() <= 0)
        return;
    const QStyle* style = option->widget ? option->widget->style() : QApplication::style();
    // The style draws the text inside these margins of its rectangle.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option->widget) + 1;
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, option, option->widget);
    option->text = ElidePath(option->text, option->fontMetrics, text.width() - 2 * margin);
}

} // namespace platform::qt
