// A Java Swing application read through the engine: Debian's jconsole, with
// the desktop's accessibility bridge for Java. Its frame tells no extents
// (-1,-1 -1x-1) while its root pane knows where it is, and the items of an
// open menu tell places a menu title higher than they show.

#include "RealApplications.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tipwell {
namespace {

// A TCP port of this machine that nothing listens on now.
std::optional<int> freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return std::nullopt;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::optional<int> port;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

// jconsole connecting to its own management agent, so that it shows its
// tabs: the agent has no TLS, and jconsole first asks, in an option pane
// inside its window, whether to connect without.
std::optional<qint64> launchJconsoleOnItsAgent(DesktopSession& session, QString* why) {
    const auto port = freePort();
    if (!port) {
        *why = QStringLiteral("no free port");
        return std::nullopt;
    }
    const QString p = QString::number(*port);
    return session.launchApplication(
        QStringLiteral("jconsole"),
        {QStringLiteral("-J-cp"), QStringLiteral("-J/usr/share/java/java-atk-wrapper.jar"),
         QStringLiteral("-J-Djavax.accessibility.assistive_technologies=org.GNOME.Accessibility.AtkWrapper"),
         QStringLiteral("-J-Dcom.sun.management.jmxremote.port=") + p,
         QStringLiteral("-J-Dcom.sun.management.jmxremote.authenticate=false"),
         QStringLiteral("-J-Dcom.sun.management.jmxremote.ssl=false"), QStringLiteral("localhost:") + p},
        why);
}

TEST_F(RealApplications, SwingClicksAreDescribedAndNeverAsAnotherElement) {
    QString why;
    const auto jconsole = launchJconsoleOnItsAgent(*session_, &why);
    ASSERT_TRUE(jconsole) << why.toStdString();
    const qint64 pid = *jconsole;
    // A Java virtual machine takes its time on a busy machine.
    ASSERT_TRUE(find(pid, QStringLiteral("AXButton"), QStringLiteral("Insecure connection"), 120s))
        << "jconsole never asked to connect";

    struct Case {
        const char* role;
        const char* title;
        const char* want;
    };
    const std::vector<Case> cases = {
        {"AXButton", "Insecure connection", "AXButton \"Insecure connection\""},
        {"AXRadioButton", "Memory", "AXRadioButton \"Memory\""},
        {"AXRadioButton", "Threads", "AXRadioButton \"Threads\""},
        {"AXMenuBarItem", "Window", "AXMenuBarItem \"Window\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        // Java's first answers about a tab it has just filled may come after
        // the click's reading gave up, on a busy machine: that click is told
        // nothing, and the element, while it is still there, is clicked
        // again.
        std::optional<Seen> seen;
        for (int attempt = 0; attempt < 3 && !seen; ++attempt) {
            const auto at = find(pid, QString::fromUtf8(c.role), QString::fromUtf8(c.title), attempt ? 2s : 60s);
            ASSERT_TRUE(at || attempt > 0);
            if (!at) break;
            // Java makes its objects for a hit test on the first question,
            // on a busy machine slower than a click's reading allows: the
            // click would be read only as far as the window.
            AX::element(*at);
            pause(300ms);
            seen = click(*at);
        }
        ASSERT_TRUE(seen);
        EXPECT_EQ(describe(*seen), QString::fromUtf8(c.want));
        EXPECT_EQ(seen->info.pid, pid);
        // Nothing of jconsole publishes a key; no hint teaches one.
        EXPECT_FALSE(seen->hint) << seen->hint->keys.toStdString();
        // A tab fills itself from the management agent first.
        pause(1500ms);
    }
    session_->xdotool({"key", "Escape"});
    pause(300ms);

    // The items of an open menu: each is read as itself or as nothing, never
    // as the item whose told place lies under the click. Their places are
    // told from the menu's title, which the menu shows below.
    const auto window = findFrame(pid, QStringLiteral("AXMenuBarItem"), QStringLiteral("Window"));
    ASSERT_TRUE(window);
    int read = 0;
    const QStringList items = {QStringLiteral("Cascade"), QStringLiteral("Tile"), QStringLiteral("Minimize All"),
                               QStringLiteral("Restore All")};
    for (const QString& item : items) {
        SCOPED_TRACE(item.toStdString());
        ASSERT_TRUE(click(window->center()));
        const auto told = findFrame(pid, QStringLiteral("AXMenuItem"), item);
        ASSERT_TRUE(told) << "the Window menu did not open";
        pause(300ms);
        const auto seen = click(told->center() + QPointF(0, window->height()));
        ASSERT_TRUE(seen);
        if (seen->info.role == QLatin1String("AXMenuItem")) {
            EXPECT_EQ(seen->info.title.value_or(QString()), item);
            ++read;
        } else {
            EXPECT_NE(seen->info.role, QStringLiteral("AXMenuBarItem"));
        }
        EXPECT_FALSE(seen->hint) << seen->hint->keys.toStdString();
        session_->xdotool({"key", "Escape"});
        pause(300ms);
    }
    std::cout << read << " of " << items.size() << " menu items read as themselves\n";

    // A menu item that opens a window inside jconsole's, and that window's
    // Cancel.
    const auto connection = find(pid, QStringLiteral("AXMenuBarItem"), QStringLiteral("Connection"));
    ASSERT_TRUE(connection);
    ASSERT_TRUE(click(*connection));
    const auto told = findFrame(pid, QStringLiteral("AXMenuItem"), QStringLiteral("New Connection..."));
    ASSERT_TRUE(told);
    pause(300ms);
    auto seen = click(told->center() + QPointF(0, window->height()));
    ASSERT_TRUE(seen);
    EXPECT_EQ(describe(*seen), QStringLiteral("AXMenuItem \"New Connection...\""));
    const auto cancel = find(pid, QStringLiteral("AXButton"), QStringLiteral("Cancel"), 20s);
    ASSERT_TRUE(cancel) << "no New Connection window";
    // The window is laid out a moment after it is listed, and Java makes
    // its objects for a hit test on the first question.
    pause(1000ms);
    AX::element(*cancel);
    pause(300ms);
    seen = click(*cancel);
    ASSERT_TRUE(seen);
    EXPECT_EQ(describe(*seen), QStringLiteral("AXButton \"Cancel\""));
    EXPECT_FALSE(seen->info.isDefaultButton);
}

TEST_F(RealApplications, SwingOptionPaneInsideItsWindowGetsEscOnItsCancel) {
    // The pane is a dialog drawn inside jconsole's frame (the button's
    // window is the frame); Esc anywhere in the frame closes it.
    QString why;
    const auto jconsole = launchJconsoleOnItsAgent(*session_, &why);
    ASSERT_TRUE(jconsole) << why.toStdString();
    const qint64 pid = *jconsole;
    ASSERT_TRUE(find(pid, QStringLiteral("AXButton"), QStringLiteral("Insecure connection"), 120s))
        << "jconsole never asked to connect";
    std::optional<Seen> seen;
    for (int attempt = 0; attempt < 3 && !(seen && seen->hint); ++attempt) {
        const auto cancel = find(pid, QStringLiteral("AXButton"), QStringLiteral("Cancel"), 10s);
        if (!cancel) break;
        // Java makes its objects for a hit test on the first question.
        AX::element(*cancel);
        pause(300ms);
        seen = click(*cancel);
    }
    ASSERT_TRUE(seen);
    EXPECT_EQ(describe(*seen), QStringLiteral("AXButton \"Cancel\""));
    EXPECT_TRUE(seen->info.isCancelButton);
    EXPECT_FALSE(seen->info.isDefaultButton);
    ASSERT_TRUE(seen->hint);
    EXPECT_EQ(seen->hint->keys, QStringLiteral("Esc"));
    EXPECT_TRUE(waitUntil(
        [&] { return !find(pid, QStringLiteral("AXButton"), QStringLiteral("Insecure connection"), 0ms); }, 10s))
        << "the pane stayed";
}

}  // namespace
}  // namespace tipwell
