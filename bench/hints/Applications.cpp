#include "Applications.h"

#include <QRegularExpression>

namespace tipwell::bench {

std::vector<MeasuredApp> applications() {
    return {
        {QStringLiteral("mousepad"),
         QStringLiteral("mousepad"),
         {},
         {},
         {{QStringLiteral("Go to line"), QStringLiteral("ctrl+l"), {}, true},
          {QStringLiteral("Save As"), QStringLiteral("ctrl+shift+s"), {}, false},
          {QStringLiteral("Open"), QStringLiteral("ctrl+o"), {}, false}}},
        {QStringLiteral("gnome-calculator (GTK 4)"), QStringLiteral("gnome-calculator"), {}, {}, {}, false, false, true},
        {QStringLiteral("gnome-text-editor (GTK 4)"),
         QStringLiteral("gnome-text-editor"),
         {QStringLiteral("--new-window")},
         {},
         {},
         false,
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
          {QStringLiteral("Open"), QStringLiteral("ctrl+o"), {}, false}}},
        {QStringLiteral("thunar"),
         QStringLiteral("thunar"),
         {},
         {},
         {},
         true,
         true},
        {QStringLiteral("evince"), QStringLiteral("evince"), {}, {}, {}},
        // Swing, through the accessibility bridge for Java.
        {QStringLiteral("jconsole (Swing)"),
         QStringLiteral("jconsole"),
         {QStringLiteral("-J-cp"), QStringLiteral("-J/usr/share/java/java-atk-wrapper.jar"),
          QStringLiteral("-J-Djavax.accessibility.assistive_technologies=org.GNOME.Accessibility.AtkWrapper")},
         {},
         {}},
        {QStringLiteral("featherpad (Qt)"),
         QStringLiteral("featherpad"),
         {},
         {QStringLiteral("QT_ACCESSIBILITY=1"), QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1")},
         {{QStringLiteral("Save As"), QStringLiteral("ctrl+shift+s"), {}, false}}},
        {QStringLiteral("LibreOffice Writer"),
         QStringLiteral("lowriter"),
         {QStringLiteral("--norestore"), QStringLiteral("--nologo")},
         {QStringLiteral("SAL_USE_VCLPLUGIN=gtk3")},
         {}},
        {QStringLiteral("firefox-esr"),
         QStringLiteral("firefox-esr"),
         {QStringLiteral("--new-instance"), QStringLiteral("about:blank")},
         {QStringLiteral("GNOME_ACCESSIBILITY=1")},
         {}},
        {QStringLiteral("chromium"),
         QStringLiteral("chromium"),
         {QStringLiteral("--force-renderer-accessibility"), QStringLiteral("--no-first-run"),
          QStringLiteral("about:blank")},
         {},
         {}},
    };
}

bool harmful(const QString& name) {
    static const QRegularExpression words(
        QStringLiteral("\\b(quit|exit|close|print|revert|reload|new window|full ?screen|log ?out|restart|detach|"
                       "inspector|save all|preferences|properties|menu ?bar|tool ?bar|status ?bar|contents|help|"
                       "execute|run|compile|build)\\b"),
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
