// A StatusNotifier panel (KDE's, GNOME's AppIndicator extension, Xfce's
// plugin) takes the tray icon over D-Bus. A stand-in watcher on the test
// session's bus records the item the program registers, and the item's
// properties are read as a panel reads them: the name of the symbolic icon,
// which must resolve to the installed file, and the drawn pixels beside it.

#include "DesktopSession.h"
#include "RunningProgram.h"

#include "app/TrayIcon.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tipwell {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;
using testing::RunningProgram;

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// The watcher side of the protocol, with a host registered: what makes Qt
// choose D-Bus for its tray icon.
class StandInWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)

public:
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registeredItems() const { return items; }

    // Where each item lives: its service and object path.
    QList<std::pair<QString, QString>> items_;
    QStringList items;

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& serviceOrPath) {
        // An item may give its object path alone; the service is then the caller.
        const bool path = serviceOrPath.startsWith(u'/');
        items_.append({path ? message().service() : serviceOrPath,
                       path ? serviceOrPath : QStringLiteral("/StatusNotifierItem")});
        items << serviceOrPath;
        Q_EMIT StatusNotifierItemRegistered(serviceOrPath);
    }
    void RegisterStatusNotifierHost(const QString&) {}

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();
};

QVariant itemProperty(const QDBusConnection& bus, const std::pair<QString, QString>& item, const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(item.first, item.second,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << name;
    // The program may be asking the watcher, in this process, meanwhile.
    QDBusPendingCall pending = bus.asyncCall(get, 5000);
    testing::pumpUntil([&] { return pending.isFinished(); }, 6s);
    const QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        ADD_FAILURE() << name.toStdString() << ": " << reply.errorMessage().toStdString();
        return {};
    }
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// IconPixmap: (width, height, ARGB32 in network byte order) per size.
QList<QImage> pixmaps(const QVariant& value) {
    QList<QImage> out;
    if (!value.canConvert<QDBusArgument>()) return out;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray data;
        argument.beginStructure();
        argument >> width >> height >> data;
        argument.endStructure();
        if (width <= 0 || height <= 0 || data.size() != qsizetype(width) * height * 4) continue;
        QImage image(width, height, QImage::Format_ARGB32);
        const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const uchar* p = bytes + (qsizetype(y) * width + x) * 4;
                line[x] = qRgba(p[1], p[2], p[3], p[0]);
            }
        }
        out << image;
    }
    argument.endArray();
    return out;
}

// The alpha of the drawing and of what was sent agree pixel by pixel.
bool sameInk(const QImage& sent, const QImage& drawn) {
    if (sent.size() != drawn.size()) return false;
    for (int y = 0; y < sent.height(); ++y) {
        for (int x = 0; x < sent.width(); ++x) {
            if (std::abs(qAlpha(sent.pixel(x, y)) - qAlpha(drawn.pixel(x, y))) > 2) return false;
        }
    }
    return true;
}

TEST(StatusNotifierDesktop, TheItemNamesTheInstalledSymbolicIconAndSendsTheDrawingBesideIt) {
    testing::ensureApplication();
    QString why;
    bool noXServer = false;
    std::unique_ptr<DesktopSession> session = DesktopSession::start(&why, &noXServer);
    if (noXServer) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(session) << why.toStdString();

    QDBusConnection bus = QDBusConnection::connectToBus(
        session->environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("tipwell-test-sni"));
    ASSERT_TRUE(bus.isConnected());
    StandInWatcher watcher;
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                       QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(bus.registerService(watcherService));

    // The icons where `make install` puts them, in a data folder the
    // desktop searches.
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QString shipped = QStringLiteral(TIPWELL_ICONS_DIR "/hicolor/scalable/status/");
    const QString status = prefix.filePath(QStringLiteral("share/icons/hicolor/scalable/status/"));
    ASSERT_TRUE(QDir().mkpath(status));
    for (const QString& name : QDir(shipped).entryList(QDir::Files)) {
        ASSERT_TRUE(QFile::copy(shipped + name, status + name));
    }

    RunningProgram::Options options;
    options.tray = false;  // no XEmbed tray: the panel is the watcher's
    options.settings = RunningProgram::Options::walkthroughDone();
    options.environment.insert(QStringLiteral("XDG_DATA_DIRS"), prefix.filePath(QStringLiteral("share")));
    std::unique_ptr<RunningProgram> tipwell = RunningProgram::start(*session, options, &why);
    ASSERT_TRUE(tipwell) << why.toStdString();
    ASSERT_TRUE(testing::pumpUntil([&] { return !watcher.items_.isEmpty(); }, 20s))
        << "no item registered; the program said: " << tipwell->output().toStdString();
    const std::pair<QString, QString> item = watcher.items_.first();

    // The name resolves, in the data folders the program was given, to the
    // shipped file of the look it is in (Relaxed, hints on).
    const QString name = itemProperty(bus, item, QStringLiteral("IconName")).toString();
    EXPECT_EQ(name, TrayIcon::symbolicName(TrayIcon::Look::relaxed));
    QFile resolved(status + name + QStringLiteral(".svg"));
    QFile original(shipped + name + QStringLiteral(".svg"));
    ASSERT_TRUE(resolved.open(QIODevice::ReadOnly)) << name.toStdString();
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(resolved.readAll(), original.readAll());

    // The drawing is still sent, for hosts without the icon: every size as
    // drawn, 22 pixels among them.
    const QList<QImage> sent = pixmaps(itemProperty(bus, item, QStringLiteral("IconPixmap")));
    ASSERT_FALSE(sent.isEmpty());
    bool has22 = false;
    for (const QImage& image : sent) {
        SCOPED_TRACE(image.width());
        has22 = has22 || image.width() == 22;
        EXPECT_TRUE(sameInk(image, TrayIcon::image(TrayIcon::Look::relaxed, image.width(), QColor(Qt::black))));
    }
    EXPECT_TRUE(has22);
    bus.unregisterService(watcherService);
}

}  // namespace
}  // namespace tipwell

#include "StatusNotifierDesktopTest.moc"
