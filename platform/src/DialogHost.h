#pragma once
// The screen side of dialogs. Without a screen the controls still work: only
// showing and running a dialog modally needs one.

#include "platform/Dialog.h"

namespace platform {

// Gives the dialog and every control a widget that draws it.
void AttachViews(CDialog& dialog);
// Shows the dialog and runs until EndDialog; the dialog's result.
INT_PTR RunModal(CDialog& dialog);
// Ends a modal run once the handler that asked for it has returned.
void EndModal(CDialog& dialog);
// Lets the user move the dialog's window with the pointer, as the window
// manager's own move does.
void StartMove(CDialog& dialog);

} // namespace platform
