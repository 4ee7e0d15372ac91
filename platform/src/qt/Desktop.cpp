// Opening files with the desktop's applications (xdg-open, through Qt) and
// showing them in the file manager (org.freedesktop.FileManager1 on the
// session bus).
#include "../Desktop.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QUrl>

#include <filesystem>

namespace {

const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");

// The file URL of a path's bytes as they are, whatever their encoding.
QUrl FileUrl(const std::string& path)
{
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
}

} // namespace

namespace platform {

bool OpenWithApplication(const std::string& path)
{
    return QDesktopServices::openUrl(FileUrl(path));
}

bool OpenFolderOf(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return OpenWithApplication(folder.empty() ? "/" : folder);
}

bool ShowInFileManager(const std::string& path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names)
        return false;
    // One that runs, or one the bus starts when asked.
    if (!names->isServiceRegistered(kFileManager).value()
        && !names->activatableServiceNames().value().contains(kFileManager))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kFileManager, QStringLiteral("/org/freedesktop/FileManager1"), kFileManager, QStringLiteral("ShowItems"));
    call << QStringList {QString::fromLatin1(FileUrl(path).toEncoded())} << QString();
    // A file manager started for the call may take a while to answer; the
    // window must not wait for it.
    constexpr int kStartingTimeoutMs = 30000;
    auto* answer = new QDBusPendingCallWatcher(bus.asyncCall(call, kStartingTimeoutMs), QCoreApplication::instance());
    QObject::connect(answer, &QDBusPendingCallWatcher::finished, [path](QDBusPendingCallWatcher* watcher) {
        if (watcher->isError())
            OpenFolderOf(path);
        watcher->deleteLater();
    });
    return true;
}

} // namespace platform
