#include "platform/Messages.h"

#include <QCoreApplication>

namespace platform {

BOOL DispatchPendingMessages()
{
    if (!QCoreApplication::instance())
        return TRUE;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return QCoreApplication::closingDown() ? FALSE : TRUE;
}

} // namespace platform
