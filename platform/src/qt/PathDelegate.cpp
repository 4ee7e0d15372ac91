#include "PathDelegate.h"

#include <algorithm>

#include <QApplication>
#include <QStyle>

namespace platform::qt {

namespace {

const QString kEllipsis = QStringLiteral("\u2026");

// The name with its middle left out, as long as that keeps enough of its end
// to tell the file by (the extension and a few characters before it);
// otherwise only its end, after "…".
QString ElideName(const QString& name, const QFontMetrics& metrics, int room, bool endOnly)
{
    constexpr qsizetype kEndKept = 8;
    if (!endOnly) {
        const QString middle = metrics.elidedText(name, Qt::ElideMiddle, room);
        if (middle.endsWith(name.right(std::min(kEndKept, name.size()))))
            return middle;
    }
    const QString end = metrics.elidedText(name, Qt::ElideLeft, room);
    return end.isEmpty() ? kEllipsis : end;
}

} // namespace

QString ElidePath(const QString& path, const QFontMetrics& metrics, int room)
{
    if (metrics.horizontalAdvance(path) <= room)
        return path;
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString name = path.mid(slash + 1);
    if (slash < 0)
        return ElideName(name, metrics, room, false);
    // The folders give up their middle first, down to "…" alone.
    const QString tail = path.mid(slash); // the name with the separator before it
    const int folderRoom = room - metrics.horizontalAdvance(tail);
    if (folderRoom >= metrics.horizontalAdvance(kEllipsis)) {
        const QString folders = metrics.elidedText(path.left(slash), Qt::ElideMiddle, folderRoom);
        return (folders.isEmpty() ? kEllipsis : folders) + tail;
    }
    // Then the name its middle, behind "…/" for the folders that are gone;
    // at the narrowest, one "…" stands for all that is left out before the
    // name's end.
    const QString gone = kEllipsis + u'/';
    const QString shortName = ElideName(name, metrics, room - metrics.horizontalAdvance(gone), false);
    if (shortName.startsWith(kEllipsis))
        return ElideName(name, metrics, room, true);
    return gone + shortName;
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
    // The list draws its focus frame around the whole row itself.
    option->state &= ~QStyle::State_HasFocus;
    if (index.column() != 0 || option->rect.width() <= 0)
        return;
    const QStyle* style = option->widget ? option->widget->style() : QApplication::style();
    // The style draws the text inside these margins of its rectangle.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option->widget) + 1;
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, option, option->widget);
    option->text = ElidePath(option->text, option->fontMetrics, text.width() - 2 * margin);
}

} // namespace platform::qt
