#pragma once
// Draws a list's path column: a path too long for its cell gives up the
// middle of its folders first, so the file name stays in sight.

#include <QStyledItemDelegate>

namespace platform::qt {

class PathDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The text drawn for the cell in this option's rectangle.
    QString DrawnText(const QStyleOptionViewItem& option, const QModelIndex& index) const;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// The path as it fits in room pixels: whole; or with "…" for the middle of
// its folders, the file name whole; or "…/" and the name with "…" for its
// middle; at the narrowest, "…" and the name's end. Whatever is left out
// shows as "…".
QString ElidePath(const QString& path, const QFontMetrics& metrics, int room);

} // namespace platform::qt
