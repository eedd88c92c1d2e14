// The teach flow on the fake platform and virtual time: the teach key, the
// click, the keys, the confirm question and the taught pack, from the event
// tap to the file.

#include "teach/TeachFlowFixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace tipwell::testing {
namespace {

// The program's own dialog, answered by its Save button.
TEST_F(TeachFlow, TheConfirmDialogItselfSaves) {
    teaching->setTeachPrompt(nullptr);
    startTeachingApp();
    upToTheKeys();
    key(keyB, EventFlags::command);
    QMessageBox* box = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<QMessageBox*>(widget); found && found->isVisible()) box = found;
    }
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->informativeText(), QStringLiteral("Click “Archive” in Mail → Super+B"));
    EXPECT_TRUE(teaching->confirming());
    box->defaultButton()->click();
    EXPECT_FALSE(teaching->confirming());
    EXPECT_TRUE(pack(mailPack).has_value());
}

TEST_F(TeachFlow, CancelledByTheTeachKeyByEscAndByTheTimeOut) {
    struct Row {
        const char* what;
        bool atKeys;
        std::function<void()> act;
        QString message;
    };
    const QString cancelled = QStringLiteral("Teaching cancelled");
    const std::vector<Row> rows = {
        {"teach key while waiting for the click", false, [this] { teachHotKey(); }, cancelled},
        // The tap also sees the teach key's combination: it is not judged.
        {"teach key while waiting for the keys", true,
         [this] {
             key(keyT, commandOptionControl);
             teachHotKey();
         },
         cancelled},
        {"the teach key's handler", true, [this] { teaching->teachHotKeyPressed(); }, cancelled},
        {"the panel's control", true, [this] { teaching->cancelTeaching(QStringLiteral("Teaching cancelled")); },
         cancelled},
        {"Esc while waiting for the click", false, [this] { key(keyEsc); }, cancelled},
        {"Esc while waiting for the keys", true, [this] { key(keyEsc); }, cancelled},
        {"60 s after the first prompt", false, [this] { os.time.advance(60); }, QStringLiteral("Teaching timed out")},
        {"60 s after the keys prompt", true, [this] { os.time.advance(60); }, QStringLiteral("Teaching timed out")},
    };
    host.bubbleSecondsSetting = 4.5;
    startTeachingApp();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        teachHotKey();
        if (row.atKeys) clickAt(archiveAt);
        ASSERT_EQ(teaching->teachStep().kind, row.atKeys ? TeachStep::Kind::keys : TeachStep::Kind::click);
        bubble->shown.clear();

        row.act();
        expectIdle();
        ASSERT_EQ(bubble->shown.size(), 1u);
        EXPECT_EQ(lastTexts(), std::make_pair(QStringLiteral("Esc"), row.message));
        EXPECT_EQ(lastBubble().seconds, 4.5);
        EXPECT_TRUE(prompt->asked.isEmpty());

        // Nothing is pending afterwards: no late time-out.
        os.time.advance(120);
        EXPECT_EQ(bubble->shown.size(), 1u);
    }
}

TEST_F(TeachFlow, ReservedAndSingleLetterKeysAreRefusedAndTheFlowGoesOn) {
    startTeachingApp();
    upToTheKeys();

    // The mode key is unregistered, yet its combination is refused.
    os.time.advance(40);
    key(keyK, commandOptionControl);
    EXPECT_EQ(lastTexts(), std::make_pair(QStringLiteral("⌃ ?"),
                                          QStringLiteral("That's Tipwell's own shortcut. Press another one")));
    EXPECT_EQ(teaching->teachStep().kind, TeachStep::Kind::keys);
    EXPECT_FALSE(modeKeyRegistered());
    // The refusal restarted the 60 s: 80 s after the keys prompt.
    os.time.advance(40);
    EXPECT_TRUE(host.teachingShown());
    // With shift added it is another shortcut.
    key(keyK, commandOptionControl | EventFlags::shift);
    ASSERT_EQ(prompt->asked.size(), 1);
    EXPECT_EQ(prompt->asked[0], QStringLiteral("Click “Archive” in Mail → Ctrl+Alt+Shift+Super+K"));
    prompt->answer(false);
    EXPECT_FALSE(teaching->confirming());
    EXPECT_FALSE(host.packNotice.has_value());
    EXPECT_FALSE(QFile::exists(packPath(mailPack)));

    // A text box wants a modifier.
    teachHotKey();
    clickAt(searchAt);
    ASSERT_TRUE(teaching->teachStep().target);
    EXPECT_TRUE(teaching->teachStep().target->isTextBox);
    EXPECT_EQ(lastTexts(),
              std::make_pair(QStringLiteral("⌃ ?"), QStringLiteral("Now press the shortcut for “Search”")));
    for (std::uint64_t flags : {std::uint64_t{0}, EventFlags::shift}) {
        key(keyX, flags);
        EXPECT_EQ(lastTexts(), std::make_pair(QStringLiteral("⌃ ?"),
                                              QStringLiteral("A single letter would just type. Use Ctrl, Alt or Super")));
    }
    EXPECT_EQ(prompt->asked.size(), 1);
    key(keyEsc);
    expectIdle();
}

TEST_F(TeachFlow, AMenuItemWithTheSameKeysIsNamedInTheQuestion) {
    FakeElement bar = mail.add(QStringLiteral("AXMenuBar"));
    mail.set(QStringLiteral("AXMenuBar"), AXValue(bar.element()));
    FakeElement menu = bar.add(QStringLiteral("AXMenuBarItem")).add(QStringLiteral("AXMenu"));
    for (const auto& [title, cmdChar] : {std::pair{"Close Window", "W"}, std::pair{"Archive…", "B"}}) {
        menu.add(QStringLiteral("AXMenuItem"))
            .title(QString::fromUtf8(title))
            .set(QStringLiteral("AXMenuItemCmdChar"), AXValue(QString::fromUtf8(cmdChar)));
    }
    startTeachingApp();

    // Archive's own menu item is no clash.
    upToTheKeys();
    key(keyB, EventFlags::command);
    ASSERT_EQ(prompt->asked.size(), 1);
    EXPECT_EQ(prompt->asked[0], QStringLiteral("Click “Archive” in Mail → Super+B"));
    prompt->answer(false);

    upToTheKeys();
    key(keyW, EventFlags::command);
    ASSERT_EQ(prompt->asked.size(), 2);
    EXPECT_EQ(prompt->asked[1], QStringLiteral("Click “Archive” in Mail → Super+W\n\n"
                                               "Heads up: Super+W is “Close Window” in Mail's menus."));
    prompt->answer(false);
}

// An application that stops answering costs the clash warning, not the
// question: the menu read ends within its time.
TEST_F(TeachFlow, AnApplicationThatDoesNotAnswerOnlyLosesTheWarning) {
    FakeElement bar = mail.add(QStringLiteral("AXMenuBar"));
    mail.set(QStringLiteral("AXMenuBar"), AXValue(bar.element()));
    FakeElement menu = bar.add(QStringLiteral("AXMenuBarItem")).add(QStringLiteral("AXMenu"));
    menu.add(QStringLiteral("AXMenuItem"))
        .title(QStringLiteral("Close Window"))
        .set(QStringLiteral("AXMenuItemCmdChar"), AXValue(QStringLiteral("W")));
    startTeachingApp();
    upToTheKeys();
    mail.setResponsive(false);

    const double before = os.time.now();
    key(keyW, EventFlags::command);
    EXPECT_LE(os.time.now() - before, 1.5);
    ASSERT_EQ(prompt->asked, QStringList{QStringLiteral("Click “Archive” in Mail → Super+W")});
    prompt->answer(true);
    os.time.runUntilIdle();
    EXPECT_EQ(host.packNotice, QStringLiteral("Saved Super+W for “Archive” in Mail"));
}

// Chromium-based applications describe their buttons only when asked.
TEST_F(TeachFlow, ChromiumApplicationsAreAskedToDescribeThemselves) {
    FakeApp chat = os.app(400, QStringLiteral("com.example.Chat"), QStringLiteral("Chat"));
    FakeElement window = chat.window(QStringLiteral("Chat"), {100, 100, 800, 600});
    os.windows.windows.prepend(os.windows.windows.takeLast());
    window.group(QRectF(100, 200, 800, 500));
    chromium = {400, 500};
    os.app(500, QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
    os.workspace.frontmost = 500;
    startTeachingApp();
    auto asked = [&](qint32 pid) {
        int n = 0;
        for (const fake::FakeCall& call : os.ax.calls()) {
            if (call.op == QLatin1String("set") && call.attribute == QLatin1String("AXManualAccessibility") &&
                call.pid == pid) {
                ++n;
            }
        }
        return n;
    };
    os.ax.clearCalls();

    // The application in front is asked at once.
    teachHotKey();
    EXPECT_EQ(asked(500), 1);
    EXPECT_TRUE(host.webAccessibilitySwitched().contains(500));

    // A click in another one that reads as nothing asks it, once.
    clickAt({300, 300});
    EXPECT_EQ(asked(400), 1);
    EXPECT_EQ(lastTexts(), std::make_pair(QStringLiteral("?"),
                                          QStringLiteral("Chat shows Tipwell nothing yet. Restart it now that accessibility is on, or start it "
                                                         "with --force-renderer-accessibility")));
    clickAt({300, 300});
    EXPECT_EQ(asked(400), 1);
    EXPECT_EQ(lastTexts(),
              std::make_pair(QStringLiteral("?"), QStringLiteral("This app doesn't tell the desktop what that is, so "
                                                                 "Tipwell can't learn it. Try a named button, or Esc")));
    EXPECT_EQ(teaching->teachStep().kind, TeachStep::Kind::click);

    // A named button of it is taught, and its pack asks for the description
    // from then on.
    window.button(QStringLiteral("Huddle"), QRectF(110, 133, 60, 30));
    clickAt({120, 140});
    ASSERT_EQ(lastTexts(),
              std::make_pair(QStringLiteral("⌃ ?"), QStringLiteral("Now press the shortcut for “Huddle”")));
    key(keyB, EventFlags::command);
    prompt->answer(true);
    os.time.runUntilIdle();
    const std::optional<Pack> saved = pack(QStringLiteral("my-com.example.Chat.json"));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->enableWebAccessibility.value_or(false));
    // Starting again asks the front application again.
    teachHotKey();
    EXPECT_EQ(asked(500), 2);
}

TEST_F(TeachFlow, WithoutTheAccessibilityPermissionTeachingDoesNotStart) {
    os.ax.trusted = false;
    start();
    ASSERT_FALSE(tap->isRunning());
    teaching->startTeaching();
    EXPECT_FALSE(host.teachingShown());
    EXPECT_EQ(teaching->teachStep(), TeachStep::idle());
    EXPECT_EQ(host.packNotice, QStringLiteral("Teaching needs Accessibility access first"));
    EXPECT_TRUE(bubble->shown.empty());
    EXPECT_TRUE(modeKeyRegistered());
}

// The teach key is pressed with the panel closed: its notice would go
// unseen, so a bubble says it where the pointer is.
TEST_F(TeachFlow, TheTeachKeyWithoutThePermissionSaysSoInABubble) {
    os.ax.trusted = false;
    start();
    ASSERT_FALSE(tap->isRunning());
    teachHotKey();
    EXPECT_FALSE(host.teachingShown());
    ASSERT_EQ(bubble->shown.size(), 1u);
    EXPECT_EQ(lastTexts(), std::make_pair(QStringLiteral("?"), QStringLiteral("Teaching needs Accessibility access first")));
    EXPECT_TRUE(modeKeyRegistered());
}

// A layout switch while the question is open names the keys of the new
// layout in it; the keys saved stay in the US form.
TEST_F(TeachFlow, TheOpenQuestionFollowsALayoutSwitch) {
    constexpr int keyEqual = 24;
    teaching->setTeachPrompt(nullptr);
    startTeachingApp();
    upToTheKeys();
    key(keyEqual, EventFlags::control | EventFlags::shift);
    QMessageBox* box = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<QMessageBox*>(widget); found && found->isVisible()) box = found;
    }
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->informativeText(), QStringLiteral("Click “Archive” in Mail → Ctrl+Shift+="));
    os.keyboard.select(QStringLiteral("de"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("Click “Archive” in Mail → Ctrl++"));
    box->defaultButton()->click();
    const std::optional<Pack> saved = pack(mailPack);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->rules.size(), 1);
    EXPECT_EQ(saved->rules[0].keys, QStringLiteral("⌃ ⇧ ="));
    // Answered: a later switch has no question to write again.
    os.keyboard.select(QStringLiteral("us"));
}

// Another pack's name for the application is the one the user reads, whether
// the pack names the application alone or by all its package ids.
class TeachFlowNamedApp : public TeachFlow, public ::testing::WithParamInterface<const char*> {};

TEST_P(TeachFlowNamedApp, APackThatNamesTheApplicationLendsItsName) {
    QDir().mkpath(base + QStringLiteral("/Packs"));
    QFile named(packPath(QStringLiteral("mail.json")));
    ASSERT_TRUE(named.open(QIODevice::WriteOnly));
    named.write(QByteArray(R"({"name": "Mail", "appName": "Example Mail", "apps": )") + GetParam() + R"(,
        "rules": [{"title": "Reply", "keys": "⌘ R", "text": "Reply"}]})");
    named.close();
    startTeachingApp();
    upToTheKeys();
    key(keyB, EventFlags::command);
    ASSERT_EQ(prompt->asked, QStringList{QStringLiteral("Click “Archive” in Example Mail → Super+B")});
    prompt->answer(true);
    os.time.runUntilIdle();
    EXPECT_EQ(host.packNotice, QStringLiteral("Saved Super+B for “Archive” in Example Mail"));
    ASSERT_TRUE(pack(mailPack));
    EXPECT_EQ(pack(mailPack)->appName, QStringLiteral("Example Mail"));
}

INSTANTIATE_TEST_SUITE_P(Packs, TeachFlowNamedApp,
                         ::testing::Values(R"(["com.example.Mail"])",
                                           R"(["example-mail", "com.example.Mail", "example-mail_example-mail"])"));

}  // namespace
}  // namespace tipwell::testing
