// Labels, etched lines and icons: they show, take no input and let clicks
// through to the dialog behind them.
#include <QFrame>
#include <QLabel>

#include "ControlWidget.h"
#include "DialogWindow.h"
#include "Icons.h"
#include "Text.h"
#include "Views.h"

namespace platform::qt {
namespace {

class LabelView final : public ControlWidget<QLabel> {
public:
    LabelView(CWnd& control, Qt::Alignment alignment, QWidget* parent) : ControlWidget(control, parent)
    {
        // Without this QLabel guesses the format, and a text that looks like markup would be
        // rendered instead of shown as written.
        setTextFormat(Qt::PlainText);
        setAlignment(alignment);
    }

protected:
    void ShowText() override
    {
        setText(Shown(Control().GetWindowText()));
        // A longer text may need a wider box.
        if (auto* window = dynamic_cast<DialogWindow*>(parentWidget()))
            window->Relayout(this);
    }
};

class EtchedLineView final : public ControlWidget<QFrame> {
public:
    EtchedLineView(CWnd& control, QWidget* parent) : ControlWidget(control, parent)
    {
        setFrameShape(QFrame::HLine);
        setFrameShadow(QFrame::Sunken);
    }
};

class IconView final : public ControlWidget<QLabel> {
public:
    IconView(CWnd& control, UINT iconId, QWidget* parent)
        : ControlWidget(control, parent), m_icon(ToQIcon(AfxLoadIcon(iconId)))
    {
        setAlignment(Qt::AlignCenter);
    }

protected:
    void ShowValue() override
    {
        // The largest square that fits, so the icon is not distorted: a box of 40 by 30 gives a
        // side of 30. It is taken from the widget's present size, so the geometry must be set
        // before the value is shown.
        const int side = std::min(width(), height());
        setPixmap(m_icon.pixmap(QSize(side, side)));
    }

private:
    QIcon m_icon;
};

template <class View>
ViewPtr Placed(std::unique_ptr<View> view, const QRect& rect)
{
    // The geometry comes before ShowAll, because an icon picks its pixmap by the widget's size.
    // The mouse attribute makes Qt look past the widget, so that the dialog gets the click.
    view->setGeometry(rect);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->ShowAll();
    return view;
}

} // namespace

ViewPtr MakeLabelView(CWnd& control, const ControlTemplate& item, QWidget* parent, const QRect& rect)
{
    // Each kind other than TextRight is aligned left here.
    const Qt::Alignment horizontal = item.kind == ControlKind::TextRight ? Qt::AlignRight : Qt::AlignLeft;
    const Qt::Alignment vertical = (item.style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
    return Placed(std::make_unique<LabelView>(control, horizontal | vertical, parent), rect);
}

ViewPtr MakeEtchedLineView(CWnd& control, QWidget* parent, const QRect& rect)
{
    // A one-unit line is the two pixels of an etched edge at any scale.
    QRect line = rect;
    // A height of 1 becomes 2, while a height of 5 stays 5.
    line.setHeight(std::max(2, rect.height()));
    return Placed(std::make_unique<EtchedLineView>(control, parent), line);
}

ViewPtr MakeIconView(CWnd& control, const ControlTemplate& item, QWidget* parent, const QRect& rect)
{
    return Placed(std::make_unique<IconView>(control, item.iconId, parent), rect);
}

// Casts across from the view interface to the widget the same object also is; a control without a
// view gives nullptr.
QWidget* WidgetOf(const CWnd& control)
{
    return dynamic_cast<QWidget*>(control.View());
}

} // namespace platform::qt
