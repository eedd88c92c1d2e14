#include "Applications.h"

#include <QRegularExpression>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tipwell::bench {

namespace {

QStringList chromiumArguments() {
    QStringList arguments{QStringLiteral("--force-renderer-accessibility"), QStringLiteral("--no-first-run"),
                          QStringLiteral("--no-default-browser-check"), QStringLiteral("--ozone-platform=x11"),
                          QStringLiteral("--disable-gpu"), QStringLiteral("--password-store=basic")};
    // Chromium's sandbox refuses root.
    if (::geteuid() == 0) arguments << QStringLiteral("--no-sandbox");
    return arguments;
}

// A TCP port of this machine that nothing listens on now.
int freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

QStringList jconsoleArguments() {
    const QString port = QString::number(freePort());
    return {QStringLiteral("-J-cp"), QStringLiteral("-J/usr/share/java/java-atk-wrapper.jar"),
            QStringLiteral("-J-Djavax.accessibility.assistive_technologies=org.GNOME.Accessibility.AtkWrapper"),
            QStringLiteral("-J-Dcom.sun.management.jmxremote.port=") + port,
            QStringLiteral("-J-Dcom.sun.management.jmxremote.authenticate=false"),
            QStringLiteral("-J-Dcom.sun.management.jmxremote.ssl=false"), QStringLiteral("localhost:") + port};
}

}  // namespace

std::vector<MeasuredApp> applications() {
    return {
        {QStringLiteral("mousepad"),
         QStringLiteral("mousepad"),
         {},
         {},
         {{QStringLiteral("Go to line"), QStringLiteral("ctrl+l"), {}, true},
          {QStringLiteral("Save As"), QStringLiteral("ctrl+shift+s"), {}, false},
          {QStringLiteral("Open"), QStringLiteral("ctrl+o"), {}, false}}},
        // It starts in the mode it was left in.
        {QStringLiteral("gnome-calculator (GTK 4)"),
         QStringLiteral("gnome-calculator"),
         {QStringLiteral("--mode=basic")},
         {},
         {},
         false,
         false,
         {},
         false,
         true},
        {QStringLiteral("gnome-calculator advanced (GTK 4)"),
         QStringLiteral("gnome-calculator"),
         {QStringLiteral("--mode=advanced")},
         {},
         {},
         false,
         false,
         {},
         false,
         true},
        {QStringLiteral("gnome-text-editor (GTK 4)"),
         QStringLiteral("gnome-text-editor"),
         {QStringLiteral("--new-window")},
         {},
         {},
         false,
         false,
         {},
         false,
         true},
        // Its print dialog lies over its window, and is the larger of the two.
        {QStringLiteral("pluma"),
         QStringLiteral("pluma"),
         {},
         {QStringLiteral("GIO_USE_VFS=local")},
         {{QStringLiteral("Print"), QStringLiteral("ctrl+p"), {}, false}}},
        {QStringLiteral("gtk3-widget-factory"),
         QStringLiteral("gtk3-widget-factory"),
         {},
         {},
         {{QStringLiteral("Font chooser"), {}, QStringLiteral("Sans Regular"), true}}},
        {QStringLiteral("geany"),
         QStringLiteral("geany"),
         // Its own settings folder: no session of the machine's user.
         {QStringLiteral("--no-session"), QStringLiteral("--no-plugins"), QStringLiteral("--new-instance")},
         {},
         // Saving an untitled document asks where.
         {{QStringLiteral("Save"), QStringLiteral("ctrl+s"), {}, false},
          {QStringLiteral("Open"), QStringLiteral("ctrl+o"), {}, false},
          {QStringLiteral("Preferences"), QStringLiteral("ctrl+alt+p"), {}, false}}},
        // GTK 3 file dialogs over a large window. A document named at the
        // start skips its welcome screen.
        {QStringLiteral("inkscape"),
         QStringLiteral("inkscape"),
         {QStringLiteral("/usr/share/inkscape/templates/default.svg")},
         {},
         {{QStringLiteral("Save As"), QStringLiteral("ctrl+shift+s"), {}, false},
          {QStringLiteral("Open"), QStringLiteral("ctrl+o"), {}, false}},
         false,
         false,
         {},
         false,
         false,
         true},
        // Like xfce4-terminal, it makes its menus' items anew as they open.
        {QStringLiteral("thunar"),
         QStringLiteral("thunar"),
         {},
         {},
         {},
         true,
         true,
         {},
         false,
         false,
         false,
         false,
         true},
        // Fills its menus as they first open, and makes their items anew
        // each time. No server: a terminal already running would take the
        // window.
        {QStringLiteral("xfce4-terminal"),
         QStringLiteral("xfce4-terminal"),
         {QStringLiteral("--disable-server")},
         {},
         {},
         false,
         true,
         {},
         false,
         false,
         false,
         false,
         true},
        // Its header bar's buttons and menu publish no keys: its file
        // chooser is what it gives to measure.
        {QStringLiteral("evince"),
         QStringLiteral("evince"),
         {},
         {},
         {{QStringLiteral("Open"), QStringLiteral("ctrl+o"), {}, false}}},
        // Swing, through the accessibility bridge for Java. Its menu items
        // publish only their mnemonics: what it gives to measure is the
        // option pane it shows as it connects to its own agent, which has no
        // TLS ("Insecure connection" or Cancel).
        {QStringLiteral("jconsole (Swing)"),
         QStringLiteral("jconsole"),
         jconsoleArguments(),
         {},
         {},
         false,
         false,
         {{QStringLiteral("insecure connection prompt"), QStringLiteral("push button"), QStringLiteral("Cancel"),
           QStringLiteral("Esc")}}},
        {QStringLiteral("featherpad (Qt)"),
         QStringLiteral("featherpad"),
         {},
         {QStringLiteral("QT_ACCESSIBILITY=1"), QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1")},
         {{QStringLiteral("Save As"), QStringLiteral("ctrl+shift+s"), {}, false}}},
        // Its GTK 3 face is the one that speaks AT-SPI.
        {QStringLiteral("LibreOffice Writer"),
         QStringLiteral("soffice"),
         {QStringLiteral("--writer"), QStringLiteral("--norestore"), QStringLiteral("--nologo")},
         {QStringLiteral("SAL_USE_VCLPLUGIN=gtk3")},
         {},
         false,
         false,
         {},
         false,
         false,
         false,
         true},
        {QStringLiteral("pluma"),
         QStringLiteral("pluma"),
         {},
         {},
         {},
         false,
         false,
         // Its Print item is off while the Print dialog is open.
         {{QStringLiteral("Print again"), QStringLiteral("push button"), QStringLiteral("Print"),
           QStringLiteral("⌃P"), false, true}}},
        {QStringLiteral("firefox-esr"),
         QStringLiteral("firefox-esr"),
         {QStringLiteral("--new-instance")},
         {QStringLiteral("GNOME_ACCESSIBILITY=1")},
         {},
         false,
         false,
         {{QStringLiteral("address bar"), QStringLiteral("combo box"), QStringLiteral("enter address"),
           QStringLiteral("⌃L")},
          {QStringLiteral("tab"), QStringLiteral("page tab"), QStringLiteral("Loopback page"), QStringLiteral("⌥1-8")},
          {QStringLiteral("site pack"), QStringLiteral("push button"), QStringLiteral("Compose"),
           QStringLiteral("⌃⇧E")}},
         true},
        {QStringLiteral("chromium"),
         QStringLiteral("chromium"),
         chromiumArguments(),
         {},
         {},
         false,
         false,
         {{QStringLiteral("address bar"), QStringLiteral("entry"), QStringLiteral("Address and search bar"),
           QStringLiteral("⌃L")},
          {QStringLiteral("tab"), QStringLiteral("page tab"), QStringLiteral("Loopback page"), QStringLiteral("⌥1-8")},
          {QStringLiteral("site pack"), QStringLiteral("push button"), QStringLiteral("Compose"),
           QStringLiteral("⌃⇧E")},
          {QStringLiteral("context menu"), QStringLiteral("menu item"), QStringLiteral("Reload"),
           QStringLiteral("⌃R"), true},
          {QStringLiteral("context menu"), QStringLiteral("menu item"), QStringLiteral("View page source"),
           QStringLiteral("⌃U"), true}},
         true},
    };
}

const char kLoopbackPage[] = R"(<!doctype html>
<html><head><title>Loopback page</title></head>
<body><h1>A page on this machine</h1><p>Nothing to see.</p><button>Compose</button></body></html>
)";

const char kLoopbackSitePack[] = R"({
  "name": "Loopback site",
  "sites": ["localhost"],
  "version": 1,
  "rules": [
    { "role": "AXButton", "label": "Compose", "keys": "⌃ ⇧ E", "text": "Compose a message" }
  ]
})";

bool harmful(const QString& name) {
    static const QRegularExpression words(
        QStringLiteral("\\b(quit|exit|close|print|revert|reload|new window|full ?screen|log ?out|restart|detach|"
                       "inspector|save all|preferences|properties|menu ?bar|tool ?bar|status ?bar|contents|help|"
                       "execute|run|compile|build|text document|templates)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return words.match(name).hasMatch();
}

bool isMnemonic(const QString& binding, const QString& name) {
    static const QRegularExpression alt(QStringLiteral("^Alt\\+(\\w)$"));
    const auto m = alt.match(binding);
    return m.hasMatch() && name.contains(m.captured(1), Qt::CaseInsensitive);
}

bool isDialogRole(const QString& role) {
    return role == u"dialog" || role == u"file chooser" || role == u"font chooser" || role == u"color chooser" ||
           role == u"alert";
}

bool isMenuItemRole(const QString& role) {
    return role == u"menu item" || role == u"check menu item" || role == u"radio menu item";
}

QString plainName(QString name) {
    name = name.trimmed();
    if (name.endsWith(QStringLiteral("…"))) name.chop(1);
    if (name.endsWith(QStringLiteral("..."))) name.chop(3);
    return name.trimmed().toLower();
}

}  // namespace tipwell::bench
