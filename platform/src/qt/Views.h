#pragma once
// Makers of the widget for each kind of template control, placed at its
// rectangle in pixels inside the dialog's window.

#include <QRect>
#include <QWidget>

#include <memory>

#include "platform/DialogTemplate.h"
#include "platform/Wnd.h"

namespace platform::qt {

using ViewPtr = std::unique_ptr<ControlView>;

ViewPtr MakeLabelView(CWnd& control, const ControlTemplate& item, QWidget* parent, const QRect& rect);
ViewPtr MakeEtchedLineView(CWnd& control, QWidget* parent, const QRect& rect);
ViewPtr MakeIconView(CWnd& control, const ControlTemplate& item, QWidget* parent, const QRect& rect);
ViewPtr MakeEditView(CWnd& control, QWidget* parent, const QRect& rect);
ViewPtr MakePushButtonView(CWnd& control, const ControlTemplate& item, QWidget* parent, const QRect& rect);
ViewPtr MakeCheckBoxView(CWnd& control, QWidget* parent, const QRect& rect);
ViewPtr MakeComboView(CWnd& control, QWidget* parent, const QRect& rect);
ViewPtr MakeListView(CWnd& control, const ControlTemplate& item, QWidget* parent, const QRect& rect);
ViewPtr MakeProgressView(CWnd& control, QWidget* parent, const QRect& rect);

// The widget a control's view draws with, or nullptr without a screen.
QWidget* WidgetOf(const CWnd& control);

} // namespace platform::qt
