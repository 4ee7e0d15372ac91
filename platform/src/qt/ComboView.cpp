// The drop-down list: its items and selection are the control's.
#include <QComboBox>
#include <QSignalBlocker>

#include "ControlWidget.h"
#include "Text.h"
#include "Views.h"
#include "platform/Controls.h"

namespace platform::qt {
namespace {

// Copies the control's items and selection into the widget, and passes the user's choice back.
class ComboView final : public ControlWidget<QComboBox> {
public:
    ComboView(CWnd& control, QWidget* parent) : ControlWidget(control, parent)
    {
        // activated fires for user choices only, not for setCurrentIndex, so refreshing does not
        // write back.
        connect(this, &QComboBox::activated, this, [this](int index) { ControlAs<CComboBox>().SetCurSel(index); });
    }

protected:
    void ShowValue() override
    {
        const QSignalBlocker quiet(this);
        const auto& combo = ControlAs<CComboBox>();
        QStringList items;
        for (int i = 0; i < combo.GetCount(); ++i) {
            CString text;
            combo.GetLBText(i, text);
            items << Shown(text);
        }
        QStringList shown;
        for (int i = 0; i < count(); ++i)
            shown << itemText(i);
        // Rebuilds only when the texts differ. Clearing loses the selection, so it is set
        // afterwards in either case.
        if (shown != items) {
            clear();
            addItems(items);
        }
        setCurrentIndex(combo.GetCurSel());
    }
};

} // namespace

ViewPtr MakeComboView(CWnd& control, QWidget* parent, const QRect& rect)
{
    auto view = std::make_unique<ComboView>(control, parent);
    // Filled first, because the size hint depends on the contents.
    view->ShowAll();
    // The template's height is the dropped list's; the closed box is as
    // tall as its font needs.
    const int closedHeight = view->sizeHint().height();
    view->setGeometry(rect.x(), rect.y(), rect.width(), closedHeight);
    const int rowHeight = std::max(1, view->fontMetrics().height() + 2);
    // With a template height of 100, a closed height of 24 and rows of 19, 76 / 19 gives 4 visible
    // rows; at least one is kept.
    view->setMaxVisibleItems(std::max(1, (rect.height() - closedHeight) / rowHeight));
    return view;
}

} // namespace platform::qt
