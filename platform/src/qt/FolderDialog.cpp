// The desktop's folder chooser, through Qt's directory dialog.
#include "FolderDialog.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>

#include "DialogOwner.h"

namespace platform {

// The result is empty both when the user cancels and when there is no QApplication, so a caller
// cannot tell the two apart.
std::optional<std::string> ShowFolderDialog(const FolderChooserRequest& request)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    QFileDialog::Options options = QFileDialog::ShowDirsOnly;
    if (!(request.flags & BIF_NEWDIALOGSTYLE))
        options |= QFileDialog::ReadOnly; // the old chooser cannot make folders
    // Folder names use QFile's name encoding both ways, so the returned path is in the form
    // startFolder came in; only the title is plain local text.
    const QString chosen
        = QFileDialog::getExistingDirectory(qt::DialogOwner(request.owner), QString::fromLocal8Bit(request.title),
            QFile::decodeName(QByteArray::fromStdString(request.startFolder)), options);
    if (chosen.isEmpty())
        return std::nullopt;
    return QFile::encodeName(chosen).toStdString();
}

} // namespace platform
