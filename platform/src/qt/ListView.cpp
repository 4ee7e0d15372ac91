// A list view in report mode over a list control's rows: columns, check
// boxes, grid lines, full-row and single or multiple selection. The view
// decides nothing of its own: every click and key becomes a change of the
// control's selection, focus, mark and checks, which tells the dialog, and
// the view then shows what the control holds.
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTableView>

#include "ControlWidget.h"
#include "Deliver.h"
#include "ListModel.h"
#include "PathDelegate.h"
#include "Views.h"

namespace platform::qt {
namespace {

// The state image: 1 an empty box, 2 a checked one.
constexpr UINT kUnchecked = 1;
constexpr UINT kChecked = 2;

class ListView final : public ControlWidget<QTableView, ListControlView> {
public:
    ListView(CListCtrl& list, bool showSelectionAlways, QWidget* parent)
        : ControlWidget(list, parent), m_model(list), m_showSelectionAlways(showSelectionAlways)
    {
        setModel(&m_model);
        ShowSelection(false);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setWordWrap(false);
        setItemDelegate(&m_paths);
        setTextElideMode(Qt::ElideMiddle);
        setCornerButtonEnabled(false);
        setTabKeyNavigation(false);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        verticalHeader()->hide();
        // Rows of one height let a long list scroll without measuring rows.
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        horizontalHeader()->setHighlightSections(false);
        horizontalHeader()->setSectionsMovable(false);
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ListView::PushSelection);
        connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &ListView::PushFocus);
        // The focus frame spans the row, wider than the cells Qt repaints.
        connect(selectionModel(), &QItemSelectionModel::currentChanged, viewport(), qOverload<>(&QWidget::update));
        // A column the user widens or narrows gives or takes the path's width.
        connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
            if (column != 0)
                FillPathColumn();
        });
    }

    void RowsInserted(int first, int count) override
    {
        const Quiet quiet(m_syncing);
        m_model.RowsInserted(first, count);
    }

    void RowsRemoved(int first, int count) override
    {
        const Quiet quiet(m_syncing);
        m_model.RowsRemoved(first, count);
    }

    void RowChanged(int item) override
    {
        m_model.RowChanged(item);
        ShowRowState(item);
    }

    void Rebind(CWnd& control) override
    {
        m_model.Rebind(static_cast<CListCtrl&>(control));
        ControlWidget::Rebind(control);
    }

protected:
    void ShowLayout() override
    {
        const CListCtrl& list = m_model.List();
        {
            const Quiet quiet(m_syncing);
            m_model.Reset();
        }
        setSelectionMode(list.IsSingleSelection() ? SingleSelection : ExtendedSelection);
        setShowGrid((list.GetExtendedStyle() & LVS_EX_GRIDLINES) != 0);
        verticalHeader()->setMinimumSectionSize(1);
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
        ShowColumnWidths();
        for (int item = 0; item < list.GetItemCount(); ++item)
            ShowRowState(item);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QTableView::resizeEvent(event);
        FillPathColumn();
    }

    // The viewport also changes width when a scroll bar comes or goes.
    bool viewportEvent(QEvent* event) override
    {
        const bool handled = QTableView::viewportEvent(event);
        if (event->type() == QEvent::Resize)
            FillPathColumn();
        return handled;
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        m_pressedCheckBox = -1;
        if (event->button() != Qt::LeftButton)
            return;
        const QPoint at = event->position().toPoint();
        const QModelIndex index = indexAt(at);
        if (!index.isValid())
            return;
        // The check box toggles when the button comes up over it, and moves
        // nothing else.
        if (OnCheckBox(index, at)) {
            m_pressedCheckBox = index.row();
            return;
        }
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        if (!Single() && (modifiers & Qt::ShiftModifier))
            ExtendTo(index.row());
        else if (!Single() && (modifiers & Qt::ControlModifier))
            ToggleSelection(index.row());
        else
            MoveTo(index.row());
    }

    // The second press of a double click is one more press; on a row, away
    // from its check box, the parent then hears of the double click.
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        mousePressEvent(event);
        const QModelIndex index = indexAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && index.isValid() && m_pressedCheckBox < 0)
            Guarded([&] { List().UserActivated(NM_DBLCLK, index.row(), index.column()); });
    }

    // A right click on a row goes to the parent, and moves nothing.
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        const QModelIndex index = indexAt(event->pos());
        if (event->reason() != QContextMenuEvent::Mouse || !index.isValid()) {
            event->ignore();
            return;
        }
        event->accept();
        Guarded([&] { List().UserActivated(NM_RCLICK, index.row(), index.column()); });
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        event->accept();
        const int pressed = std::exchange(m_pressedCheckBox, -1);
        if (event->button() != Qt::LeftButton || pressed < 0)
            return;
        const QPoint at = event->position().toPoint();
        if (const QModelIndex index = indexAt(at); index.isValid() && index.row() == pressed && OnCheckBox(index, at))
            ToggleCheck(pressed);
    }

    // No selection by dragging: a row is picked by its click alone.
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() == Qt::NoButton)
            QTableView::mouseMoveEvent(event);
        else
            event->accept();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        if (modifiers & Qt::AltModifier) {
            QTableView::keyPressEvent(event);
            return;
        }
        const int focused = FocusedRow();
        const int last = m_model.rowCount() - 1;
        int target = 0;
        switch (event->key()) {
        case Qt::Key_Up:
            target = focused < 0 ? 0 : focused - 1;
            break;
        case Qt::Key_Down:
            target = focused < 0 ? 0 : focused + 1;
            break;
        case Qt::Key_PageUp:
            target = focused < 0 ? 0 : focused - PageRows();
            break;
        case Qt::Key_PageDown:
            target = focused < 0 ? 0 : focused + PageRows();
            break;
        case Qt::Key_Home:
            target = 0;
            break;
        case Qt::Key_End:
            target = last;
            break;
        case Qt::Key_Space:
            event->accept();
            if (focused >= 0)
                PressSpace(focused, modifiers);
            return;
        case Qt::Key_Left:
        case Qt::Key_Right:
            event->accept();
            horizontalScrollBar()->triggerAction(event->key() == Qt::Key_Left ? QAbstractSlider::SliderSingleStepSub
                                                                              : QAbstractSlider::SliderSingleStepAdd);
            return;
        default:
            // Selecting everything at once is no command of these lists.
            if (event->matches(QKeySequence::SelectAll))
                event->accept();
            else
                QTableView::keyPressEvent(event);
            return;
        }
        event->accept();
        if (last < 0)
            return;
        target = std::clamp(target, 0, last);
        if (!Single() && (modifiers & Qt::ShiftModifier))
            ExtendTo(target);
        else
            MoveTo(target);
    }

    // The focus arriving by Tab or a click picks no row: the first key or
    // click does.
    void focusInEvent(QFocusEvent* event) override
    {
        ShowSelection(true);
        QAbstractScrollArea::focusInEvent(event);
        viewport()->update();
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        ShowSelection(false);
        QTableView::focusOutEvent(event);
        viewport()->update();
    }

    // While the list has the keyboard focus, a dotted frame marks the
    // focused row across all its columns, selected or not; before any row
    // has the focus, it runs round the whole list.
    void paintEvent(QPaintEvent* event) override
    {
        QTableView::paintEvent(event);
        if (!hasFocus())
            return;
        const int row = currentIndex().row();
        const bool onRow = row >= 0 && row < m_model.rowCount();
        const QRect frame
            = (onRow ? QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)) : viewport()->rect())
                  .adjusted(0, 0, -1, -1);
        if (!frame.intersects(event->rect()))
            return;
        QPainter painter(viewport());
        const bool selected = onRow && selectionModel()->isSelected(currentIndex());
        painter.setPen(QPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text), 1, Qt::DotLine));
        painter.drawRect(frame);
    }

private:
    // Marks the view's own bookkeeping, which the control already knows of.
    struct Quiet {
        explicit Quiet(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
        ~Quiet() { m_flag = m_was; }
        bool& m_flag;
        bool m_was;
    };

    CListCtrl& List() const { return m_model.List(); }

    // The columns' own widths; the first, the path, starts at its own too,
    // then takes the width the others leave.
    void ShowColumnWidths()
    {
        const CListCtrl& list = List();
        for (int column = 0; column < list.GetColumnCount(); ++column)
            if (const int width = list.GetColumn(column).width; width >= 0)
                horizontalHeader()->resizeSection(column, width);
        FillPathColumn();
    }

    // The path column fills the view beside the others, at every size, but
    // never narrower than a file name's end needs: below that the list
    // scrolls sideways.
    void FillPathColumn()
    {
        QHeaderView& header = *horizontalHeader();
        if (header.count() == 0)
            return;
        int others = 0;
        for (int column = 1; column < header.count(); ++column)
            others += header.sectionSize(column);
        // Before the list is first shown its viewport is not laid out yet.
        const int room = isVisible() ? viewport()->width() : contentsRect().width();
        const int narrowest
            = std::min(std::max(0, List().GetColumn(0).width), kPathColumnChars * fontMetrics().averageCharWidth());
        const int width = std::max(narrowest, room - others);
        if (header.sectionSize(0) != width)
            header.resizeSection(0, width);
    }
    // The characters the path column keeps room for at the least.
    static constexpr int kPathColumnChars = 16;
    bool Single() const { return List().IsSingleSelection(); }
    bool HasCheckBoxes() const { return (List().GetExtendedStyle() & LVS_EX_CHECKBOXES) != 0; }

    int FocusedRow() const { return List().GetNextItem(-1, LVNI_FOCUSED); }

    // Rows that fit in the view at once, the step of Page Up and Page Down.
    int PageRows() const
    {
        return std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()));
    }

    bool OnCheckBox(const QModelIndex& index, const QPoint& at) const
    {
        if (index.column() != 0 || !HasCheckBoxes())
            return false;
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = visualRect(index);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this).contains(at);
    }

    // The row becomes the only selected one, the focused one and the mark,
    // as a plain click or an arrow key makes it.
    void MoveTo(int row)
    {
        CListCtrl& list = List();
        list.UserSetSelectionMark(row);
        Guarded([&] {
            for (int other = list.GetNextItem(-1, LVNI_SELECTED); other != -1;
                 other = list.GetNextItem(other, LVNI_SELECTED))
                if (other != row)
                    list.UserSetState(other, 0, LVIS_SELECTED);
            list.UserSetState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        });
        ShowRow(row);
    }

    // Shift: the rows from the mark to this one are selected, the focus
    // moves here and the mark stays where the range began.
    void ExtendTo(int row)
    {
        CListCtrl& list = List();
        const int anchor = list.GetSelectionMark();
        if (anchor < 0 || anchor >= list.GetItemCount()) {
            MoveTo(row);
            return;
        }
        const auto [first, last] = std::minmax(anchor, row);
        Guarded([&] {
            for (int other = 0; other < list.GetItemCount(); ++other)
                if (other < first || other > last)
                    list.UserSetState(other, 0, LVIS_SELECTED);
            for (int inside = first; inside <= last; ++inside)
                if (inside != row)
                    list.UserSetState(inside, LVIS_SELECTED, LVIS_SELECTED);
            list.UserSetState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        });
        ShowRow(row);
    }

    // Ctrl: this row joins or leaves the selection and takes the focus and
    // the mark.
    void ToggleSelection(int row)
    {
        CListCtrl& list = List();
        list.UserSetSelectionMark(row);
        const UINT selected = list.GetItemState(row, LVIS_SELECTED) ? 0 : LVIS_SELECTED;
        Guarded([&] { list.UserSetState(row, selected | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED); });
        ShowRow(row);
    }

    void ToggleCheck(int row)
    {
        CListCtrl& list = List();
        const UINT image = list.GetCheck(row) ? kUnchecked : kChecked;
        Guarded([&] { list.UserSetState(row, INDEXTOSTATEIMAGEMASK(image), LVIS_STATEIMAGEMASK); });
    }

    // Space checks a list with check boxes; in another it picks the focused
    // row, or with Ctrl adds it to the selection or takes it out.
    void PressSpace(int focused, Qt::KeyboardModifiers modifiers)
    {
        if (HasCheckBoxes())
            ToggleCheck(focused);
        else if (!Single() && (modifiers & Qt::ControlModifier))
            ToggleSelection(focused);
        else
            MoveTo(focused);
    }

    void ShowRow(int row)
    {
        if (row >= 0 && row < m_model.rowCount())
            scrollTo(m_model.index(row, std::max(0, columnAt(0))));
    }

    // Qt moves the selection or the current row on its own only for what
    // the handlers above leave to it (typing a row's first letters); the
    // control follows as after a click.
    void PushSelection(const QItemSelection& selected, const QItemSelection& deselected)
    {
        if (m_syncing)
            return;
        CListCtrl& list = List();
        Guarded([&] {
            for (const QItemSelectionRange& range : deselected)
                for (int row = range.top(); row <= range.bottom(); ++row)
                    list.UserSetState(row, 0, LVIS_SELECTED);
            for (const QItemSelectionRange& range : selected)
                for (int row = range.top(); row <= range.bottom(); ++row)
                    list.UserSetState(row, LVIS_SELECTED, LVIS_SELECTED);
        });
    }

    void PushFocus(const QModelIndex& current, const QModelIndex&)
    {
        if (m_syncing || !current.isValid())
            return;
        MoveTo(current.row());
    }

    // While another control has the focus, a list with the
    // show-selection-always style draws its selection in a paler highlight
    // with plain text (still plainly marked, and plainly not where the keys
    // go); one without draws none: its highlight is then the background.
    void ShowSelection(bool focused)
    {
        QPalette colours = QApplication::palette(this);
        if (!focused)
            for (auto group : {QPalette::Active, QPalette::Inactive}) {
                const QColor base = colours.color(group, QPalette::Base);
                const QColor highlight = colours.color(group, QPalette::Highlight);
                const QColor pale = QColor::fromRgbF(Mix(highlight.redF(), base.redF()),
                    Mix(highlight.greenF(), base.greenF()), Mix(highlight.blueF(), base.blueF()));
                colours.setColor(group, QPalette::Highlight, m_showSelectionAlways ? pale : base);
                colours.setColor(group, QPalette::HighlightedText, colours.color(group, QPalette::Text));
            }
        setPalette(colours);
    }
    static float Mix(float highlight, float base) { return 0.4f * highlight + 0.6f * base; }

    // Brings the view's selection and current row in line with the control.
    void ShowRowState(int item)
    {
        const CListCtrl& list = List();
        if (item < 0 || item >= m_model.rowCount())
            return;
        const Quiet quiet(m_syncing);
        const QModelIndex at = m_model.index(item, 0);
        const bool selected = list.GetItemState(item, LVIS_SELECTED) != 0;
        if (selected != selectionModel()->isSelected(at))
            selectionModel()->select(at,
                (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
        if (list.GetItemState(item, LVIS_FOCUSED) && currentIndex().row() != item)
            selectionModel()->setCurrentIndex(
                m_model.index(item, std::max(0, currentIndex().column())), QItemSelectionModel::NoUpdate);
    }

    ListModel m_model;
    PathDelegate m_paths;
    const bool m_showSelectionAlways;
    bool m_syncing = false;
    int m_pressedCheckBox = -1;
};

} // namespace

ViewPtr MakeListView(CWnd& control, const ControlTemplate& item, QWidget* parent, const QRect& rect)
{
    auto view
        = std::make_unique<ListView>(static_cast<CListCtrl&>(control), (item.style & LVS_SHOWSELALWAYS) != 0, parent);
    view->setGeometry(rect);
    view->ShowAll();
    return view;
}

} // namespace platform::qt
