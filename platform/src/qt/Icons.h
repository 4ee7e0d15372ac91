#pragma once
// An icon resource as a widget icon: every image Qt can read, in all its sizes.

#include <QIcon>

#include "platform/Dialog.h"

namespace platform::qt {

QIcon ToQIcon(HICON icon);

} // namespace platform::qt
