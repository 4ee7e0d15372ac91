#pragma once
// What the user does reaches the dialog as a message, the way a window
// procedure would deliver it: an error the layer raises ends the command and
// is shown in the error box, never leaves through the widget's event handler.

#include <functional>

#include "platform/Dialog.h"

namespace platform::qt {

void Deliver(CDialog& dialog, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
void DeliverCommand(CDialog& dialog, int id);
// Runs a user's action on a control (its notifications reach the dialog).
void Guarded(const std::function<void()>& action);

} // namespace platform::qt
