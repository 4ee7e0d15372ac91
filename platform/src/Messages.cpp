/*
 * Processes the Qt events now pending and returns FALSE only when the application is closing down.
 */
#include "platform/Messages.h"

#include <QCoreApplication>

#include "qt/RepaintThrottle.h"

namespace platform {

BOOL DispatchPendingMessages()
{
    if (!QCoreApplication::instance())
        return TRUE;
    qt::NoteMessageDrain();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return QCoreApplication::closingDown() ? FALSE : TRUE;
}

} // namespace platform
