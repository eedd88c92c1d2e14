// The teach flow on the fake platform and virtual time: the teach key, the
// click, the keys, the confirm question and the taught pack, from the event
// tap to the next click's bubble.

#include "app/CoreFixture.h"

#include "app/GlobalHotKey.h"
#include "teach/TeachDialog.h"
#include "engine/EventTap.h"
#include "model/KeyLayout.h"

#include <QApplication>
#include <QJsonArray>
#include <QMessageBox>
#include <QPushButton>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace tipwell::testing {
namespace {

using fake::FakeApp;
using fake::FakeElement;
using fake::FakePlatform;

// US key codes.
constexpr int keyB = 11;
constexpr int keyK = 40;
constexpr int keyT = 17;
constexpr int keyW = 13;
constexpr int keyX = 7;
constexpr int keyEsc = 53;
constexpr std::uint64_t commandOptionControl = EventFlags::command | EventFlags::option | EventFlags::control;

const QString mailId = QStringLiteral("com.example.Mail");
const QString mailPack = QStringLiteral("my-com.example.Mail.json");
const QPointF archiveAt(120, 140);
const QPointF searchAt(420, 140);
const QString clickPrompt = QStringLiteral("Click the button you want a shortcut for. Esc cancels.");
const QString keysPrompt = QStringLiteral("Now press the shortcut for “Archive”");

// Answers the confirm question when the test says so.
class RecordingPrompt : public TeachPrompt {
public:
    void ask(const QString& details, std::function<void(bool save)> answer) override {
        asked.append(details);
        pending = std::move(answer);
    }
    void answer(bool save) {
        ASSERT_TRUE(pending) << "no question open";
        auto answer = std::move(pending);
        pending = nullptr;
        answer(save);
    }
    QStringList asked;
    std::function<void(bool)> pending;
};

class CoreTeach : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        prompt = std::make_shared<RecordingPrompt>();
        core->setTeachPrompt(prompt);
        core->setChromiumTest([this](qint32 pid) { return chromium.contains(pid); });
        os.keyboard.select(QStringLiteral("us"));

        mail = os.app(100, mailId, QStringLiteral("Mail"));
        FakeElement window = mail.window(QStringLiteral("Inbox"), {100, 100, 800, 600});
        FakeElement toolbar = window.toolbar(QRectF(100, 128, 800, 40));
        toolbar.button(QStringLiteral("Archive"), QRectF(110, 133, 60, 30));
        toolbar.textField(QRectF(400, 133, 200, 30)).description(QStringLiteral("Search"));
        os.workspace.frontmost = 100;
    }

    void startTeachingApp(const QJsonObject& settings = {}) {
        QJsonObject changes{{QStringLiteral("worthItAfter"), 1}};
        for (auto it = settings.begin(); it != settings.end(); ++it) changes.insert(it.key(), it.value());
        start(changes);
        ASSERT_TRUE(core->tap().isRunning());
    }

    void clickAt(QPointF at) {
        os.tap.deliver(FakePlatform::mouse(EventType::leftMouseDown, at));
        os.tap.deliver(FakePlatform::mouse(EventType::leftMouseUp, at));
        os.time.runUntilIdle();
        // A click into a text field that takes no focus is judged once the
        // field could have taken it.
        os.time.advance(0.3);
    }
    void key(int code, std::uint64_t flags = 0) {
        os.tap.deliver(FakePlatform::key(code, flags));
        os.time.runUntilIdle();
    }
    void teachHotKey() {
        os.hotKeys.press(GlobalHotKey::teachId);
        os.time.runUntilIdle();
    }
    // Teach key, a click on Archive: waiting for its keys.
    void upToTheKeys() {
        teachHotKey();
        clickAt(archiveAt);
        ASSERT_EQ(core->teachStep().kind, TeachStep::Kind::keys);
    }

    const RecordingPresenter::Shown& lastBubble() const { return bubble->shown.back(); }
    std::pair<QString, QString> lastTexts() const {
        if (bubble->shown.empty()) return {};
        return {lastBubble().hint.keys, lastBubble().hint.text};
    }
    bool modeKeyRegistered() const { return os.hotKeys.registered.contains(GlobalHotKey::modeId); }
    QString packPath(const QString& file) const { return base + QStringLiteral("/Packs/") + file; }
    std::optional<Pack> pack(const QString& file) const {
        QFile in(packPath(file));
        if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
        return Pack::decode(in.readAll());
    }
    void expectIdle() const {
        EXPECT_EQ(core->teachStep(), TeachStep::idle());
        EXPECT_FALSE(core->state().teaching());
        EXPECT_FALSE(core->tap().teachKeys.load());
        EXPECT_TRUE(modeKeyRegistered());
    }

    std::shared_ptr<RecordingPrompt> prompt;
    QSet<qint32> chromium;
    FakeApp mail;
};

// Teach key, click, keys, Save: a pack of the user's own, and the next
// click on the button shows its hint.
TEST_F(CoreTeach, FromTheTeachKeyToTheHintOfTheNextClick) {
    startTeachingApp();
    ASSERT_TRUE(modeKeyRegistered());

    teachHotKey();
    EXPECT_EQ(core->teachStep(), TeachStep::click());
    EXPECT_TRUE(core->state().teaching());
    EXPECT_TRUE(core->tap().teachKeys.load());
    EXPECT_FALSE(modeKeyRegistered());
    EXPECT_EQ(lastTexts(), std::make_pair(QStringLiteral("?"), clickPrompt));
    EXPECT_EQ(lastBubble().seconds, 60.0);
    EXPECT_EQ(lastBubble().hint.key, QStringLiteral("teach"));
    EXPECT_FALSE(lastBubble().hint.shortcut.has_value());

    // The click names the button; it is not hinted or counted.
    clickAt(archiveAt);
    EXPECT_EQ(lastTexts(), std::make_pair(QStringLiteral("⌃ ?"), keysPrompt));
    ASSERT_TRUE(core->teachStep().target);
    EXPECT_EQ(core->teachStep().target->label, QStringLiteral("Archive"));
    EXPECT_EQ(core->teachStep().target->appName, QStringLiteral("Mail"));
    EXPECT_EQ(core->stats().shownToday, 0);

    // ⌘B: teaching ends silently and the question comes on a later turn.
    const size_t bubblesBefore = bubble->shown.size();
    os.tap.deliver(FakePlatform::key(keyB, EventFlags::command));
    os.time.runUntilIdle();
    ASSERT_EQ(prompt->asked, QStringList{QStringLiteral("Click “Archive” in Mail → Super+B")});
    EXPECT_TRUE(core->confirming());
    EXPECT_FALSE(core->state().teaching());
    EXPECT_TRUE(modeKeyRegistered());
    EXPECT_EQ(bubble->shown.size(), bubblesBefore);
    EXPECT_GE(bubble->hides, 1);

    // The teach key does nothing while the question is open.
    teachHotKey();
    core->teachHotKeyPressed();
    EXPECT_FALSE(core->state().teaching());
    EXPECT_EQ(bubble->shown.size(), bubblesBefore);

    prompt->answer(true);
    os.time.runUntilIdle();
    EXPECT_FALSE(core->confirming());
    EXPECT_EQ(core->state().packNotice(), QStringLiteral("Saved Super+B for “Archive” in Mail"));
    // The panel is closed: the result is also said by the pointer, once.
    ASSERT_EQ(bubble->shown.size(), bubblesBefore + 1);
    EXPECT_EQ(lastBubble().hint.text, QStringLiteral("Saved Super+B for “Archive” in Mail"));
    EXPECT_EQ(lastBubble().hint.appName, QStringLiteral("Tipwell"));
    EXPECT_TRUE(lastBubble().hint.keys.isEmpty());
    const std::optional<Pack> saved = pack(mailPack);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->apps, QStringList{mailId});
    ASSERT_EQ(saved->rules.size(), 1);
    EXPECT_EQ(saved->rules[0].role, QStringLiteral("AXButton"));
    EXPECT_EQ(saved->rules[0].label, QStringLiteral("Archive"));
    EXPECT_EQ(saved->rules[0].keys, QStringLiteral("⌘ B"));
    EXPECT_EQ(saved->rules[0].text, QStringLiteral("Archive"));
    EXPECT_FALSE(saved->enableWebAccessibility.value_or(false));

    clickAt(archiveAt);
    EXPECT_EQ(lastTexts(), std::make_pair(QStringLiteral("⌘ B"), QStringLiteral("Archive")));
    EXPECT_NE(lastBubble().hint.key, QStringLiteral("teach"));
    EXPECT_EQ(core->stats().shownToday, 1);
}

// The program's own dialog, answered by its Save button.
TEST_F(CoreTeach, TheConfirmDialogItselfSaves) {
    core->setTeachPrompt(nullptr);
    startTeachingApp();
    upToTheKeys();
    key(keyB, EventFlags::command);
    QMessageBox* box = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<QMessageBox*>(widget); found && found->isVisible()) box = found;
    }
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->informativeText(), QStringLiteral("Click “Archive” in Mail → Super+B"));
    EXPECT_TRUE(core->confirming());
    box->defaultButton()->click();
    EXPECT_FALSE(core->confirming());
    EXPECT_TRUE(pack(mailPack).has_value());
}

TEST_F(CoreTeach, CancelledByTheTeachKeyByEscAndByTheTimeOut) {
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
        {"the teach key's handler", true, [this] { core->teachHotKeyPressed(); }, cancelled},
        {"the panel's control", true, [this] { core->cancelTeaching(QStringLiteral("Teaching cancelled")); },
         cancelled},
        {"Esc while waiting for the click", false, [this] { key(keyEsc); }, cancelled},
        {"Esc while waiting for the keys", true, [this] { key(keyEsc); }, cancelled},
        {"60 s after the first prompt", false, [this] { os.time.advance(60); }, QStringLiteral("Teaching timed out")},
        {"60 s after the keys prompt", true, [this] { os.time.advance(60); }, QStringLiteral("Teaching timed out")},
    };
    startTeachingApp({{QStringLiteral("bubbleSeconds"), 4.5}});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        teachHotKey();
        if (row.atKeys) clickAt(archiveAt);
        ASSERT_EQ(core->teachStep().kind, row.atKeys ? TeachStep::Kind::keys : TeachStep::Kind::click);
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

TEST_F(CoreTeach, ReservedAndSingleLetterKeysAreRefusedAndTheFlowGoesOn) {
    startTeachingApp();
    upToTheKeys();

    // The mode key is unregistered, yet its combination is refused.
    os.time.advance(40);
    key(keyK, commandOptionControl);
    EXPECT_EQ(lastTexts(), std::make_pair(QStringLiteral("⌃ ?"),
                                          QStringLiteral("That's Tipwell's own shortcut. Press another one")));
    EXPECT_EQ(core->teachStep().kind, TeachStep::Kind::keys);
    EXPECT_FALSE(modeKeyRegistered());
    // The refusal restarted the 60 s: 80 s after the keys prompt.
    os.time.advance(40);
    EXPECT_TRUE(core->state().teaching());
    // With shift added it is another shortcut.
    key(keyK, commandOptionControl | EventFlags::shift);
    ASSERT_EQ(prompt->asked.size(), 1);
    EXPECT_EQ(prompt->asked[0], QStringLiteral("Click “Archive” in Mail → Ctrl+Alt+Shift+Super+K"));
    prompt->answer(false);
    EXPECT_FALSE(core->confirming());
    EXPECT_FALSE(core->state().packNotice().has_value());
    EXPECT_FALSE(QFile::exists(packPath(mailPack)));

    // A text box wants a modifier.
    teachHotKey();
    clickAt(searchAt);
    ASSERT_TRUE(core->teachStep().target);
    EXPECT_TRUE(core->teachStep().target->isTextBox);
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

TEST_F(CoreTeach, AMenuItemWithTheSameKeysIsNamedInTheQuestion) {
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
TEST_F(CoreTeach, AnApplicationThatDoesNotAnswerOnlyLosesTheWarning) {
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
    EXPECT_EQ(core->state().packNotice(), QStringLiteral("Saved Super+W for “Archive” in Mail"));
}

// A page in a browser: the rule goes into the site's pack, and the site
// stands in for the browser's name.
TEST_F(CoreTeach, ATaughtPageShortcutGoesIntoTheSitesPack) {
    FakeApp browser = os.app(300, QStringLiteral("chromium"), QStringLiteral("Chromium"));
    FakeElement window = browser.window(QStringLiteral("Inbox"), {100, 100, 800, 600});
    os.windows.windows.prepend(os.windows.windows.takeLast());  // the browser in front
    FakeElement page = window.add(QStringLiteral("AXWebArea"), QRectF(100, 160, 800, 540));
    page.set(QStringLiteral("AXURL"), AXValue(QUrl(QStringLiteral("https://Mail.Example.com:8443/inbox?q=1#top"))));
    page.button(QStringLiteral("Archive"), QRectF(110, 170, 60, 30));
    os.workspace.frontmost = 300;
    startTeachingApp();

    teachHotKey();
    clickAt({120, 180});
    ASSERT_TRUE(core->teachStep().target);
    EXPECT_EQ(core->teachStep().target->siteHost, QStringLiteral("mail.example.com"));
    key(keyB, EventFlags::command | EventFlags::shift);
    ASSERT_EQ(prompt->asked, QStringList{QStringLiteral("Click “Archive” in Chromium → Shift+Super+B")});
    prompt->answer(true);
    os.time.runUntilIdle();

    EXPECT_EQ(core->state().packNotice(), QStringLiteral("Saved Shift+Super+B for “Archive” in mail.example.com"));
    const std::optional<Pack> saved = pack(QStringLiteral("my-site-mail.example.com.json"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->sites, QStringList{QStringLiteral("mail.example.com")});
    EXPECT_FALSE(saved->apps.has_value());
    EXPECT_FALSE(QFile::exists(packPath(QStringLiteral("my-chromium.json"))));

    clickAt({120, 180});
    EXPECT_EQ(lastTexts(), std::make_pair(QStringLiteral("⇧ ⌘ B"), QStringLiteral("Archive")));
}

// Another pack's name for the application is the one the user reads, whether
// the pack names the application alone or by all its package ids.
class CoreTeachNamedApp : public CoreTeach, public ::testing::WithParamInterface<const char*> {};

TEST_P(CoreTeachNamedApp, APackThatNamesTheApplicationLendsItsName) {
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
    EXPECT_EQ(core->state().packNotice(), QStringLiteral("Saved Super+B for “Archive” in Example Mail"));
    ASSERT_TRUE(pack(mailPack));
    EXPECT_EQ(pack(mailPack)->appName, QStringLiteral("Example Mail"));
}

INSTANTIATE_TEST_SUITE_P(Packs, CoreTeachNamedApp,
                         ::testing::Values(R"(["com.example.Mail"])",
                                           R"(["example-mail", "com.example.Mail", "example-mail_example-mail"])"));

// A pack file the user cannot have meant to lose is left as it is, and the
// notice says why.
TEST_F(CoreTeach, AnUnreadableOrMistypedTaughtPackIsNeverOverwritten) {
    struct Row {
        const char* what;
        std::function<void(const QString& path)> make;
        QString notice;
    };
    const std::vector<Row> rows = {
        {"a typo",
         [](const QString& path) {
             QFile out(path);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly));
             out.write(R"({"name": "Mine", "rules": [ {"keys": "⌘ B",)");
         },
         mailPack + QStringLiteral(" has a typo. Fix it or delete it, then teach again")},
        {"a wrong type",
         [](const QString& path) {
             QFile out(path);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly));
             out.write(R"({"name": "Mine", "rules": {"keys": "⌘ B"}})");
         },
         mailPack + QStringLiteral(" has a typo. Fix it or delete it, then teach again")},
        // Not a file that can be read, whoever runs the test.
        {"a pipe", [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0); },
         QStringLiteral("Couldn't read ") + mailPack + QStringLiteral(". Check its permissions, then teach again")},
    };
    QDir().mkpath(base + QStringLiteral("/Packs"));
    startTeachingApp();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QFile::remove(packPath(mailPack));
        row.make(packPath(mailPack));
        const QFileInfo before(packPath(mailPack));
        QByteArray bytes;
        if (before.isFile()) {
            QFile in(packPath(mailPack));
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            bytes = in.readAll();
        }
        upToTheKeys();
        key(keyB, EventFlags::command);
        prompt->answer(true);
        os.time.runUntilIdle();

        EXPECT_EQ(core->state().packNotice(), row.notice);
        ASSERT_FALSE(bubble->shown.empty());
        EXPECT_EQ(lastBubble().hint.text, row.notice);
        const QFileInfo after(packPath(mailPack));
        EXPECT_EQ(after.isFile(), before.isFile());
        if (after.isFile()) {
            QFile in(packPath(mailPack));
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            EXPECT_EQ(in.readAll(), bytes);
        }
        EXPECT_FALSE(QFile::exists(base + QStringLiteral("/overrides.json")));
    }
    QFile::remove(packPath(mailPack));
}

// The user once switched off, rebound and deleted a rule identical to the
// one now taught: the new rule is in force all the same.
TEST_F(CoreTeach, ATaughtRuleLeavesEarlierEditsOfAnIdenticalRule) {
    Rule same;
    same.role = QStringLiteral("AXButton");
    same.label = QStringLiteral("Archive");
    same.keys = QStringLiteral("⌘ B");
    same.text = QStringLiteral("Archive");
    const QString id = same.id();
    PackOverrides edits;
    edits.edit(mailPack, [&](PackOverride& entry) {
        entry.off.insert(id);
        entry.deleted.insert(id);
        entry.keys.insert(id, QStringLiteral("⌘ J"));
    });
    edits.edit(QStringLiteral("other.json"), [](PackOverride& entry) { entry.off.insert(QStringLiteral("x")); });
    QDir().mkpath(base);
    {
        QFile out(base + QStringLiteral("/overrides.json"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(edits.toJson()).toJson());
    }
    startTeachingApp();
    upToTheKeys();
    key(keyB, EventFlags::command);
    prompt->answer(true);
    os.time.runUntilIdle();
    EXPECT_EQ(core->state().packNotice(), QStringLiteral("Saved Super+B for “Archive” in Mail"));

    QFile in(base + QStringLiteral("/overrides.json"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const std::optional<PackOverrides> now = PackOverrides::fromJson(QJsonDocument::fromJson(in.readAll()).object());
    ASSERT_TRUE(now);
    EXPECT_FALSE(now->packs.contains(mailPack));
    EXPECT_TRUE(now->packs.contains(QStringLiteral("other.json")));

    clickAt(archiveAt);
    EXPECT_EQ(lastTexts(), std::make_pair(QStringLiteral("⌘ B"), QStringLiteral("Archive")));
}

// Chromium-based applications describe their buttons only when asked.
TEST_F(CoreTeach, ChromiumApplicationsAreAskedToDescribeThemselves) {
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
    EXPECT_TRUE(core->webAccessibilityDone().contains(500));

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
    EXPECT_EQ(core->teachStep().kind, TeachStep::Kind::click);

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

TEST_F(CoreTeach, WithoutTheAccessibilityPermissionTeachingDoesNotStart) {
    os.ax.trusted = false;
    start();
    ASSERT_FALSE(core->tap().isRunning());
    core->startTeaching();
    EXPECT_FALSE(core->state().teaching());
    EXPECT_EQ(core->teachStep(), TeachStep::idle());
    EXPECT_EQ(core->state().packNotice(), QStringLiteral("Teaching needs Accessibility access first"));
    EXPECT_TRUE(bubble->shown.empty());
    EXPECT_TRUE(modeKeyRegistered());
}

// The teach key is pressed with the panel closed: its notice would go
// unseen, so a bubble says it where the pointer is.
TEST_F(CoreTeach, TheTeachKeyWithoutThePermissionSaysSoInABubble) {
    os.ax.trusted = false;
    start();
    ASSERT_FALSE(core->tap().isRunning());
    teachHotKey();
    EXPECT_FALSE(core->state().teaching());
    ASSERT_EQ(bubble->shown.size(), 1u);
    EXPECT_EQ(lastTexts(), std::make_pair(QStringLiteral("?"), QStringLiteral("Teaching needs Accessibility access first")));
    EXPECT_TRUE(modeKeyRegistered());
}

// A layout switch while the question is open names the keys of the new
// layout in it; the keys saved stay in the US form.
TEST_F(CoreTeach, TheOpenQuestionFollowsALayoutSwitch) {
    constexpr int keyEqual = 24;
    core->setTeachPrompt(nullptr);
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

}  // namespace
}  // namespace tipwell::testing
