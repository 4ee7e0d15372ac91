// Push buttons (the default one, multi-line ones wrapping their text) and
// the auto check box. A click is the button's command to the dialog.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

#include "ControlWidget.h"
#include "Deliver.h"
#include "Text.h"
#include "Views.h"
#include "platform/Controls.h"

namespace platform::qt {
namespace {

class PushButtonView final : public ControlWidget<QPushButton> {
public:
    PushButtonView(CWnd& control, bool isDefault, bool multiLine, QWidget* parent) : ControlWidget(control, parent)
    {
        setDefault(isDefault);
        setAutoDefault(false);
        if (multiLine) {
            // QPushButton draws one line only; a wrapping label inside it does the rest.
            m_wrapped = new QLabel(this);
            m_wrapped->setWordWrap(true);
            m_wrapped->setAlignment(Qt::AlignCenter);
            m_wrapped->setTextFormat(Qt::PlainText);
            m_wrapped->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto* layout = new QHBoxLayout(this);
            layout->setContentsMargins(3, 1, 3, 1);
            layout->addWidget(m_wrapped);
        }
        connect(this, &QPushButton::clicked, this, [this] { DeliverCommand(Dialog(), Control().GetDlgCtrlID()); });
    }

protected:
    // A dotted frame inside the button while it has the focus: the style's
    // own cue is the default button's look too, so on that button it would
    // not show.
    void paintEvent(QPaintEvent* event) override
    {
        QPushButton::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::ButtonText), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(3, 3, -4, -4));
    }

    void ShowText() override
    {
        if (m_wrapped)
            m_wrapped->setText(Shown(Control().GetWindowText()));
        else
            setText(Shown(Control().GetWindowText()));
    }

private:
    QLabel* m_wrapped = nullptr;
};

class CheckBoxView final : public ControlWidget<QCheckBox> {
public:
    CheckBoxView(CWnd& control, QWidget* parent) : ControlWidget(control, parent)
    {
        connect(this, &QCheckBox::clicked, this, [this](bool checked) {
            ControlAs<CButton>().SetCheck(checked ? BST_CHECKED : BST_UNCHECKED);
            DeliverCommand(Dialog(), Control().GetDlgCtrlID());
        });
    }

protected:
    void ShowText() override { setText(Shown(Control().GetWindowText())); }
    void ShowValue() override
    {
        const QSignalBlocker quiet(this);
        setChecked(ControlAs<CButton>().GetCheck() == BST_CHECKED);
    }
};

} // namespace

ViewPtr MakePushButtonView(CWnd& control, const ControlTemplate& item, QWidget* parent, const QRect& rect)
{
    auto view = std::make_unique<PushButtonView>(
        control, item.kind == ControlKind::DefaultPushButton, (item.style & BS_MULTILINE) != 0, parent);
    view->setGeometry(rect);
    view->ShowAll();
    return view;
}

ViewPtr MakeCheckBoxView(CWnd& control, QWidget* parent, const QRect& rect)
{
    auto view = std::make_unique<CheckBoxView>(control, parent);
    view->setGeometry(rect);
    view->ShowAll();
    return view;
}

} // namespace platform::qt
