// How good the running program's hints are on real applications. On the
// desktop harness it starts applications from Debian and the real `tipwell`
// beside them (Strict mode, so every hint is logged as shown), clicks
// elements whose shortcut the application itself publishes over AT-SPI and
// compares the program's debug log with it: menu items with a key binding,
// toolbar buttons named like such a menu item, a dialog's default button
// (↩) and its Cancel or Close button (Esc). Prints right, wrong and missing
// per application and in total, the time from the click's release to its
// log line, and one line per click that was not right.
//
//   hint_quality [--loaded] [--apps=mousepad,geany] [--items=N] [--list]
//
// --loaded keeps every core busy meanwhile; --list prints what would be
// clicked and clicks nothing. Applications that are not installed are
// skipped with a note; none is installed here.

#include "AccessibleTree.h"
#include "DesktopSession.h"
#include "KeyBinding.h"
#include "RunningProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

namespace tipwell::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::AccessibleNode;
using testing::AccessibleTree;
using testing::DesktopSession;
using testing::RunningProgram;

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

void sleepFor(std::chrono::milliseconds how) { std::this_thread::sleep_for(how); }

// A way to open a dialog of the application: keys typed into its main
// window, or a click on a button of it.
struct DialogOpener {
    QString what;
    QString keys;    // xdotool key names
    QString button;  // the name of a push button
    // Its default button only closes the dialog (no file written, nothing
    // left changed), so it may be clicked.
    bool clickDefault = false;
};

struct MeasuredApp {
    QString name;
    QString program;
    QStringList arguments;
    QStringList environment;  // NAME=value, through env(1)
    std::vector<DialogOpener> dialogs;
};

// The applications, in the order they are measured. An application whose program is
// not installed is skipped.
std::vector<MeasuredApp> applications() {
    return {
        {QStringLiteral("mousepad"),
         QStringLiteral("mousepad"),
         {},
         {},
         {{QStringLiteral("Go to line"), QStringLiteral("ctrl+l"), {}, true},
          {QStringLiteral("Save As"), QStringLiteral("ctrl+shift+s"), {}, false},
          {QStringLiteral("Open"), QStringLiteral("ctrl+o"), {}, false}}},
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

// Items that end the session, block it or leave something behind that the
// next click would meet.
bool harmful(const QString& name) {
    static const QRegularExpression words(
        QStringLiteral("\\b(quit|exit|close|print|revert|reload|new window|full ?screen|log ?out|restart|detach|"
                       "inspector|save all|preferences|properties|menu ?bar|tool ?bar|status ?bar|contents|help|"
                       "execute|run|compile|build)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return words.match(name).hasMatch();
}

// Qt publishes an item's mnemonic ("Alt+D" for "&Delete") when it has no
// shortcut; a mnemonic works only while its menu is open.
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

// The menu-item name a toolbar button is compared with: without an ellipsis.
QString plainName(QString name) {
    name = name.trimmed();
    if (name.endsWith(QStringLiteral("…"))) name.chop(1);
    if (name.endsWith(QStringLiteral("..."))) name.chop(3);
    return name.trimmed().toLower();
}

enum class Verdict { right, wrong, missing };

struct Outcome {
    QString app;
    QString element;  // what was clicked, as the application names it
    QString expected;
    QString got;  // the keys and the element the log names, "none", or "no line"
    Verdict verdict = Verdict::missing;
    std::optional<double> milliseconds;
    // The logged hint is a key without modifiers (↩, Esc): the program holds
    // such a hint back for the double-click interval.
    bool plainKey = false;
};

// What is to be clicked and what the application says its keys are.
struct Target {
    QString kind;  // "menu", "toolbar", "default", "cancel"
    AccessibleNode node;
    QString expected;
    std::vector<AccessibleNode> menus;  // to open first, menu bar's first
};

QString describe(const Target& t) {
    return QStringLiteral("%1 %2 “%3”").arg(t.kind, t.node.role, t.node.name.trimmed());
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(i, values.size() - 1)];
}

// Clicks through XTest on a connection of its own, so that the release's
// moment is known to the millisecond (xdotool is a process start away).
class Pointer {
public:
    explicit Pointer(const QByteArray& display) : dpy_(XOpenDisplay(display.constData())) {}
    ~Pointer() {
        if (dpy_) XCloseDisplay(dpy_);
    }
    bool ok() const { return dpy_ != nullptr; }
    void move(QPoint at) {
        XTestFakeMotionEvent(dpy_, -1, at.x(), at.y(), CurrentTime);
        XSync(dpy_, False);
    }
    // A hand's click: the button held a little while. The release's moment.
    Clock::time_point click(QPoint at) {
        move(at);
        sleepFor(60ms);
        XTestFakeButtonEvent(dpy_, 1, True, CurrentTime);
        XSync(dpy_, False);
        sleepFor(80ms);
        XTestFakeButtonEvent(dpy_, 1, False, CurrentTime);
        XSync(dpy_, False);
        return Clock::now();
    }

private:
    Display* dpy_;
};

// One thread spinning per core, as long as it lives.
class Hog {
public:
    Hog() {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i) {
            threads_.emplace_back([this] {
                volatile std::uint64_t x = 0;
                while (!stop_.load(std::memory_order_relaxed)) x = x + 1;
            });
        }
    }
    ~Hog() {
        stop_ = true;
        for (std::thread& t : threads_) t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

QString machine() {
    QString model;
    QFile cpu(QStringLiteral("/proc/cpuinfo"));
    if (cpu.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : cpu.readAll().split('\n')) {
            if (line.startsWith("model name")) {
                model = QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
                break;
            }
        }
    }
    return QStringLiteral("%1 cores, %2").arg(std::thread::hardware_concurrency()).arg(model);
}

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromUtf8(file.readAll()).section(u' ', 0, 2);
}

class HintQuality {
public:
    HintQuality(DesktopSession& session, RunningProgram& program, AccessibleTree& tree, Pointer& pointer,
                int itemsPerApp)
        : session_(session), program_(program), tree_(tree), pointer_(pointer), itemsPerApp_(itemsPerApp) {}

    std::vector<Outcome> outcomes;
    QStringList notes;

    // Starts the application, measures it (or lists its targets) and ends it.
    void run(const MeasuredApp& app, bool listOnly) {
        if (QStandardPaths::findExecutable(app.program).isEmpty()) {
            notes.append(app.name + QStringLiteral(": skipped, not installed"));
            return;
        }
        out() << "== " << app.name << Qt::endl;
        QString why;
        const std::optional<qint64> pid =
            app.environment.isEmpty()
                ? session_.launchApplication(app.program, app.arguments, &why)
                : session_.launchApplication(QStringLiteral("env"), app.environment + QStringList{app.program} +
                                                                         app.arguments,
                                             &why);
        if (!pid) {
            notes.append(app.name + QStringLiteral(": skipped, ") + why);
            session_.stopTestApps();
            return;
        }
        pid_ = *pid;
        app_ = app.name;
        const auto window = session_.windowOf(pid_);
        mainWindow_ = window ? window->id : 0;
        // Registered on the accessibility bus, its widgets answering.
        if (!tree_.waitFor(pid_, [](const AccessibleNode& n) { return n.role == u"menu bar" || n.role == u"tool bar"; },
                           15s)) {
            if (tree_.shown(pid_).empty()) {
                notes.append(app.name + QStringLiteral(": skipped, no accessible widgets within 15 s"));
                session_.stopTestApps();
                return;
            }
        }
        sleepFor(500ms);
        const std::vector<Target> targets = collect();
        out() << "  " << targets.size() << " elements with a published shortcut" << Qt::endl;
        if (listOnly) {
            for (const Target& t : targets) out() << "  " << describe(t) << " -> " << t.expected << Qt::endl;
        } else {
            // The program reads an application's menus when it comes to the
            // front; the first click waits for nothing else.
            activate();
            sleepFor(1s);
            for (const Target& t : targets) {
                if (t.kind == u"menu") {
                    measureMenuItem(t);
                } else if (const auto now = waitShown(t.node, 3s)) {
                    // Where it is now: an earlier click may have moved it.
                    measure(t, *now);
                } else {
                    notes.append(app_ + QStringLiteral(": “%1” did not show").arg(t.node.name.trimmed()));
                }
                settle();
            }
        }
        for (const DialogOpener& opener : app.dialogs) dialog(opener, listOnly);
        session_.stopTestApps();
        pid_ = 0;
    }

private:
    void activate() {
        if (mainWindow_) session_.xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                           QString::number(mainWindow_)});
    }

    bool frontIsMain() {
        const auto front = session_.windowOf(pid_);
        return front && front->id == mainWindow_;
    }

    // Whatever the click opened goes: a menu, a search bar, a dialog.
    void settle() {
        sleepFor(300ms);
        for (int i = 0; i < 3; ++i) {
            session_.xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            if (testing::waitUntil([&] { return frontIsMain(); }, 1500ms, 50ms)) break;
        }
        if (!frontIsMain()) notes.append(app_ + QStringLiteral(": a window stayed open after a click"));
        activate();
        // No double click with the next one.
        sleepFor(250ms);
    }

    std::vector<Target> collect() {
        const std::vector<AccessibleNode> nodes = tree_.everything(pid_);
        QHash<QString, const AccessibleNode*> byPath;
        for (const AccessibleNode& n : nodes) byPath.insert(n.path, &n);
        std::vector<Target> targets;
        std::map<QString, QString> menuKeys;  // plain name → keys
        int items = 0;
        for (const AccessibleNode& n : nodes) {
            if (!isMenuItemRole(n.role) || !n.ancestorRoles.contains(QStringLiteral("menu bar"))) continue;
            const auto keys = fromKeyBinding(n.keyBinding);
            if (!keys || isMnemonic(n.keyBinding, n.name) || !n.sensitive || n.name.trimmed().isEmpty()) continue;
            menuKeys.emplace(plainName(n.name), *keys);
            if (harmful(n.name) || items >= itemsPerApp_) continue;
            Target t{QStringLiteral("menu"), n, *keys, {}};
            // What opens the menus it is in, the menu bar's title first: GTK's
            // menus, or Qt's menu items that hold a popup menu.
            for (const AccessibleNode* p = byPath.value(n.parentPath); p && p->role != u"menu bar";
                 p = byPath.value(p->parentPath)) {
                if (p->role == u"menu" || isMenuItemRole(p->role)) t.menus.insert(t.menus.begin(), *p);
            }
            // A submenu's submenu is beyond a hand's patience.
            if (t.menus.empty() || t.menus.size() > 2) continue;
            targets.push_back(t);
            ++items;
        }
        for (const AccessibleNode& n : nodes) {
            if ((n.role != u"push button" && n.role != u"toggle button") || !n.showing || n.extents.isEmpty() ||
                !n.ancestorRoles.contains(QStringLiteral("tool bar")) || harmful(n.name)) {
                continue;
            }
            const auto keys = menuKeys.find(plainName(n.name));
            if (keys != menuKeys.end() && n.sensitive) targets.push_back({QStringLiteral("toolbar"), n, keys->second, {}});
        }
        return targets;
    }

    // Clicks the element where it is now and judges the log line the click
    // brought.
    void measure(const Target& t, const AccessibleNode& now) {
        Outcome o{app_, describe(t), t.expected, QStringLiteral("no line"), Verdict::missing, std::nullopt};
        const qsizetype before = program_.logLines().size();
        const auto released = pointer_.click(now.extents.center());
        const auto line = nextLine(before, 3s);
        if (line) {
            o.milliseconds = std::chrono::duration<double, std::milli>(line->second - released).count();
            judge(line->first, o);
        }
        out() << QStringLiteral("  %1 %2 expected %3, got %4, %5 ms")
                     .arg(o.verdict == Verdict::right ? QStringLiteral("right  ")
                          : o.verdict == Verdict::wrong ? QStringLiteral("wrong  ")
                                                        : QStringLiteral("missing"),
                          o.element, o.expected, o.got,
                          o.milliseconds ? QString::number(*o.milliseconds, 'f', 1) : QStringLiteral("-"))
              << Qt::endl;
        outcomes.push_back(o);
    }

    void measureMenuItem(const Target& t) {
        activate();
        for (const AccessibleNode& menu : t.menus) {
            const auto shown = waitShown(menu, 3s);
            if (!shown) {
                notes.append(app_ + QStringLiteral(": menu “%1” did not show").arg(menu.name));
                return;
            }
            const qsizetype before = program_.logLines().size();
            pointer_.click(shown->extents.center());
            // Its own line first, so that the item's is the next one.
            nextLine(before, 2s);
        }
        const auto item = waitShown(t.node, 3s);
        if (!item) {
            notes.append(app_ + QStringLiteral(": “%1” did not show in its menu").arg(t.node.name.trimmed()));
            return;
        }
        if (!item->sensitive) {
            notes.append(app_ + QStringLiteral(": “%1” was off when its menu opened").arg(t.node.name.trimmed()));
            return;
        }
        // A menu that has just appeared may not yet answer a hit test at its place.
        sleepFor(200ms);
        measure(t, *item);
    }

    std::optional<AccessibleNode> waitShown(const AccessibleNode& node, std::chrono::milliseconds deadline) {
        std::optional<AccessibleNode> fresh;
        testing::waitUntil(
            [&] {
                fresh = tree_.reread(node);
                return fresh && fresh->showing && !fresh->extents.isEmpty() && fresh->extents.x() > -10000;
            },
            deadline, 30ms);
        if (!fresh || !fresh->showing || fresh->extents.isEmpty()) return std::nullopt;
        return fresh;
    }

    // The first line the log gained after `before` lines, and when it came.
    std::optional<std::pair<QString, Clock::time_point>> nextLine(qsizetype before, std::chrono::milliseconds deadline) {
        const QByteArray path = QFile::encodeName(program_.debugLog());
        const auto end = Clock::now() + deadline;
        off_t seen = -1;
        while (Clock::now() < end) {
            struct stat st {};
            if (::stat(path.constData(), &st) == 0 && st.st_size != seen) {
                seen = st.st_size;
                const auto at = Clock::now();
                const QStringList lines = program_.logLines();
                if (lines.size() > before) return std::make_pair(lines[before], at);
            }
            sleepFor(1ms);
        }
        return std::nullopt;
    }

    static void judge(const QString& line, Outcome& o) {
        // "<time> <action> <role> “<title>” @<application> -> <verdict>"
        static const QRegularExpression shape(QStringLiteral("^\\S+ \\S+ (.*) @\\S+ -> (.*)$"));
        static const QRegularExpression hint(QStringLiteral("^\\[(.+?)\\] "));
        const auto m = shape.match(line);
        if (!m.hasMatch()) {
            o.got = line;
            return;
        }
        const QString element = m.captured(1);
        const QString verdict = m.captured(2);
        const auto h = hint.match(verdict);
        if (!h.hasMatch()) {
            o.got = verdict + QStringLiteral(" (") + element + u')';
            return;
        }
        const QString keys = fromHintKeys(h.captured(1)).value_or(h.captured(1));
        static const QRegularExpression modifier(QStringLiteral("^[⌃⌥⇧⌘]"));
        o.plainKey = !modifier.match(keys).hasMatch();
        o.got = keys + QStringLiteral(" (") + element + u')';
        o.verdict = keys == o.expected ? Verdict::right : Verdict::wrong;
    }

    void dialog(const DialogOpener& opener, bool listOnly) {
        // Opens the dialog; its buttons as they are before any press.
        auto open = [&]() -> std::vector<AccessibleNode> {
            activate();
            if (!opener.keys.isEmpty()) {
                session_.xdotool({QStringLiteral("key"), opener.keys});
            } else {
                const auto button = tree_.waitForNamed(pid_, opener.button, 5s, QStringLiteral("push button"));
                if (!button) return {};
                const qsizetype before = program_.logLines().size();
                pointer_.click(button->extents.center());
                nextLine(before, 3s);
            }
            if (!testing::waitUntil([&] { return !frontIsMain(); }, 5s, 50ms)) return {};
            std::vector<AccessibleNode> buttons;
            testing::waitUntil(
                [&] {
                    buttons.clear();
                    for (const AccessibleNode& n : tree_.shown(pid_)) {
                        if (n.role == u"push button" && !n.ancestorRoles.isEmpty() &&
                            isDialogRole(n.ancestorRoles.front()) && !n.extents.isEmpty())
                            buttons.push_back(n);
                    }
                    return !buttons.empty();
                },
                5s, 100ms);
            return buttons;
        };
        std::vector<AccessibleNode> buttons = open();
        if (buttons.empty()) {
            notes.append(app_ + QStringLiteral(": the %1 dialog did not open").arg(opener.what));
            settle();
            return;
        }
        std::vector<Target> targets;
        for (const AccessibleNode& b : buttons) {
            if (b.isDefault && b.sensitive) {
                if (opener.clickDefault) targets.push_back({QStringLiteral("default"), b, QStringLiteral("↩"), {}});
            } else if (b.name == u"Cancel" || b.name == u"Close") {
                targets.insert(targets.begin(), {QStringLiteral("cancel"), b, QStringLiteral("Esc"), {}});
            }
        }
        for (std::size_t i = 0; i < targets.size(); ++i) {
            Target t = targets[i];
            t.node.role = opener.what + QStringLiteral(" button");
            if (listOnly) {
                out() << "  " << describe(t) << " -> " << t.expected << Qt::endl;
                continue;
            }
            if (i > 0) {
                buttons = open();
                const auto again = std::find_if(buttons.begin(), buttons.end(),
                                                [&](const AccessibleNode& b) { return b.name == targets[i].node.name; });
                if (again == buttons.end()) {
                    notes.append(app_ + QStringLiteral(": the %1 dialog did not open again").arg(opener.what));
                    break;
                }
                t.node.extents = again->extents;
            }
            sleepFor(300ms);
            measure(t, t.node);
            settle();
        }
        if (listOnly || targets.empty()) settle();
    }

    DesktopSession& session_;
    RunningProgram& program_;
    AccessibleTree& tree_;
    Pointer& pointer_;
    int itemsPerApp_;
    qint64 pid_ = 0;
    quint64 mainWindow_ = 0;
    QString app_;
};

void report(const std::vector<Outcome>& outcomes, const QStringList& order) {
    auto summary = [](const QString& title, const std::vector<const Outcome*>& of) {
        int right = 0, wrong = 0, missing = 0;
        std::vector<double> times, chords, plain;
        for (const Outcome* o : of) {
            if (o->verdict == Verdict::right) ++right;
            else if (o->verdict == Verdict::wrong) ++wrong;
            else ++missing;
            if (!o->milliseconds) continue;
            times.push_back(*o->milliseconds);
            (o->plainKey ? plain : chords).push_back(*o->milliseconds);
        }
        auto figures = [](const std::vector<double>& t) {
            if (t.empty()) return QStringLiteral("none");
            return QStringLiteral("median %1 ms, p90 %2 ms (%3)")
                .arg(percentile(t, 0.5), 0, 'f', 1)
                .arg(percentile(t, 0.9), 0, 'f', 1)
                .arg(t.size());
        };
        out() << QStringLiteral("%1: %2 clicks, right %3, wrong %4, missing %5 (%6 % right)")
                     .arg(title)
                     .arg(of.size())
                     .arg(right)
                     .arg(wrong)
                     .arg(missing)
                     .arg(of.empty() ? 0.0 : 100.0 * right / static_cast<double>(of.size()), 0, 'f', 0)
              << Qt::endl
              << "    click to log line: all " << figures(times) << "; hints with a modifier or none "
              << figures(chords) << "; plain-key hints " << figures(plain) << Qt::endl;
    };
    out() << Qt::endl << "== results" << Qt::endl;
    std::vector<const Outcome*> all;
    for (const QString& app : order) {
        std::vector<const Outcome*> of;
        for (const Outcome& o : outcomes) {
            if (o.app == app) of.push_back(&o);
        }
        if (of.empty()) continue;
        summary(app, of);
        for (const Outcome* o : of) {
            if (o->verdict == Verdict::right) continue;
            out() << QStringLiteral("  %1  %2  expected %3  got %4")
                         .arg(o->verdict == Verdict::wrong ? QStringLiteral("wrong  ") : QStringLiteral("missing"),
                              o->element, o->expected, o->got)
                  << Qt::endl;
        }
        all.insert(all.end(), of.begin(), of.end());
    }
    summary(QStringLiteral("total"), all);
}

int run(int argc, char** argv) {
    bool loaded = false, listOnly = false;
    int items = 25;
    QStringList only;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == u"--loaded") loaded = true;
        else if (a == u"--list") listOnly = true;
        else if (a.startsWith(QLatin1String("--items="))) items = a.mid(8).toInt();
        else if (a.startsWith(QLatin1String("--apps="))) only = a.mid(7).split(u',', Qt::SkipEmptyParts);
        else {
            std::fprintf(stderr, "usage: hint_quality [--loaded] [--apps=mousepad,geany] [--items=N] [--list]\n");
            return 2;
        }
    }
    testing::ensureApplication();
    QString why;
    bool noXServer = false;
    testing::DesktopOptions options;
    options.windowManager = true;
    options.accessibilityOn = true;
    options.width = 1600;
    options.height = 1000;
    const auto session = DesktopSession::start(&why, &noXServer, options);
    if (!session) {
        std::fprintf(stderr, "the desktop did not start: %s\n", qPrintable(why));
        return 1;
    }
    // mousepad shows its toolbar.
    QDir().mkpath(session->configFolder() + QStringLiteral("/glib-2.0/settings"));
    QFile keyfile(session->configFolder() + QStringLiteral("/glib-2.0/settings/keyfile"));
    if (keyfile.open(QIODevice::WriteOnly)) keyfile.write("[org/xfce/mousepad/preferences/window]\ntoolbar-visible=true\n");
    keyfile.close();

    RunningProgram::Options programOptions;
    programOptions.settings = QJsonObject{{QStringLiteral("onboarded"), true},
                                          {QStringLiteral("debugLog"), true},
                                          {QStringLiteral("mode"), QStringLiteral("strict")},
                                          {QStringLiteral("bubbleSeconds"), 0.5}};
    const auto program = RunningProgram::start(*session, programOptions, &why);
    if (!program) {
        std::fprintf(stderr, "tipwell did not start: %s\n", qPrintable(why));
        return 1;
    }
    const auto tree = AccessibleTree::connect(&why);
    if (!tree) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    Pointer pointer(session->display());
    if (!pointer.ok()) {
        std::fprintf(stderr, "cannot reach the X server\n");
        return 1;
    }
    // The program's event tap starts a moment after the process: until a
    // click on an application of the session is logged, nothing is measured.
    {
        QString startWhy;
        const auto pid = session->launchApplication(QStringLiteral("gtk3-widget-factory"), {}, &startWhy);
        const auto window = pid ? session->windowOf(*pid) : std::nullopt;
        if (!window || !program->clickUntilHeard(window->geometry.center(), 30s)) {
            std::fprintf(stderr, "the program logged no click: %s\n", qPrintable(startWhy + program->output()));
            return 1;
        }
        session->stopTestApps();
    }

    out() << "machine: " << machine() << "; load average before: " << loadAverage()
          << (loaded ? "; a CPU hog per core" : "; idle") << Qt::endl;
    std::optional<Hog> hog;
    if (loaded) hog.emplace();
    HintQuality quality(*session, *program, *tree, pointer, items);
    QStringList order;
    for (const MeasuredApp& app : applications()) {
        if (!only.isEmpty() && !only.contains(app.program) && !only.contains(app.name)) continue;
        order.append(app.name);
        quality.run(app, listOnly);
    }
    const QString loadAfter = loadAverage();
    hog.reset();
    if (!program->running()) quality.notes.append(QStringLiteral("the program ended during the run"));
    if (!listOnly) report(quality.outcomes, order);
    out() << "load average at the end: " << loadAfter << Qt::endl;
    for (const QString& note : quality.notes) out() << "note: " << note << Qt::endl;
    return 0;
}

}  // namespace
}  // namespace tipwell::bench

int main(int argc, char** argv) { return tipwell::bench::run(argc, argv); }
