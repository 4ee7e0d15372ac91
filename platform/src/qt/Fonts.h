#pragma once
// The widget font for a font object of the layer.

#include <QFont>

#include "platform/Font.h"

namespace platform::qt {

// The face named when it is installed, otherwise the desktop's sans-serif,
// at the asked point size and weight.
QFont ToQFont(const LOGFONT& font);
QFont ToQFont(const CFont* font);

} // namespace platform::qt
