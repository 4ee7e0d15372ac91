// Dialogs on the screen: a window for the dialog and a widget for each of
// its controls, made when the dialog is created. Without a Qt application
// (tools and tests that need no screen) the controls work without widgets.
#include <QApplication>
#include <QWindow>

#include "../DialogHost.h"
#include "DialogWindow.h"
#include "Fonts.h"
#include "RepaintThrottle.h"
#include "Views.h"

namespace platform {
namespace {

// Null when the dialog has no view or its view is not a DialogWindow; the functions below take
// that as running without a screen.
qt::DialogWindow* WindowOf(const CDialog& dialog)
{
    return dynamic_cast<qt::DialogWindow*>(dialog.View());
}

qt::ViewPtr MakeView(CWnd& control, const ControlTemplate& item, QWidget* window, const QRect& rect)
{
    switch (item.kind) {
    case ControlKind::TextLeft:
    case ControlKind::TextRight:
        return qt::MakeLabelView(control, item, window, rect);
    case ControlKind::EtchedLine:
        return qt::MakeEtchedLineView(control, window, rect);
    case ControlKind::Icon:
        return qt::MakeIconView(control, item, window, rect);
    case ControlKind::Edit:
        return qt::MakeEditView(control, window, rect);
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton:
        return qt::MakePushButtonView(control, item, window, rect);
    case ControlKind::CheckBox:
        return qt::MakeCheckBoxView(control, window, rect);
    case ControlKind::DropDownList:
        return qt::MakeComboView(control, window, rect);
    case ControlKind::ListView:
        return qt::MakeListView(control, item, window, rect);
    case ControlKind::ProgressBar:
        return qt::MakeProgressView(control, window, rect);
    }
    // Reached only by a kind with no case above; AttachViews then leaves that control without a
    // view.
    return nullptr;
}

// Labels, lines, icons and progress bars never take the focus; other
// controls take it from Tab when they are tab stops, otherwise from a click.
Qt::FocusPolicy FocusPolicyOf(const ControlTemplate& item)
{
    switch (item.kind) {
    case ControlKind::TextLeft:
    case ControlKind::TextRight:
    case ControlKind::EtchedLine:
    case ControlKind::Icon:
    case ControlKind::ProgressBar:
        return Qt::NoFocus;
    default:
        return (item.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus;
    }
}

} // namespace

// Builds the window first, because the controls' widgets need it as parent and for its units, and
// hands it to the dialog last, once it is complete. Without a QApplication or a template the
// dialog simply keeps no view.
void AttachViews(CDialog& dialog)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !dialog.Template())
        return;
    auto window = std::make_unique<qt::DialogWindow>(dialog, qt::ToQFont(dialog.DialogFont()));
    const auto& controls = dialog.Controls();
    const auto& items = dialog.Template()->controls;
    QWidget* previousTabStop = nullptr;
    // Controls and template items are paired by index, so both lists must be in the same order;
    // the shorter one ends the loop.
    for (size_t i = 0; i < controls.size() && i < items.size(); ++i) {
        const ControlTemplate& item = items[i];
        const QRect rect = window->Units().ToPixels(item.x, item.y, item.cx, item.cy);
        qt::ViewPtr view = MakeView(*controls[i], item, window.get(), rect);
        auto* widget = dynamic_cast<QWidget*>(view.get());
        if (!widget)
            continue;
        // With several default buttons the last one wins; with none the window keeps IDOK.
        if (item.kind == ControlKind::DefaultPushButton)
            window->SetDefaultId(item.id);
        widget->setFocusPolicy(FocusPolicyOf(item));
        // Each tab stop is chained to the one before it, so Tab follows the template's order.
        // Controls that take focus only by click stay out of the chain.
        if (widget->focusPolicy() == Qt::StrongFocus) {
            if (previousTabStop)
                QWidget::setTabOrder(previousTabStop, widget);
            previousTabStop = widget;
        }
        // The widget's current geometry is recorded here as its place at the template's size, so
        // it must already be set.
        window->AddToLayout(widget, item.anchor);
        // The control owns its view from here on, while the window's layout keeps a plain pointer
        // to the widget.
        controls[i]->SetView(std::move(view));
    }
    // Filters go only on children that exist now, so this has to follow the loop.
    window->WatchKeys();
    qt::ThrottleRepaints(*window);
    // For the window this change means its icon, which its constructor does not set.
    window->Changed(Change::Value);
    dialog.SetView(std::move(window));
}

INT_PTR RunModal(CDialog& dialog)
{
    if (qt::DialogWindow* window = WindowOf(dialog))
        return window->RunModal();
    // With no window there is no loop to wait in: a dialog that has already ended gives its
    // result, any other -1.
    return dialog.HasEnded() ? dialog.ModalResult() : -1;
}

void EndModal(CDialog& dialog)
{
    // This only asks the loop to exit; the window's RunModal hides it and returns the result.
    if (qt::DialogWindow* window = WindowOf(dialog))
        window->EndModal();
}

void StartMove(CDialog& dialog)
{
    // The native handle exists only once the window has been created on the platform, so an
    // earlier call does nothing.
    if (qt::DialogWindow* window = WindowOf(dialog); window && window->windowHandle())
        window->windowHandle()->startSystemMove();
}

} // namespace platform
