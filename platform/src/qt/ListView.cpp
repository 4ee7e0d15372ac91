// A list view in report mode over a list control's rows: columns, check
// boxes, grid lines, full-row and single or multiple selection. The user's
// selection, focus and checks go into the control, which tells the dialog;
// the program's changes come back through the control's notifications.
#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>

#include "ControlWidget.h"
#include "Deliver.h"
#include "ListModel.h"
#include "Views.h"

namespace platform::qt {
namespace {

class ListView final : public ControlWidget<QTableView, ListControlView> {
public:
    ListView(CListCtrl& list, bool showSelectionAlways, QWidget* parent)
        : ControlWidget(list, parent), m_model(list), m_showSelectionAlways(showSelectionAlways)
    {
        setModel(&m_model);
        ShowSelection(false);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setWordWrap(false);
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
        for (int column = 0; column < list.GetColumnCount(); ++column)
            if (const int width = list.GetColumn(column).width; width >= 0)
                horizontalHeader()->resizeSection(column, width);
        for (int item = 0; item < list.GetItemCount(); ++item)
            ShowRowState(item);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (const QModelIndex at = indexAt(event->position().toPoint()); at.isValid())
            m_model.List().UserSetSelectionMark(at.row());
        QTableView::mousePressEvent(event);
    }

    void focusInEvent(QFocusEvent* event) override
    {
        ShowSelection(true);
        QTableView::focusInEvent(event);
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        ShowSelection(false);
        QTableView::focusOutEvent(event);
    }

private:
    // Marks the view's own bookkeeping, which the control already knows of.
    struct Quiet {
        explicit Quiet(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
        ~Quiet() { m_flag = m_was; }
        bool& m_flag;
        bool m_was;
    };

    void PushSelection(const QItemSelection& selected, const QItemSelection& deselected)
    {
        if (m_syncing)
            return;
        CListCtrl& list = m_model.List();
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
        CListCtrl& list = m_model.List();
        list.UserSetSelectionMark(current.row());
        Guarded([&] { list.UserSetState(current.row(), LVIS_FOCUSED, LVIS_FOCUSED); });
    }

    // A list without the show-selection-always style draws no selection
    // while another control has the focus: its highlight is then the
    // background.
    void ShowSelection(bool shown)
    {
        QPalette colours = QApplication::palette(this);
        if (!shown && !m_showSelectionAlways)
            for (auto group : {QPalette::Active, QPalette::Inactive}) {
                colours.setColor(group, QPalette::Highlight, colours.color(group, QPalette::Base));
                colours.setColor(group, QPalette::HighlightedText, colours.color(group, QPalette::Text));
            }
        setPalette(colours);
    }

    // Brings the view's selection and current row in line with the control.
    void ShowRowState(int item)
    {
        const CListCtrl& list = m_model.List();
        if (item < 0 || item >= m_model.rowCount())
            return;
        const Quiet quiet(m_syncing);
        const QModelIndex at = m_model.index(item, 0);
        const bool selected = list.GetItemState(item, LVIS_SELECTED) != 0;
        if (selected != selectionModel()->isSelected(at))
            selectionModel()->select(at, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                    | QItemSelectionModel::Rows);
        if (list.GetItemState(item, LVIS_FOCUSED) && currentIndex().row() != item)
            selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    }

    ListModel m_model;
    const bool m_showSelectionAlways;
    bool m_syncing = false;
};

} // namespace

ViewPtr MakeListView(CWnd& control, const ControlTemplate& item, QWidget* parent, const QRect& rect)
{
    auto view = std::make_unique<ListView>(
        static_cast<CListCtrl&>(control), (item.style & LVS_SHOWSELALWAYS) != 0, parent);
    view->setGeometry(rect);
    view->ShowAll();
    return view;
}

} // namespace platform::qt
