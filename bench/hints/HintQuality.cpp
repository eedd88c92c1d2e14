#include "HintQuality.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

namespace tipwell::bench {

using namespace std::chrono_literals;

void HintQuality::run(const MeasuredApp& app, bool listOnly) {
    if (QStandardPaths::findExecutable(app.program).isEmpty()) {
        notes.append(app.name + QStringLiteral(": skipped, not installed"));
        return;
    }
    out() << "== " << app.name << Qt::endl;
    QString why;
    std::optional<qint64> pid;
    if (app.office) {
        pid = launchOffice(app, &why);
    } else {
        const QString program = app.environment.isEmpty() ? app.program : QStringLiteral("env");
        const QStringList arguments =
            app.environment.isEmpty() ? app.arguments : app.environment + QStringList{app.program} + app.arguments;
        QStringList withPage = arguments;
        if (app.loopbackPage && pageUrl_) withPage.append(*pageUrl_);
        pid = app.alone ? session_.launchApplicationAlone(program, withPage, &why)
                        : session_.launchApplication(program, withPage, &why);
    }
    if (!pid) {
        notes.append(app.name + QStringLiteral(": skipped, ") + why);
        session_.stopTestApps();
        return;
    }
    pid_ = *pid;
    app_ = app.name;
    const auto window = session_.windowOf(pid_);
    mainWindow_ = window ? window->id : 0;
    if (app.gtk4) {
        measureGtk4(listOnly);
        session_.stopTestApps();
        pid_ = 0;
        return;
    }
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
    if (app.opensMenusFirst) openMenus();
    const std::vector<Target> targets = app.dialogsOnly ? std::vector<Target>() : collect();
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
                measureMenuItem(t, app.remakesMenus);
            } else if (const auto now = waitShown(t.node, 3s)) {
                // Where it is now: an earlier click may have moved it.
                const QPoint shift = t.kind == u"toolbar" && app.office ? officeToolbarShift() : QPoint();
                if (!shift.isNull())
                    out() << "  (clicked " << shift.x() << "," << shift.y() << " px from where it is reported)"
                          << Qt::endl;
                measureAt(t, now->extents.center() + shift);
            } else {
                notes.append(app_ + QStringLiteral(": “%1” did not show").arg(t.node.name.trimmed()));
            }
            settle();
        }
    }
    for (const ChosenClick& c : app.chosen) chosen(c, listOnly);
    for (const DialogOpener& opener : app.dialogs) dialog(opener, listOnly);
    session_.stopTestApps();
    pid_ = 0;
}

std::optional<qint64> HintQuality::launchOffice(const MeasuredApp& app, QString* why) {
    const QString office = DesktopSession::officeProgram();
    if (office.isEmpty()) {
        *why = QStringLiteral("soffice.bin is not there");
        return std::nullopt;
    }
    const QString profile = session_.prepareOfficeProfile(office);
    QProcessEnvironment environment;
    for (const QString& pair : app.environment) {
        const qsizetype equals = pair.indexOf(u'=');
        if (equals > 0) environment.insert(pair.left(equals), pair.mid(equals + 1));
    }
    return session_.launchApplicationAlone(office, QStringList{profile} + app.arguments, why, environment);
}

QPoint HintQuality::officeToolbarShift() {
    const auto client = session_.windowOf(pid_);
    if (!client) return {};
    std::optional<QRect> frame, bar;
    std::vector<QRect> toolbars;
    for (const AccessibleNode& n : tree_.shown(pid_)) {
        if (n.role == u"frame" && n.ancestorRoles.isEmpty()) frame = n.extents;
        else if (n.role == u"menu bar" && !bar && !n.extents.isEmpty()) bar = n.extents;
        else if (n.role == u"tool bar" && !n.extents.isEmpty()) toolbars.push_back(n.extents);
    }
    if (!frame || !bar) return {};
    const bool over = std::any_of(toolbars.begin(), toolbars.end(),
                                  [&](const QRect& t) { return t.top() < bar->bottom() - 2; });
    return over ? pointer_.origin(client->id) - frame->topLeft() : QPoint();
}

void HintQuality::activate() {
    if (mainWindow_) session_.xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                       QString::number(mainWindow_)});
}

bool HintQuality::frontIsMain() {
    const auto front = session_.windowOf(pid_);
    return front && front->id == mainWindow_;
}

void HintQuality::settle() {
    sleepFor(300ms);
    for (int i = 0; i < 3; ++i) {
        // A dialog the window manager did not give the focus to (Writer's
        // file dialogs) gets it first: the Escape is for it.
        if (const auto front = session_.windowOf(pid_); front && front->id != mainWindow_)
            session_.xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(front->id)});
        session_.xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        if (testing::waitUntil([&] { return frontIsMain(); }, 1500ms, 50ms)) break;
    }
    if (!frontIsMain()) {
        const auto front = session_.windowOf(pid_);
        notes.append(app_ + QStringLiteral(": a window stayed open after a click") +
                     (front ? QStringLiteral(" (%1x%2)").arg(front->geometry.width()).arg(front->geometry.height())
                            : QString()));
    }
    activate();
    // No double click with the next one.
    sleepFor(250ms);
}

void HintQuality::openMenus() {
    activate();
    for (const AccessibleNode& n : tree_.shown(pid_)) {
        if (n.role != u"menu" || n.ancestorRoles.isEmpty() || n.ancestorRoles.back() != u"menu bar") continue;
        pointer_.click(n.extents.center());
        sleepFor(400ms);
        session_.xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        sleepFor(200ms);
    }
    activate();
}

std::vector<Target> HintQuality::collect() {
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

void HintQuality::chosen(const ChosenClick& c, bool listOnly) {
    AccessibleNode node;
    node.name = c.name;
    node.role = c.role;
    const Target t{QStringLiteral("chosen"), node, c.expected, {}};
    if (listOnly) {
        out() << "  " << describe(t) << " -> " << c.expected << Qt::endl;
        return;
    }
    auto find = [&] {
        return tree_.waitFor(
            pid_,
            [&](const AccessibleNode& n) {
                return n.role == c.role && n.showing && n.sensitive && !n.extents.isEmpty() &&
                       n.name.contains(c.name, Qt::CaseInsensitive);
            },
            // A Java virtual machine takes its time on a busy machine.
            20s);
    };
    for (int round = c.twice ? 2 : 1; round > 0; --round) {
        activate();
        sleepFor(300ms);
        if (c.inContextMenu) {
            const auto heading = tree_.waitFor(
                pid_, [](const AccessibleNode& n) { return n.role == u"heading" && n.showing; }, 5s);
            if (!heading) {
                notes.append(app_ + QStringLiteral(": the page shows no heading to open its menu on"));
                return;
            }
            const QPoint at = heading->extents.center();
            const qsizetype before = program_.logLines().size();
            session_.xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                              QStringLiteral("click"), QStringLiteral("3")});
            nextLine(before, 2s);
            sleepFor(300ms);
        }
        const auto node = find();
        if (!node) {
            notes.append(app_ + QStringLiteral(": “%1” did not show").arg(c.name));
            settle();
            return;
        }
        if (round > 1) {
            // Only to open what it opens: its hint is not counted.
            const qsizetype before = program_.logLines().size();
            pointer_.click(node->extents.center());
            nextLine(before, 3s);
        } else {
            measure(Target{QStringLiteral("chosen"), *node, c.expected, {}}, *node);
        }
        settle();
    }
}

void HintQuality::measureGtk4(bool listOnly) {
    static const QRegularExpression written(QStringLiteral("(?:\\[([^\\]]+)\\]|\\(([^()]+)\\))\\s*$"));
    std::vector<Target> targets;
    testing::waitUntil(
        [&] {
            targets.clear();
            for (const AccessibleNode& n : tree_.everything(pid_)) {
                // GTK 4 names the role "button".
                if ((n.role != u"push button" && n.role != u"button") || n.extents.isEmpty() || harmful(n.name))
                    continue;
                for (const QString& text : {n.description, n.name}) {
                    const auto m = written.match(text);
                    if (!m.hasMatch()) continue;
                    const QString binding = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
                    // A name's parentheses hold a key only with a modifier ("f(x)" is
                    // a name); a modifier alone ("Subscript [Alt]") or a choice of
                    // keys ("[^ or **]") is no key to press.
                    static const QRegularExpression modifierAlone(
                        QStringLiteral("^(alt|ctrl|control|shift|super|meta)$"),
                        QRegularExpression::CaseInsensitiveOption);
                    if ((m.captured(1).isEmpty() && !binding.contains(u'+')) || binding.contains(u' ') ||
                        modifierAlone.match(binding).hasMatch())
                        continue;
                    if (const auto keys = fromKeyBinding(binding)) {
                        targets.push_back({QStringLiteral("written"), n, *keys, {}});
                        break;
                    }
                }
            }
            return !targets.empty();
        },
        20s, 500ms);
    out() << "  " << targets.size() << " buttons with a written key" << Qt::endl;
    const auto window = session_.windowOf(pid_);
    if (!window) return;
    activate();
    sleepFor(1s);
    for (const Target& t : targets) {
        if (listOnly) {
            out() << "  " << describe(t) << " -> " << t.expected << Qt::endl;
            continue;
        }
        measureAt(t, t.node.extents.center() + window->geometry.topLeft());
        settle();
    }
}

void HintQuality::measureAt(const Target& t, QPoint at) {
    Outcome o{app_, describe(t), t.expected, QStringLiteral("no line"), Verdict::missing, std::nullopt};
    const qsizetype before = program_.logLines().size();
    const auto released = pointer_.click(at);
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

void HintQuality::measureMenuItem(const Target& t, bool remade) {
    activate();
    for (const AccessibleNode& menu : t.menus) {
        // A submenu's title is made anew with its menu's items.
        const auto shown = remade && &menu != &t.menus.front() ? shownInMenu(menu, 3s) : waitShown(menu, 3s);
        if (!shown) {
            notes.append(app_ + QStringLiteral(": menu “%1” did not show").arg(menu.name));
            return;
        }
        const qsizetype before = program_.logLines().size();
        pointer_.click(shown->extents.center());
        // Its own line first, so that the item's is the next one.
        nextLine(before, 2s);
    }
    const auto item = remade ? shownInMenu(t.node, 3s) : waitShown(t.node, 3s);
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

std::optional<AccessibleNode> HintQuality::shownInMenu(const AccessibleNode& node, std::chrono::milliseconds deadline) {
    return tree_.waitFor(
        pid_,
        [&](const AccessibleNode& n) {
            return n.role == node.role && n.name == node.name && !n.extents.isEmpty() && n.extents.x() > -10000 &&
                   n.ancestorRoles.contains(QStringLiteral("menu"));
        },
        deadline);
}

std::optional<AccessibleNode> HintQuality::waitShown(const AccessibleNode& node, std::chrono::milliseconds deadline) {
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

std::optional<std::pair<QString, Clock::time_point>> HintQuality::nextLine(qsizetype before, std::chrono::milliseconds deadline) {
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

void HintQuality::judge(const QString& line, Outcome& o) {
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

void HintQuality::dialog(const DialogOpener& opener, bool listOnly) {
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

}  // namespace tipwell::bench
