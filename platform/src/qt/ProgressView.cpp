// The smooth progress bar over the control's 32-bit range.
#include <QProgressBar>

#include "ControlWidget.h"
#include "Views.h"
#include "platform/Controls.h"

namespace platform::qt {
namespace {

class ProgressView final : public ControlWidget<QProgressBar> {
public:
    ProgressView(CWnd& control, QWidget* parent) : ControlWidget(control, parent) { setTextVisible(false); }

protected:
    void ShowValue() override
    {
        int lower = 0;
        int upper = 0;
        const auto& bar = ControlAs<CProgressCtrl>();
        bar.GetRange(lower, upper);
        // An empty range would make Qt's bar a busy indicator; it is an
        // empty bar.
        if (upper <= lower) {
            setRange(0, 1);
            setValue(0);
            return;
        }
        setRange(lower, upper);
        setValue(bar.GetPos());
    }
};

} // namespace

ViewPtr MakeProgressView(CWnd& control, QWidget* parent, const QRect& rect)
{
    auto view = std::make_unique<ProgressView>(control, parent);
    view->setGeometry(rect);
    view->ShowAll();
    return view;
}

} // namespace platform::qt
