#pragma once
// The window a chooser of the desktop's is shown over.

#include <QApplication>
#include <QWidget>

#include "platform/Wnd.h"

namespace platform::qt {

// The widget that draws the owner, when its view is one; otherwise the
// active window, so the chooser still stays in front of the program.
inline QWidget* DialogOwner(CWnd* owner)
{
    if (owner)
        if (auto* widget = dynamic_cast<QWidget*>(owner->View()))
            return widget->window();
    return QApplication::activeWindow();
}

} // namespace platform::qt
