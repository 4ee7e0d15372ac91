// The folder edit: typed text goes straight into the control's text.
#include <QLineEdit>

#include "ControlWidget.h"
#include "Text.h"
#include "Views.h"

namespace platform::qt {
namespace {

class EditView final : public ControlWidget<QLineEdit> {
public:
    EditView(CWnd& control, QWidget* parent) : ControlWidget(control, parent)
    {
        // Only the user's edits are written back, so a text the program set
        // stays byte for byte what it was until the user changes it.
        connect(
            this, &QLineEdit::textEdited, this, [this](const QString& text) { Control().SetWindowText(Typed(text)); });
    }

protected:
    void ShowText() override
    {
        const QString shown = Shown(Control().GetWindowText());
        if (text() != shown)
            setText(shown);
    }
};

} // namespace

ViewPtr MakeEditView(CWnd& control, QWidget* parent, const QRect& rect)
{
    auto view = std::make_unique<EditView>(control, parent);
    view->setGeometry(rect);
    view->ShowAll();
    return view;
}

} // namespace platform::qt
