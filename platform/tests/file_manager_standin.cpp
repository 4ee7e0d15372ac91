// Stands in for the desktop's file manager on a session bus: owns
// org.freedesktop.FileManager1 and appends each URI a ShowItems call names
// to the file given, one a line, answering as a file manager does. Prints
// "ready" once it owns the name.
// Usage: file_manager_standin RECORD_FILE
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>

#include <cstdio>

namespace {

const QString kName = QStringLiteral("org.freedesktop.FileManager1");

class FileManager final : public QDBusVirtualObject {
public:
    explicit FileManager(QString record) : m_record(std::move(record)) {}

    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"org.freedesktop.FileManager1\"><method name=\"ShowItems\">"
                              "<arg type=\"as\" name=\"URIs\" direction=\"in\"/>"
                              "<arg type=\"s\" name=\"StartupId\" direction=\"in\"/></method></interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != kName || message.member() != QStringLiteral("ShowItems"))
            return false;
        QFile record(m_record);
        if (record.open(QIODevice::Append))
            for (const QString& uri : message.arguments().value(0).toStringList())
                record.write(uri.toUtf8() + '\n');
        connection.send(message.createReply());
        return true;
    }

private:
    QString m_record;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: file_manager_standin RECORD_FILE\n");
        return 2;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    FileManager manager(QString::fromLocal8Bit(argv[1]));
    if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager)
        || !bus.registerService(kName)) {
        std::fprintf(stderr, "file_manager_standin: cannot own %s\n", qPrintable(kName));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}
