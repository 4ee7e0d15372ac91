#pragma once
// The message queue of the program's only thread.

#include "platform/Types.h"

namespace platform {

// Dispatches every message that is already waiting, then returns; FALSE when
// the application has been asked to quit.
BOOL DispatchPendingMessages();

} // namespace platform
