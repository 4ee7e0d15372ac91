#pragma once
// Message boxes with an OK button, captioned with the application's name.

#include <functional>

#include "platform/String.h"
#include "platform/Types.h"

inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_ICONERROR = 0x0010;

class CWnd;

// Shows text in a modal box owned by the application's main window.
int AfxMessageBox(const char* text, UINT type = MB_OK);

// The application's name: the executable's file name without extension.
CString AfxGetAppName();

namespace platform {

struct ShownMessage {
    CString caption;
    CString text;
    UINT type;
};
// Answers every message box instead of showing it (nullptr shows them again).
using MessageBoxHandler = std::function<int(const ShownMessage&)>;
void SetMessageBoxHandlerForTesting(MessageBoxHandler handler);

} // namespace platform
