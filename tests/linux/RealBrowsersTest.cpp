// Firefox and Chromium as Debian installs them, on a page served on the
// loopback interface: a click on the toolbar's Back and Reload, the address
// bar, the page's tab, a button a site pack names, an item of the page's
// context menu and the tab strip's New Tab shows the keys a Linux user
// presses. Each browser starts on a session bus of its own (it never becomes
// the session's browser) with a fresh profile in the session's folder, its
// accessibility switched on as a screen reader's desktop has it.

#include "LoopbackPage.h"
#include "RealApplications.h"

#include <QStandardPaths>

#include <unistd.h>

namespace tipwell {
namespace {

struct Browser {
    QString program;  // as Debian installs it
    QString appId;    // the desktop-file id the program names it by
    std::function<QStringList(const QString& profile)> arguments;
    QProcessEnvironment environment;
    std::function<bool(const QString& profile)> prepare;  // writes the profile's files
};

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

Browser firefox() {
    Browser b;
    b.program = QStringLiteral("firefox-esr");
    b.appId = QStringLiteral("firefox-esr");
    b.arguments = [](const QString& profile) {
        return QStringList{QStringLiteral("--no-remote"), QStringLiteral("--new-instance"), QStringLiteral("--profile"),
                           profile};
    };
    // Firefox asks the session bus whether a screen reader runs; its bus of
    // its own cannot say.
    b.environment.insert(QStringLiteral("GNOME_ACCESSIBILITY"), QStringLiteral("1"));
    b.environment.insert(QStringLiteral("MOZ_CRASHREPORTER_DISABLE"), QStringLiteral("1"));
    b.prepare = [](const QString& profile) {
        // No first-run pages, no questions, nothing fetched from the network.
        return writeFile(profile + QStringLiteral("/user.js"), QByteArrayLiteral(R"(
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.page", 0);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("startup.homepage_welcome_url", "");
user_pref("startup.homepage_welcome_url.additional", "");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.newtabpage.enabled", false);
user_pref("browser.tabs.firefox-view", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.disabledForTesting", true);
user_pref("extensions.update.enabled", false);
user_pref("browser.safebrowsing.update.enabled", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("browser.search.update", false);
user_pref("accessibility.force_disabled", -1);
)"));
    };
    return b;
}

Browser chromium() {
    Browser b;
    b.program = QStringLiteral("chromium");
    b.appId = QStringLiteral("chromium");
    // Its profile is the default one, under the session's $XDG_CONFIG_HOME:
    // another --user-data-dir would name its windows' class after the folder.
    b.arguments = [](const QString&) {
        QStringList arguments{QStringLiteral("--ozone-platform=x11"),
                              QStringLiteral("--no-first-run"),
                              QStringLiteral("--no-default-browser-check"),
                              QStringLiteral("--force-renderer-accessibility"),
                              QStringLiteral("--disable-gpu"),
                              QStringLiteral("--password-store=basic"),
                              QStringLiteral("--disable-background-networking"),
                              QStringLiteral("--disable-component-update"),
                              QStringLiteral("--disable-sync"),
                              QStringLiteral("--disable-features=Translate,MediaRouter")};
        // Chromium's sandbox refuses root.
        if (::geteuid() == 0) arguments << QStringLiteral("--no-sandbox");
        return arguments;
    };
    // The browser's own windows (its toolbar) are read only with this on.
    b.environment.insert(QStringLiteral("ACCESSIBILITY_ENABLED"), QStringLiteral("1"));
    b.prepare = [](const QString&) { return true; };
    return b;
}

// Role and title of the first elements of a process, for a failure's message.
QString shownElements(LinuxBackend& backend, qint64 pid) {
    QStringList lines;
    std::deque<std::pair<AXElement, int>> queue{{backend.accessibility().application(qint32(pid)), 0}};
    for (int visited = 0; !queue.empty() && visited < 400; ++visited) {
        auto [e, depth] = queue.front();
        queue.pop_front();
        const QString title = AX::string(e, QStringLiteral("AXTitle")).value_or(QString()).trimmed();
        if (!title.isEmpty()) lines << QString(depth * 2, u' ') + AX::role(e) + QStringLiteral(" “") + title + u'”';
        if (depth < 25) {
            for (const AXElement& c : AX::children(e)) queue.emplace_back(c, depth + 1);
        }
    }
    return lines.join(u'\n');
}

const char kPage[] = R"(<!doctype html>
<html><head><title>Loopback page</title></head>
<body><h1>A page on this machine</h1><p>Nothing to see.</p><button>Compose</button></body></html>
)";

// A site pack whose site is the loopback page's host.
const char kSitePack[] = R"({
  "name": "Loopback site",
  "sites": ["localhost"],
  "version": 1,
  "rules": [
    { "role": "AXButton", "label": "Compose", "keys": "⌃ ⇧ E", "text": "Compose a message" }
  ]
})";

class RealBrowsers : public RealApplications {
protected:
    // One click of the table: what is clicked, and the keys its verdict must
    // start with.
    struct Case {
        QString what;
        QString action;  // as the log names the click: "click", "focusText"
        QString role;    // the element's role, as read and logged
        std::function<bool(const QString& title)> title;
        QString keys;
        // Opens what the element is in (a menu), once the browser is in front.
        std::function<void()> open = {};
        // What the click opened is closed again.
        bool escape = false;
    };

    // The centre of an element of the process with this role and a title
    // `matches` takes, where a click reaches it: a browser keeps elements of
    // hidden views (a vertical tab strip) in its tree, with frames on the
    // window.
    static std::optional<QPointF> shownElement(qint64 pid, const QString& role,
                                               const std::function<bool(const QString&)>& matches,
                                               std::chrono::milliseconds deadline) {
        std::optional<QPointF> found;
        firstWhere(
            pid,
            [&](const AXElement& e, int) {
                const QString title = AX::string(e, QStringLiteral("AXTitle")).value_or(QString()).trimmed();
                if (AX::role(e) != role || !matches(title)) return Visit::descend;
                const auto f = AX::frame(e);
                // As the program reads a click there.
                const auto under = f ? AX::element(f->center()) : std::nullopt;
                const auto hit = under ? std::optional(AX::actionable(*under, f->center())) : std::nullopt;
                if (!hit || AX::role(*hit) != role ||
                    AX::string(*hit, QStringLiteral("AXTitle")).value_or(QString()).trimmed() != title)
                    return Visit::descend;
                found = f->center();
                return Visit::take;
            },
            deadline);
        return found;
    }

    static std::function<bool(const QString&)> is(const QString& title) {
        return [title](const QString& t) { return t == title; };
    }
    static std::function<bool(const QString&)> holds(const QString& part) {
        return [part](const QString& t) { return t.contains(part, Qt::CaseInsensitive); };
    }

    // Starts the browser on the loopback page beside the program, with a
    // site pack for that page, and clicks each case's element; each click's
    // verdict must show the keys.
    void clicksShowTheLinuxKeys(const Browser& browser, const std::function<std::vector<Case>(qint64 pid)>& table) {
        if (QStandardPaths::findExecutable(browser.program).isEmpty()) {
            GTEST_SKIP() << browser.program.toStdString() << " is not installed (scripts/install-deps installs it)";
        }
        const QString home = session_->launchEnvironment().value(QStringLiteral("HOME"));
        const QString profile = home + QStringLiteral("/profiles/") + browser.program;
        ASSERT_TRUE(QDir().mkpath(profile));
        ASSERT_TRUE(browser.prepare(profile));
        const testing::LoopbackPage page{QByteArray(kPage)};
        ASSERT_TRUE(page.url()) << "no loopback port";

        RunningProgram::Options options;
        options.settings = RunningProgram::Options::strictWithLog();
        options.files.insert(QStringLiteral("Packs/loopback-site.json"), QByteArray(kSitePack));
        QString why;
        const std::unique_ptr<RunningProgram> program = RunningProgram::start(*session_, options, &why);
        ASSERT_TRUE(program) << why.toStdString();

        const auto pid = session_->launchApplicationAlone(browser.program, browser.arguments(profile) << *page.url(),
                                                          &why, browser.environment);
        ASSERT_TRUE(pid) << why.toStdString();
        // Chromium may take its first window down and map another as it
        // settles: the one that stays.
        std::optional<DesktopSession::ShownWindow> window;
        ASSERT_TRUE(waitUntil([&] { return (window = session_->windowOf(*pid)).has_value(); }, 30s));

        // Until the browser has published its toolbar and the page: its
        // first start on a busy machine takes its time.
        ASSERT_TRUE(find(*pid, QStringLiteral("AXButton"), QStringLiteral("Reload"), 60s))
            << "the browser shows:\n" << shownElements(*backend_, *pid).toStdString();
        ASSERT_TRUE(find(*pid, QStringLiteral("AXButton"), QStringLiteral("Compose"), 30s))
            << "the browser shows:\n" << shownElements(*backend_, *pid).toStdString();

        // Until the program's tap is live: a click on the page does nothing.
        ASSERT_TRUE(program->clickUntilHeard(window->geometry.center(), 30s)) << program->output().toStdString();

        const QString app = QStringLiteral("@") + browser.appId + QStringLiteral(" -> ");
        for (const Case& c : table(*pid)) {
            SCOPED_TRACE(c.what.toStdString());
            session_->xdotool({"windowactivate", "--sync", QString::number(window->id)});
            if (c.open) c.open();
            // Where the element is now.
            const auto at = shownElement(*pid, c.role, c.title, 10s);
            ASSERT_TRUE(at) << "the browser shows:\n" << shownElements(*backend_, *pid).toStdString();
            const qsizetype before = program->logLines().size();
            // As a hand clicks: the button held a moment. Chromium's tab
            // strip makes room for the new tab as the button is released.
            ASSERT_TRUE(session_->xdotool({"mousemove", QString::number(at->x()), QString::number(at->y()),
                                           "mousedown", "1", "sleep", "0.15", "mouseup", "1"}));
            const QString shape = u' ' + c.action + u' ' + c.role + u' ';
            QString verdict;
            waitUntil(
                [&] {
                    for (const QString& line : program->logLines().mid(before)) {
                        if (line.contains(shape) && line.contains(app)) verdict = line.section(QStringLiteral(" -> "), 1);
                    }
                    return !verdict.isEmpty();
                },
                15s);
            EXPECT_TRUE(verdict.startsWith(c.keys)) << "verdict “" << verdict.toStdString() << "” at " << at->x() << ", "
                                                    << at->y() << "; the log:\n"
                                                    << program->logLines().mid(before).join(u'\n').toStdString();
            if (c.escape) session_->xdotool({"key", "Escape"});
            // Apart from the next one, never a double click.
            pause(700ms);
        }
    }

    // The page's context menu, opened by a right click on its text.
    std::function<void()> contextMenu(qint64 pid) {
        return [pid] {
            const auto text = findWhere(
                pid, [](const QString& role, const QString& title) {
                    return role == QStringLiteral("AXHeading") || title == QStringLiteral("Nothing to see.");
                });
            if (!text) return;
            session_->xdotool({"mousemove", QString::number(text->x()), QString::number(text->y()), "click", "3"});
            pause(500ms);
        };
    }
};

TEST_F(RealBrowsers, FirefoxsToolbarAddressBarAndSitePackShowTheLinuxKeys) {
    clicksShowTheLinuxKeys(firefox(), [](qint64) {
        return std::vector<Case>{
            {QStringLiteral("Back"), QStringLiteral("click"), QStringLiteral("AXButton"), is(QStringLiteral("Back")),
             QStringLiteral("[⌥ ←]")},
            {QStringLiteral("Reload"), QStringLiteral("click"), QStringLiteral("AXButton"),
             is(QStringLiteral("Reload")), QStringLiteral("[⌃ R]")},
            // A combo box, not a text field; named after the search engine
            // ("Search with Google or enter address").
            {QStringLiteral("the address bar"), QStringLiteral("focusText"), QStringLiteral("AXComboBox"),
             holds(QStringLiteral("enter address")), QStringLiteral("[⌃ L]"), {}, true},
            {QStringLiteral("the page's tab"), QStringLiteral("click"), QStringLiteral("AXRadioButton"),
             holds(QStringLiteral("Loopback page")), QStringLiteral("[⌥ 1-8]")},
            // The site pack of the page's host.
            {QStringLiteral("the page's Compose"), QStringLiteral("click"), QStringLiteral("AXButton"),
             is(QStringLiteral("Compose")), QStringLiteral("[⌃ ⇧ E]")},
            // Last: it opens a tab.
            {QStringLiteral("New Tab"), QStringLiteral("click"), QStringLiteral("AXButton"),
             holds(QStringLiteral("New Tab")), QStringLiteral("[⌃ T]")},
        };
    });
}

TEST_F(RealBrowsers, ChromiumsToolbarTabSitePackAndContextMenuShowTheLinuxKeys) {
    clicksShowTheLinuxKeys(chromium(), [this](qint64 pid) {
        return std::vector<Case>{
            {QStringLiteral("Back"), QStringLiteral("click"), QStringLiteral("AXButton"), is(QStringLiteral("Back")),
             QStringLiteral("[⌥ ←]")},
            {QStringLiteral("Reload"), QStringLiteral("click"), QStringLiteral("AXButton"),
             is(QStringLiteral("Reload")), QStringLiteral("[⌃ R]")},
            {QStringLiteral("the address bar"), QStringLiteral("focusText"), QStringLiteral("AXTextField"),
             is(QStringLiteral("Address and search bar")), QStringLiteral("[⌃ L]"), {}, true},
            // Read as the tab, not the window: the tab rule answers.
            {QStringLiteral("the page's tab"), QStringLiteral("click"), QStringLiteral("AXRadioButton"),
             holds(QStringLiteral("Loopback page")), QStringLiteral("[⌥ 1-8]")},
            // The site pack of the page's host, found by the page's "URI".
            {QStringLiteral("the page's Compose"), QStringLiteral("click"), QStringLiteral("AXButton"),
             is(QStringLiteral("Compose")), QStringLiteral("[⌃ ⇧ E]")},
            // An item of the page's context menu, its key read from its name.
            {QStringLiteral("the context menu's Reload"), QStringLiteral("click"), QStringLiteral("AXMenuItem"),
             is(QStringLiteral("Reload")), QStringLiteral("[⌃R]"), contextMenu(pid)},
            // Last: it opens a tab.
            {QStringLiteral("New Tab"), QStringLiteral("click"), QStringLiteral("AXButton"),
             holds(QStringLiteral("New Tab")), QStringLiteral("[⌃ T]")},
        };
    });
}

// Firefox's page menu publishes "access key;accelerator" ("T;" for Take
// Screenshot, "A;" for Select All): the access key works only while the menu
// is open, so it is never the hint. Its items publish no accelerator (the
// menu shows none); a binding with one is read by the table test.
TEST_F(RealBrowsers, FirefoxsPageMenuNeverHintsItsAccessKeys) {
    const Browser browser = firefox();
    if (QStandardPaths::findExecutable(browser.program).isEmpty()) {
        GTEST_SKIP() << browser.program.toStdString() << " is not installed (scripts/install-deps installs it)";
    }
    const QString home = session_->launchEnvironment().value(QStringLiteral("HOME"));
    const QString profile = home + QStringLiteral("/profiles/page-menu");
    ASSERT_TRUE(QDir().mkpath(profile));
    ASSERT_TRUE(browser.prepare(profile));
    RunningProgram::Options options;
    options.settings = RunningProgram::Options::strictWithLog();
    QString why;
    const std::unique_ptr<RunningProgram> program = RunningProgram::start(*session_, options, &why);
    ASSERT_TRUE(program) << why.toStdString();
    const auto pid =
        session_->launchApplicationAlone(browser.program, browser.arguments(profile), &why, browser.environment);
    ASSERT_TRUE(pid) << why.toStdString();
    const auto window = session_->windowOf(*pid);
    ASSERT_TRUE(window);
    ASSERT_TRUE(find(*pid, QStringLiteral("AXButton"), QStringLiteral("Reload"), 60s))
        << "the browser shows:\n" << shownElements(*backend_, *pid).toStdString();
    const QPoint page = window->geometry.center() + QPoint(0, 100);
    ASSERT_TRUE(program->clickUntilHeard(page, 30s)) << program->output().toStdString();

    const QString items[] = {QStringLiteral("Select All"), QStringLiteral("Take Screenshot"),
                             QStringLiteral("View Page Source")};
    // A hint of one key without a modifier: "[T] Take Screenshot".
    const QRegularExpression loneKey(QStringLiteral("^\\[[^ \\]]+\\]"));
    const QString app = QStringLiteral("@") + browser.appId + QStringLiteral(" -> ");
    for (const QString& name : items) {
        SCOPED_TRACE(name.toStdString());
        const QString item = QStringLiteral(" AXMenuItem “") + name + QStringLiteral("” ");
        QString verdict;
        qsizetype before = 0;
        // The menu's items are in the tree a moment before the menu is in
        // place: a click that reached the page beneath is tried again.
        for (int attempt = 0; attempt < 3 && verdict.isEmpty(); ++attempt) {
            session_->xdotool({"windowactivate", "--sync", QString::number(window->id)});
            ASSERT_TRUE(
                session_->xdotool({"mousemove", QString::number(page.x()), QString::number(page.y()), "click", "3"}));
            const auto isItem = [&](const QString& role, const QString& title) {
                return role == u"AXMenuItem" && title == name;
            };
            ASSERT_TRUE(findWhere(*pid, isItem, 10s))
                << "the browser shows:\n" << shownElements(*backend_, *pid).toStdString();
            pause(500ms);
            const auto at = findWhere(*pid, isItem, 5s);
            ASSERT_TRUE(at);
            before = program->logLines().size();
            ASSERT_TRUE(session_->xdotool({"mousemove", QString::number(at->x()), QString::number(at->y()),
                                           "mousedown", "1", "sleep", "0.15", "mouseup", "1"}));
            waitUntil(
                [&] {
                    for (const QString& line : program->logLines().mid(before)) {
                        if (line.contains(item) && line.contains(app)) verdict = line.section(QStringLiteral(" -> "), 1);
                    }
                    return !verdict.isEmpty();
                },
                10s);
            if (verdict.isEmpty()) {
                session_->xdotool({"key", "Escape"});
                pause(700ms);
            }
        }
        ASSERT_FALSE(verdict.isEmpty()) << program->logLines().mid(before).join(u'\n').toStdString();
        EXPECT_FALSE(loneKey.match(verdict).hasMatch()) << verdict.toStdString();
        // Whatever the item opened (the screenshot's overlay, a tab) goes.
        ASSERT_TRUE(session_->xdotool({"key", "Escape"}));
        if (name == u"View Page Source") {
            ASSERT_TRUE(session_->xdotool({"key", "ctrl+w"}));
        }
        pause(700ms);
    }
}

}  // namespace
}  // namespace tipwell
