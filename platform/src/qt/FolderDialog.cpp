// The desktop's folder chooser, through Qt's directory dialog.
#include "FolderDialog.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QWidget>

#include "platform/Wnd.h"

namespace {

// The widget that draws the owner, when its view is one; otherwise the
// active window, so the chooser still stays in front of the program.
QWidget* OwnerWidget(CWnd* owner)
{
    if (owner)
        if (auto* widget = dynamic_cast<QWidget*>(owner->View()))
            return widget->window();
    return QApplication::activeWindow();
}

} // namespace

namespace platform {

std::optional<std::string> ShowFolderDialog(const FolderChooserRequest& request)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    QFileDialog::Options options = QFileDialog::ShowDirsOnly;
    if (!(request.flags & BIF_NEWDIALOGSTYLE))
        options |= QFileDialog::ReadOnly; // the old chooser cannot make folders
    const QString chosen = QFileDialog::getExistingDirectory(OwnerWidget(request.owner),
        QString::fromLocal8Bit(request.title), QFile::decodeName(QByteArray::fromStdString(request.startFolder)),
        options);
    if (chosen.isEmpty())
        return std::nullopt;
    return QFile::encodeName(chosen).toStdString();
}

} // namespace platform
