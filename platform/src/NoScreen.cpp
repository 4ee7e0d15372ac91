// Dialogs without widgets: the controls hold their state, nothing draws them.
#include "DialogHost.h"

namespace platform {

void AttachViews(CDialog&) {}

INT_PTR RunModal(CDialog& dialog)
{
    return dialog.HasEnded() ? dialog.ModalResult() : -1;
}

void EndModal(CDialog&) {}

} // namespace platform
