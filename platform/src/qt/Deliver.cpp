/*
 * Turns user actions into dialog messages, sending each through Guarded so that a CException ends
 * in its own error report.
 */
#include "Deliver.h"

#include "platform/Exceptions.h"

namespace platform::qt {

void Guarded(const std::function<void()>& action)
{
    try {
        // An exception of another type still passes through to the caller.
        action();
    } catch (const CException& error) {
        error.ReportError();
    }
}

void Deliver(CDialog& dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    Guarded([&] { dialog.SendMessage(message, wParam, lParam); });
}

void DeliverCommand(CDialog& dialog, int id)
{
    Deliver(dialog, WM_COMMAND, MAKEWPARAM(static_cast<UINT>(id), BN_CLICKED), 0);
}

} // namespace platform::qt
