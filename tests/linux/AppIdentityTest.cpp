// Which desktop-file id names a process, from what its windows and /proc
// tell, against folders of desktop files shaped like Debian's own.

#include "ZeroEnded.h"
#include "platform/linux/AppIdentity.h"
#include "platform/linux/DesktopFileIndex.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>

namespace tipwell {
namespace {

using AppIdentity::Source;

using test::zeroEnded;

bool write(const QString& path, const QByteArray& text) {
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

QByteArray app(const char* exec, const char* extra = "") {
    return QByteArray("[Desktop Entry]\nType=Application\nName=App\nExec=") + exec + "\n" + extra;
}

class AppIdentityTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const std::vector<std::pair<QString, QByteArray>> files = {
            {"sys/org.xfce.mousepad.desktop", app("mousepad %U", "Name=Mousepad\n")},
            {"sys/org.xfce.mousepad-settings.desktop", app("mousepad --preferences")},
            {"sys/chromium.desktop", app("/usr/bin/chromium %U", "StartupWMClass=chromium\n")},
            // The user's own copy wins over the system's.
            {"home/chromium.desktop", app("/usr/bin/chromium %U", "Name=My Chromium\nStartupWMClass=chromium\n")},
            {"sys/firefox-esr.desktop", app("/usr/lib/firefox-esr/firefox-esr %u", "StartupWMClass=firefox-esr\n")},
            {"sys/thunar.desktop", app("thunar %U")},
            {"sys/thunar-bulk-rename.desktop", app("thunar --bulk-rename %F")},
            {"sys/geany.desktop", app("geany %F")},
            {"sys/org.gnome.Evince.desktop", app("evince %U")},
            {"sys/org.gnome.Evince-previewer.desktop", app("evince-previewer %U", "NoDisplay=true\n")},
            {"sys/libreoffice-writer.desktop", app("libreoffice --writer %U", "StartupWMClass=libreoffice-writer\n")},
            {"sys/libreoffice-startcenter.desktop", app("libreoffice %U", "StartupWMClass=libreoffice-startcenter\n")},
            {"sys/gtk3-widget-factory.desktop", app("gtk3-widget-factory", "NoDisplay=true\n")},
            {"sys/kde4/okular.desktop", app("okular %U")},
            {"sys/org.example.Tool.desktop", app("env GTK_THEME=Adwaita:dark /opt/tool/bin/tool-bin %F")},
            {"sys/org.example.Spaced.desktop", app("\"/opt/My Apps/spaced\" %U")},
            {"sys/org.flatpak.Demo.desktop", app("/usr/bin/flatpak run --branch=stable org.flatpak.Demo")},
            {"sys/todo_todo.desktop", app("/snap/bin/todo")},
            {"sys/editor-a.desktop", app("sharededit")},
            {"sys/editor-b.desktop", app("sharededit --b")},
            {"sys/org.a.Viewer.desktop", app("viewer-a")},
            {"sys/org.b.viewer.desktop", app("viewer-b")},
            {"sys/org.example.Gone.desktop", app("gone")},
            {"home/org.example.Gone.desktop", app("gone", "Hidden=true\n")},
            {"sys/weblink.desktop", "[Desktop Entry]\nType=Link\nName=Web\nURL=https://example.org\n"},
        };
        for (const auto& [name, text] : files) ASSERT_TRUE(write(dir.filePath(name), text)) << name.toStdString();
        age({"home", "sys", "sys/kde4"}, 60);
    }

    // Dates the folders back, as an installation long ago left them (a
    // change within the same clock tick as a read is read twice).
    void age(std::initializer_list<const char*> folders, int seconds) {
        const timespec now = {::time(nullptr) - seconds, 0};
        const timespec times[2] = {now, now};
        for (const char* f : folders) ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dir.filePath(f)).constData(), times, 0), 0);
    }

    QString sys(const char* name) const { return dir.filePath(QStringLiteral("sys/") + QLatin1String(name)); }

    QTemporaryDir dir;
    // Waiting for every read, so that each question sees the folders as they are.
    DesktopFileIndex index{{dir.filePath("home"), dir.filePath("sys")}, std::chrono::milliseconds(0),
                           QStringLiteral("en_US"), std::chrono::seconds(30)};
};

TEST_F(AppIdentityTest, EachWayOfFindingTheDesktopFileNamesTheApplicationByIt) {
    struct Case {
        const char* name;
        AppIdentity::WindowFacts window;
        AppIdentity::ProcessFacts process;
        QString id;
        Source source;
        bool file = true;  // the desktop file is among the folders
    };
    const auto proc = [](const char* exe, QByteArray environ = {}, QByteArray cgroup = {},
                         std::optional<QByteArray> flatpak = std::nullopt) {
        return AppIdentity::ProcessFacts{4242, environ, cgroup, flatpak, QString::fromLatin1(exe)};
    };
    const auto win = [](std::optional<QString> property, std::optional<QString> cls, std::optional<QString> name) {
        return AppIdentity::WindowFacts{property, cls, name};
    };
    const QByteArray mousepadHint = "GIO_LAUNCHED_DESKTOP_FILE=" + sys("org.xfce.mousepad.desktop").toUtf8();
    const std::vector<Case> cases = {
        {"GTK application id", win("org.xfce.mousepad", "Mousepad", "mousepad"), proc("mousepad"),
         "org.xfce.mousepad", Source::windowProperty},
        {"before the GTK property: the reverse-DNS file of the class (Exec is ambiguous)",
         win(std::nullopt, "Mousepad", "mousepad"), proc("mousepad"), "org.xfce.mousepad", Source::className},
        {"a GTK id without a desktop file gives way to Exec", win("org.gtk.WidgetFactory", "Gtk3-widget-factory", "gtk3-widget-factory"),
         proc("gtk3-widget-factory"), "gtk3-widget-factory", Source::exec},
        {"StartupWMClass equal to the instance name", win(std::nullopt, "Chromium", "chromium"), proc("chromium"),
         "chromium", Source::startupWmClass},
        {"StartupWMClass equal to the class", win(std::nullopt, "firefox-esr", "Navigator"), proc("firefox-esr"),
         "firefox-esr", Source::startupWmClass},
        {"one of several files of a program by StartupWMClass", win(std::nullopt, "libreoffice-writer", "libreoffice"),
         proc("soffice.bin"), "libreoffice-writer", Source::startupWmClass},
        {"the lower-cased class as a file name (Exec is ambiguous)", win(std::nullopt, "Thunar", "thunar"),
         proc("thunar"), "thunar", Source::className},
        {"the one file whose Exec runs the program", win(std::nullopt, "Evince", "evince"), proc("evince"),
         "org.gnome.Evince", Source::exec},
        {"Exec past env and its variables", win(std::nullopt, "Tool-bin", "tool-bin"), proc("tool-bin"),
         "org.example.Tool", Source::exec},
        {"a quoted Exec program", win(std::nullopt, "Spaced", "spaced"), proc("spaced"), "org.example.Spaced",
         Source::exec},
        {"a KDE property naming a file in a subfolder", win("kde4-okular", "okular", "okular"), proc("okular"),
         "kde4-okular", Source::windowProperty},
        {"GIO's hint left for this process", win(std::nullopt, "Whatever", "whatever"),
         proc("whatever", zeroEnded({mousepadHint.constData(), "GIO_LAUNCHED_DESKTOP_FILE_PID=4242"})),
         "org.xfce.mousepad", Source::launcher},
        {"GIO's hint inherited from another process", win(std::nullopt, std::nullopt, std::nullopt),
         proc("bash", zeroEnded({mousepadHint.constData(), "GIO_LAUNCHED_DESKTOP_FILE_PID=17"})), "bash",
         Source::fallback},
        {"BAMF's hint naming a file in a subfolder", win(std::nullopt, "X", "x"),
         proc("x", zeroEnded({("BAMF_DESKTOP_FILE_HINT=" + sys("kde4/okular.desktop").toUtf8()).constData()})),
         "kde4-okular", Source::launcher},
        {"Flatpak's info file", win(std::nullopt, "Demo", "demo"),
         proc("demo", {}, {}, QByteArray("[Application]\nname=org.flatpak.Demo\nruntime=x\n")), "org.flatpak.Demo",
         Source::sandbox},
        {"Flatpak's cgroup", win(std::nullopt, "Demo", "demo"),
         proc("demo", {}, "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-flatpak-org.flatpak.Demo-2781.scope\n"),
         "org.flatpak.Demo", Source::sandbox},
        {"Flatpak's scope on the last line of a cgroup v1 file", win(std::nullopt, "Demo", "demo"),
         proc("demo", {}, "12:pids:/user.slice/user-1000.slice\n3:cpu,cpuacct:/\n"
                          "1:name=systemd:/user.slice/app.slice/app-flatpak-org.flatpak.Demo-2781.scope\n"),
         "org.flatpak.Demo", Source::sandbox},
        {"Flatpak's cgroup with an escaped dash", win(std::nullopt, "X", "x"),
         proc("x", {}, "0::/user.slice/app.slice/app-flatpak-org.my\\x2dapp.Demo-12.scope\n"), "org.my-app.Demo",
         Source::sandbox, false},
        {"the sandbox's FLATPAK_ID without an exported file", win(std::nullopt, "Other", "other"),
         proc("other", zeroEnded({"FLATPAK_ID=org.other.App"})), "org.other.App", Source::sandbox, false},
        {"Snap's cgroup", win(std::nullopt, "Todo", "todo"),
         proc("todo", {}, "0::/user.slice/user-1000.slice/user@1000.service/app.slice/snap.todo.todo-2f3a5b6c-1d2e-4f50-8a9b-0c1d2e3f4a5b.scope\n"),
         "todo_todo", Source::sandbox},
        {"Snap's name alone", win(std::nullopt, "T", "t"), proc("t", zeroEnded({"SNAP_NAME=todo"})), "todo_todo",
         Source::sandbox},
        {"two files run the program and the class names neither", win(std::nullopt, "Sharededit", "sharededit"),
         proc("sharededit"), "Sharededit", Source::fallback},
        {"two reverse-DNS files end in the class", win(std::nullopt, "Viewer", "viewer"), proc("viewer"), "Viewer",
         Source::fallback},
        {"a property with a path out of the folders", win("../../../sys/geany", "Xyz", "xyz"), proc("xyz"), "Xyz",
         Source::fallback},
        {"a file hidden by the user's own copy", win("org.example.Gone", "Gone", "gone"), proc("gone"), "Gone",
         Source::fallback},
        {"a link is no application", win("weblink", "Weblink", "weblink"), proc("nothing"), "Weblink",
         Source::fallback},
        {"no window: the executable", win(std::nullopt, std::nullopt, std::nullopt), proc("daemon-x"), "daemon-x",
         Source::fallback},
        {"nothing at all: the pid", win(std::nullopt, std::nullopt, std::nullopt), proc(""), "4242", Source::fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AppIdentity::Names names = AppIdentity::resolve(c.process, c.window, index);
        EXPECT_EQ(names.id, c.id);
        EXPECT_EQ(names.source, c.source);
        EXPECT_EQ(names.final(), c.source != Source::fallback);
        EXPECT_EQ(names.desktopFile.has_value(), c.source != Source::fallback && c.file);
    }
}

TEST_F(AppIdentityTest, TheUsersOwnFileNamesAndLocatesTheApplication) {
    const auto names = AppIdentity::resolve({1, {}, {}, {}, "chromium"}, {std::nullopt, "Chromium", "chromium"}, index);
    EXPECT_EQ(names.name, "My Chromium");
    EXPECT_EQ(names.desktopFile, dir.filePath("home/chromium.desktop"));
    // Without a desktop file the window class names it.
    EXPECT_EQ(AppIdentity::resolve({1, {}, {}, {}, "q"}, {std::nullopt, "Quux", "quux"}, index).name, "Quux");
}

TEST_F(AppIdentityTest, AFallbackBecomesTheDesktopIdOnceTheWindowTellsIt) {
    const AppIdentity::ProcessFacts process{7, {}, {}, {}, "notes-bin"};
    const auto early = AppIdentity::resolve(process, {std::nullopt, "Notes", "notes"}, index);
    EXPECT_EQ(early.id, "Notes");
    EXPECT_FALSE(early.final());

    ASSERT_TRUE(write(sys("org.example.Notes.desktop"), app("/opt/notes/run-notes")));
    const auto later = AppIdentity::resolve(process, {"org.example.Notes", "Notes", "notes"}, index);
    EXPECT_EQ(later.id, "org.example.Notes");
    EXPECT_TRUE(later.final());
}

TEST_F(AppIdentityTest, TheFoldersAreReadOnceAndAgainOnlyWhenOneChanges) {
    const AppIdentity::ProcessFacts process{7, {}, {}, {}, "fresh"};
    for (int i = 0; i < 50; ++i) AppIdentity::resolve(process, {std::nullopt, "Fresh", "fresh"}, index);
    EXPECT_EQ(index.scanCount(), 1);
    EXPECT_EQ(AppIdentity::resolve(process, {std::nullopt, "Fresh", "fresh"}, index).id, "Fresh");

    // A file installed into a subfolder made after the first read.
    ASSERT_TRUE(write(sys("vendor/fresh.desktop"), app("fresh")));
    age({"sys", "sys/vendor"}, 30);
    EXPECT_EQ(AppIdentity::resolve(process, {std::nullopt, "Fresh", "fresh"}, index).id, "vendor-fresh");
    EXPECT_EQ(index.scanCount(), 2);
}

TEST(DesktopFileIndex, ExecNamesTheProgramItRuns) {
    struct Case {
        const char* exec;
        const char* program;
    };
    for (const Case& c : std::vector<Case>{{"mousepad %U", "mousepad"},
                                           {"/usr/lib/firefox-esr/firefox-esr %u", "firefox-esr"},
                                           {"env A=1 B=2 /opt/x/bin/prog --flag", "prog"},
                                           {"/usr/bin/env -u LANG FOO=bar prog", "prog"},
                                           {"\"/opt/My Apps/spaced\" %F", "spaced"},
                                           {"\"/opt/with \\\"quote\\\"/q\"", "q"},
                                           {"  geany   %F", "geany"},
                                           {"", ""},
                                           {"env", ""}}) {
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(DesktopFileIndex::execProgram(QString::fromUtf8(c.exec)), QString::fromUtf8(c.program));
    }
}

}  // namespace
}  // namespace tipwell
