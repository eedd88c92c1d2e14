// The file manager of the desktop tests: their private session bus starts it
// on demand, as a desktop's bus starts the real one, so that no test opens a
// program installed on the machine. It owns org.freedesktop.FileManager1
// and appends one line per request to the file named by its argument:
//   FileManager1.ShowItems file:///home/…/card.png
// With "--start-after <ms>" it takes the name only after that long, as a
// file manager that starts cold on a busy machine does.
// It ends with its bus (not with its parent: the bus starts it through a
// helper process that leaves once the name is taken).

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

class FileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    explicit FileManager(QString record) : record_(std::move(record)) {}

public Q_SLOTS:
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString&) { note("ShowItems", uris); }
    Q_SCRIPTABLE void ShowFolders(const QStringList& uris, const QString&) { note("ShowFolders", uris); }
    Q_SCRIPTABLE void ShowItemProperties(const QStringList& uris, const QString&) {
        note("ShowItemProperties", uris);
    }

private:
    void note(const char* method, const QStringList& uris) {
        QFile file(record_);
        if (!file.open(QIODevice::Append | QIODevice::WriteOnly)) return;
        file.write(QByteArray("FileManager1.") + method + ' ' + uris.join(u' ').toUtf8() + '\n');
    }

    QString record_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    int startAfter = 0;
    if (arguments.size() == 3 && arguments.at(0) == QStringLiteral("--start-after")) {
        startAfter = arguments.at(1).toInt();
        arguments = arguments.mid(2);
    }
    if (arguments.size() != 1) {
        std::fputs("usage: tipwell-test-filemanager [--start-after <ms>] <record file>\n", stderr);
        return 2;
    }
    if (startAfter > 0) QThread::msleep(static_cast<unsigned long>(startAfter));
    FileManager manager(arguments.at(0));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                            QDBusConnection::ExportScriptableSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.FileManager1"))) {
        std::fputs("tipwell-test-filemanager: the name is taken or there is no session bus\n", stderr);
        return 1;
    }
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        if (!QDBusConnection::sessionBus().isConnected()) app.quit();
    });
    watch.start(500);
    return app.exec();
}

#include "filemanager.moc"
