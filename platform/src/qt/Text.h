#pragma once
// Texts of controls are bytes in the local 8-bit encoding; widgets show
// them decoded and hand typed text back encoded.

#include <QString>

#include "platform/String.h"

namespace platform::qt {

inline QString Shown(const CString& text)
{
    return QString::fromLocal8Bit(text.c_str(), text.GetLength());
}

inline CString Typed(const QString& text)
{
    return CString(text.toLocal8Bit().toStdString());
}

} // namespace platform::qt
