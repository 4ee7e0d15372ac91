/*
 * Reports a message by one of three routes: an installed handler, whose result is returned, a
 * modal Qt box, or nothing shown and IDOK. CException::ReportError takes the same path with the
 * error icon.
 */
#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

#include <filesystem>

#include "platform/Exceptions.h"

namespace {
platform::MessageBoxHandler g_handler;
} // namespace

namespace platform {

void SetMessageBoxHandlerForTesting(MessageBoxHandler handler)
{
    g_handler = std::move(handler);
}

} // namespace platform

CString AfxGetAppName()
{
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // Without a readable link to the executable, a fixed name serves as the caption.
    return error ? CString("corvanta") : CString(exe.stem().string());
}

int AfxMessageBox(const char* text, UINT type)
{
    const platform::ShownMessage message {AfxGetAppName(), text ? text : "", type};
    if (g_handler)
        return g_handler(message);
    // A plain QCoreApplication fails this cast too, since widgets need a QApplication.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return IDOK;
    QMessageBox box(type & MB_ICONERROR ? QMessageBox::Critical : QMessageBox::NoIcon,
        QString::fromLocal8Bit(message.caption.str()), QString::fromLocal8Bit(message.text.str()), QMessageBox::Ok,
        QApplication::activeWindow());
    box.exec();
    return IDOK;
}

void CException::ReportError() const
{
    AfxMessageBox(GetErrorMessage(), MB_OK | MB_ICONERROR);
}
