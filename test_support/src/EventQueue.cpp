/*
 * Delivers a user's actions to a dialog, at once through SendMessage or later from the Qt event
 * loop.
 */
#include "test_support/EventQueue.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/Dialog.h"

namespace test_support {

void PostToEventQueue(std::function<void()> task)
{
    // Queued even on the application's own thread, so the task never runs inside this call.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

void PressButton(CDialog& dialog, int id)
{
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<UINT>(id), BN_CLICKED), 0);
}

void PostButtonPress(CDialog& dialog, int id)
{
    // The dialog is captured by reference and must outlive the queued press.
    PostToEventQueue([&dialog, id] { PressButton(dialog, id); });
}

void PostClose(CDialog& dialog)
{
    PostToEventQueue([&dialog] { dialog.SendMessage(WM_CLOSE); });
}

} // namespace test_support
