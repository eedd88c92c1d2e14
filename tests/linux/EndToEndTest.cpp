// The Linux backend against a real X server and a real accessibility bus:
// what a click reads, by whom it is named, and what a slow or silent
// application costs. Keys, hot keys, windows and layouts:
// EndToEndInputTest.cpp.

#include "EndToEndFixture.h"

namespace tipwell {
namespace {

using namespace desktop_suite;

TEST_F(LinuxDesktop, TrustIsTheDesktopsAccessibilitySwitchedOn) {
    // With the desktop's accessibility off, asking switches it on, as an
    // assistive technology does.
    ASSERT_TRUE(session_->setAccessibilityEnabled(false));
    QStringList logged;
    std::mutex logMutex;
    const LogSink before = setLogSink([&](const QString& line) {
        std::lock_guard guard(logMutex);
        logged.append(line);
    });
    EXPECT_FALSE(backend_->accessibility().isProcessTrusted(false));
    EXPECT_TRUE(backend_->accessibility().isProcessTrusted(true));
    EXPECT_TRUE(backend_->accessibility().isProcessTrusted(true));  // on already: nothing to say
    EXPECT_TRUE(backend_->accessibility().isProcessTrusted(false));
    setLogSink(before);
    // Applications already running stay unreadable until restarted: said once.
    EXPECT_EQ(logged, QStringList{QStringLiteral(
                          "Tipwell: switched the desktop's accessibility on; applications that were already running "
                          "stay unreadable until they are restarted")});
}

TEST_F(LinuxDesktop, AClickOnTheSaveButtonIsHeardAndDescribed) {
    // Asking for trust switches the desktop's accessibility on, so that the
    // toolkit publishes the application's tree.
    ASSERT_TRUE(backend_->accessibility().isProcessTrusted(true));
    const TestApp app = launchApp();
    ASSERT_GT(app.pid, 0);

    const QPoint center = app.save.center();
    ASSERT_TRUE(click(center));
    auto down = waitForEvent([](const InputEvent& e) { return e.type == EventType::leftMouseDown; });
    auto up = waitForEvent([](const InputEvent& e) { return e.type == EventType::leftMouseUp; });
    ASSERT_TRUE(down && up);
    EXPECT_EQ(down->location, QPointF(center));
    EXPECT_EQ(up->location, QPointF(center));
    EXPECT_EQ(up->clickState, 1);
    EXPECT_EQ(up->sourcePid, 0);
    EXPECT_GE(up->timestamp, down->timestamp);

    // The element under the click, as the program's reader sees it.
    const std::optional<AXElement> element = waitForElement(QPointF(center), QStringLiteral("AXButton"));
    ASSERT_TRUE(element) << "no button under the click";
    const ElementInfo info = AX::read(AX::actionable(*element, QPointF(center)));
    EXPECT_EQ(info.role, QStringLiteral("AXButton"));
    EXPECT_EQ(info.title, QStringLiteral("Save"));
    EXPECT_EQ(info.pid, app.pid);
    EXPECT_EQ(info.bundleId, QStringLiteral("tipwell-test-app"));
    EXPECT_TRUE(info.ancestorRoles.contains(QStringLiteral("AXWindow")));

    const auto window = AX::window(*element);
    ASSERT_TRUE(window);
    EXPECT_EQ(AX::role(*window), QStringLiteral("AXWindow"));
    EXPECT_EQ(AX::string(*window, QStringLiteral("AXSubrole")), QStringLiteral("AXStandardWindow"));
    EXPECT_EQ(AX::string(*window, QStringLiteral("AXTitle")), QStringLiteral("Tipwell Test"));
    const auto frame = AX::frame(*element);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->contains(QPointF(center)));

    // The menu item "Save" carries Ctrl+S, which reads as ⌃S.
    const MenuRead menus = AX::menuShortcuts(static_cast<qint32>(app.pid));
    EXPECT_TRUE(menus.complete);
    ASSERT_TRUE(menus.shortcuts.contains(QStringLiteral("save")));
    EXPECT_EQ(menus.shortcuts.value(QStringLiteral("save")), (Shortcut{Modifiers::control(), QStringLiteral("S")}));
    // The menu bar's own titles are no commands.
    EXPECT_FALSE(menus.shortcuts.contains(QStringLiteral("file")));

    // The toolbar's buttons sit in a toolbar.
    const QPointF tool(app.toolbarButton.center());
    const auto toolButton = AX::element(tool);
    ASSERT_TRUE(toolButton);
    const ElementInfo toolInfo = AX::read(AX::actionable(*toolButton, tool));
    EXPECT_EQ(toolInfo.title, QStringLiteral("Open"));
    ASSERT_FALSE(toolInfo.ancestorRoles.isEmpty());
    EXPECT_EQ(toolInfo.ancestorRoles.first(), QStringLiteral("AXToolbar"));

    // A second quick click at the same place counts two, also when reading
    // the first press kept the tap's thread busy past the double-click time.
    std::this_thread::sleep_for(600ms);  // past the double-click time of the clicks before
    {
        std::lock_guard guard(mutex_);
        events_.clear();
    }
    pressReading_ = 600ms;
    ASSERT_TRUE(click(center, 2));
    ASSERT_TRUE(waitForEvent([](const InputEvent& e) { return e.type == EventType::leftMouseUp && e.clickState > 1; }));
    pressReading_ = 0ms;
    std::vector<std::int64_t> counts;
    for (const InputEvent& e : events()) {
        if (e.type == EventType::leftMouseUp) counts.push_back(e.clickState);
    }
    EXPECT_EQ(counts, (std::vector<std::int64_t>{1, 2}));

    // A right click is heard on its release.
    ASSERT_TRUE(session_->xdotool({"click", "3"}));
    const auto right = waitForEvent([](const InputEvent& e) { return e.type == EventType::rightMouseUp; });
    ASSERT_TRUE(right);
    EXPECT_EQ(right->location, QPointF(center));
    EXPECT_EQ(right->clickState, 1);
}

TEST_F(LinuxDesktop, ElementsAreNamedAsAssistiveTechnologiesNameThem) {
    // The name, else the label that labels the element, else its description;
    // a description that became the title is not help as well.
    ASSERT_TRUE(backend_->accessibility().isProcessTrusted(true));
    const TestApp app = launchApp();
    ASSERT_GT(app.pid, 0);
    struct Case {
        const char* widget;
        const char* title;
        const char* help;
    };
    const std::vector<Case> cases = {
        {"save", "Save", "Save the file"},
        {"labelled", "Reload", ""},
        {"described", "Print the page", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widget);
        ASSERT_TRUE(app.widgets.contains(QString::fromLatin1(c.widget)));
        const QPointF at(app.widgets.value(QString::fromLatin1(c.widget)).center());
        const std::optional<AXElement> element = waitForElement(at, QStringLiteral("AXButton"));
        ASSERT_TRUE(element);
        const ElementInfo info = AX::read(*element);
        EXPECT_EQ(info.title.value_or(QString()), QString::fromUtf8(c.title));
        EXPECT_EQ(info.help.value_or(QString()), QString::fromUtf8(c.help));
    }
}

TEST_F(LinuxDesktop, ReadsFromManyThreadsAtOnceAgree) {
    ASSERT_TRUE(backend_->accessibility().isProcessTrusted(true));
    const TestApp app = launchApp();
    ASSERT_GT(app.pid, 0);
    const QPointF center(app.save.center());
    ASSERT_TRUE(waitForElement(center, QStringLiteral("AXButton")));

    // The event tap, the engine and the main thread all read at once.
    std::atomic<int> good{0}, total{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 15; ++i) {
                ++total;
                auto e = AX::element(center);
                if (!e) continue;
                const ElementInfo info = AX::read(*e);
                if (info.role == QLatin1String("AXButton") && info.title == QStringLiteral("Save") &&
                    info.pid == app.pid)
                    ++good;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(good.load(), total.load());
}

TEST_F(LinuxDesktop, APopupOnTopIsNeverReadAsTheWindowBeneathIt) {
    // The popup over "Save" publishes no tree (as a menu before its tree
    // comes): a point on it is nothing, not the button under it. Beside it,
    // the window reads as ever.
    ASSERT_TRUE(backend_->accessibility().isProcessTrusted(true));
    const TestApp app = launchApp({QStringLiteral("--cover")});
    ASSERT_GT(app.pid, 0);
    ASSERT_TRUE(app.widgets.contains(QStringLiteral("cover")));
    const QRect cover = app.widgets.value(QStringLiteral("cover"));
    ASSERT_TRUE(waitForElement(QPointF(app.name.center()), QStringLiteral("AXTextField")));

    for (const QPoint at : {cover.center(), app.save.topLeft(), app.save.bottomRight()}) {
        SCOPED_TRACE(at.x());
        const std::optional<AXElement> found = AX::element(QPointF(at));
        if (found) {
            EXPECT_NE(AX::role(*found).toStdString(), "AXButton")
                << AX::string(*found, QStringLiteral("AXTitle")).value_or(QString()).toStdString();
        }
    }
}

TEST_F(LinuxDesktop, AnApplicationThatDoesNotAnswerCostsNoMoreThanTheTimeout) {
    ASSERT_TRUE(backend_->accessibility().isProcessTrusted(true));
    const TestApp app = launchApp();
    ASSERT_GT(app.pid, 0);
    const std::optional<AXElement> button = waitForElement(QPointF(app.save.center()), QStringLiteral("AXButton"));
    ASSERT_TRUE(button);

    Accessibility& access = backend_->accessibility();
    ASSERT_EQ(access.setMessagingTimeout(*button, 0.2), AXError::success);
    ::kill(static_cast<pid_t>(app.pid), SIGSTOP);
    AXValue value;
    const auto started = std::chrono::steady_clock::now();
    const AXError error = access.copyAttributeValue(*button, QStringLiteral("AXTitle"), value);
    const auto took = std::chrono::steady_clock::now() - started;
    ::kill(static_cast<pid_t>(app.pid), SIGCONT);
    EXPECT_EQ(error, AXError::cannotComplete);
    EXPECT_TRUE(value.isEmpty());
    EXPECT_LT(took, 1500ms);

    // Once it answers again, so do the reads.
    ASSERT_TRUE(waitUntil(
        [&] {
            AXValue title;
            return access.copyAttributeValue(*button, QStringLiteral("AXTitle"), title) == AXError::success &&
                   title.string() && *title.string() == QStringLiteral("Save");
        },
        5s, 50ms));
}

TEST_F(LinuxDesktop, AHitTestThatLacksAnAnswerOnTheWayDownFindsNothing) {
    // Within one read, the window's answer for the point on Save goes
    // unanswered while the application is stopped; asked again in that read
    // (the answers kept), the descent stops at the window, which is not what
    // lies at the point.
    ASSERT_TRUE(backend_->accessibility().isProcessTrusted(true));
    const TestApp app = launchApp();
    ASSERT_GT(app.pid, 0);
    ASSERT_TRUE(waitForElement(QPointF(app.save.center()), QStringLiteral("AXButton")));
    ASSERT_TRUE(waitForElement(QPointF(app.name.center()), QStringLiteral("AXTextField")));

    Accessibility& access = backend_->accessibility();
    const AXElement everywhere = access.systemWide();
    ASSERT_EQ(access.setMessagingTimeout(everywhere, 0.2), AXError::success);
    const auto hit = [&](QPoint at, AXElement& out) {
        return access.copyElementAtPosition(everywhere, float(at.x()), float(at.y()), out);
    };
    AXError stopped = AXError::success, again = AXError::success;
    AXElement found;
    {
        const Accessibility::ReadScope read(30.0);
        // The window and its place, known in this read.
        ASSERT_EQ(hit(app.name.center(), found), AXError::success);
        ASSERT_EQ(AX::role(found), QStringLiteral("AXTextField"));
        ::kill(static_cast<pid_t>(app.pid), SIGSTOP);
        stopped = hit(app.save.center(), found);
        ::kill(static_cast<pid_t>(app.pid), SIGCONT);
        again = hit(app.save.center(), found);
    }
    access.setMessagingTimeout(everywhere, 0);
    EXPECT_EQ(stopped, AXError::cannotComplete);
    EXPECT_EQ(again, AXError::cannotComplete) << AX::role(found).toStdString();

    // A read of its own asks anew and goes all the way down.
    const Accessibility::ReadScope fresh(30.0);
    ASSERT_EQ(hit(app.save.center(), found), AXError::success);
    EXPECT_EQ(AX::role(found), QStringLiteral("AXButton"));
}

TEST_F(LinuxDesktop, ASlowApplicationDoesNotHoldUpTheNextQuestion) {
    ASSERT_TRUE(backend_->accessibility().isProcessTrusted(true));
    // Thirty buttons that each take 100 ms to tell their state: every
    // request is answered in time, the walk over them is not.
    const TestApp app = launchApp({QStringLiteral("--slow")});
    ASSERT_GT(app.pid, 0);
    const std::optional<AXElement> button = waitForElement(QPointF(app.save.center()), QStringLiteral("AXButton"));
    ASSERT_TRUE(button);
    const std::optional<AXElement> window = AX::window(*button);
    ASSERT_TRUE(window);

    Accessibility& access = backend_->accessibility();
    AXValue value;
    auto started = std::chrono::steady_clock::now();
    access.copyAttributeValue(*window, QStringLiteral("AXDefaultButton"), value);  // looks at every button
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);

    // The next question, to the bus alone, is answered at once, not after the
    // walk over the slow buttons ran to its end.
    started = std::chrono::steady_clock::now();
    EXPECT_TRUE(access.isProcessTrusted(false));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1000ms);
}

TEST_F(LinuxDesktop, AWindowsButtonsAreWalkedForOnceAWhileAndAgainWhenOneIsGone) {
    ASSERT_TRUE(backend_->accessibility().isProcessTrusted(true));
    const TestApp app = launchApp({QStringLiteral("--vanish")});
    ASSERT_GT(app.pid, 0);
    ASSERT_TRUE(app.widgets.contains(QStringLiteral("vanish")));
    const std::optional<AXElement> button = waitForElement(QPointF(app.save.center()), QStringLiteral("AXButton"));
    ASSERT_TRUE(button);
    const std::optional<AXElement> window = AX::window(*button);
    ASSERT_TRUE(window);
    Accessibility& access = backend_->accessibility();
    // The requests one reading of the window's default button sends; past
    // the second a reading is kept for.
    const auto reading = [&] {
        std::this_thread::sleep_for(1100ms);
        const std::uint64_t before = AtspiClient::requestsSent();
        AXValue value;
        access.copyAttributeValue(*window, QStringLiteral("AXDefaultButton"), value);
        return AtspiClient::requestsSent() - before;
    };
    const std::uint64_t walked = reading();
    // Five push buttons: their states, one request each.
    const std::uint64_t kept = reading();
    EXPECT_LE(kept, 5u);
    EXPECT_LT(kept, walked);

    ASSERT_TRUE(click(app.widgets.value(QStringLiteral("vanish")).center()));
    const QPointF vanished = app.widgets.value(QStringLiteral("vanish")).center();
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::optional<AXElement> at = AX::element(vanished);
            return !at || AX::string(*at, QStringLiteral("AXTitle")) != QStringLiteral("Vanish");
        },
        5s, 50ms));
    // The gone button's state is asked, and the window walked again.
    EXPECT_GT(reading(), kept + 1);
    EXPECT_LE(reading(), 4u);
}

TEST_F(LinuxDesktop, AReadScopeEndsEveryRequestByItsDeadline) {
    ASSERT_TRUE(backend_->accessibility().isProcessTrusted(true));
    const TestApp app = launchApp({QStringLiteral("--slow")});
    ASSERT_GT(app.pid, 0);
    const std::optional<AXElement> button = waitForElement(QPointF(app.save.center()), QStringLiteral("AXButton"));
    ASSERT_TRUE(button);
    // Boxes that take 100 ms each to tell their state: each request is
    // answered within its (longer) timeout, ten of them one after the other
    // are not within the read's deadline.
    Accessibility& access = backend_->accessibility();
    std::vector<AXElement> slowBoxes;
    for (const AXElement& e : AX::children(*AX::element(*button, QStringLiteral("AXParent")))) {
        if (AX::string(e, QStringLiteral("AXTitle")) != QStringLiteral("Slow")) continue;
        ASSERT_EQ(access.setMessagingTimeout(e, 0.5), AXError::success);
        slowBoxes.push_back(e);
    }
    ASSERT_GE(slowBoxes.size(), 10u);
    AXValue value;
    const auto started = std::chrono::steady_clock::now();
    std::vector<AXError> errors;
    {
        const Accessibility::ReadScope read(0.3);
        for (int i = 0; i < 10; ++i)
            errors.push_back(access.copyAttributeValue(slowBoxes[i], QStringLiteral("AXFocused"), value));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 700ms);
    EXPECT_EQ(errors.front(), AXError::success);
    EXPECT_EQ(errors.back(), AXError::cannotComplete);

    // Within one read an element's name and role are asked once and answer
    // the same again; the next read asks the application anew.
    const auto read = [&](QString* title) {
        const std::uint64_t before = AtspiClient::requestsSent();
        AXValue got;
        EXPECT_EQ(access.copyMultipleAttributeValues(*button, {QStringLiteral("AXRole"), QStringLiteral("AXTitle")})
                      .back()
                      .first,
                  AXError::success);
        EXPECT_EQ(access.copyAttributeValue(*button, QStringLiteral("AXTitle"), got), AXError::success);
        *title = got.string() ? *got.string() : QString();
        return AtspiClient::requestsSent() - before;
    };
    QString first, again, next;
    {
        const Accessibility::ReadScope one(5.0);
        EXPECT_GT(read(&first), 0u);
        EXPECT_EQ(read(&again), 0u);
    }
    const Accessibility::ReadScope two(5.0);
    EXPECT_GT(read(&next), 0u);
    EXPECT_EQ(first, QStringLiteral("Save"));
    EXPECT_EQ(again, first);
    EXPECT_EQ(next, first);
}

}  // namespace
}  // namespace tipwell
