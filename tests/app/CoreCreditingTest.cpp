// Crediting on a running coordinator, on virtual time: the program's own hot
// keys, hints switched off, and bare letters from the tap.

#include "CoreFixture.h"

#include "app/GlobalHotKey.h"
#include "engine/EventTap.h"

#include <QFileInfo>

namespace tipwell::testing {
namespace {

using fake::FakePlatform;

const QJsonObject strict{{QStringLiteral("mode"), QStringLiteral("strict")}};

class CoreCrediting : public CoreFixture {
protected:
    bool written(const QString& name) const { return QFileInfo::exists(base + QStringLiteral("/State/") + name); }
    void forget(const QString& name) const { QFile::remove(base + QStringLiteral("/State/") + name); }

    const Hint save = makeHint(QStringLiteral("⌃ S"), QStringLiteral("Save"), QStringLiteral("menu|Save"));
};

TEST_F(CoreCrediting, UnknownShortcutsAndTheProgramsOwnHotKeysCreditNothing) {
    start(strict);
    const Hint modeKey = makeHint(QStringLiteral("⌃ ⌥ ⌘ K"), QStringLiteral("Mode"), QStringLiteral("rule|mode"));
    const Hint teachKey = makeHint(QStringLiteral("⌃ ⌥ ⌘ T"), QStringLiteral("Teach"), QStringLiteral("rule|teach"));
    click(modeKey);
    click(teachKey);
    os.time.advance(5);
    forget(QStringLiteral("stats.json"));
    ASSERT_TRUE(core->hotKey().shortcut());
    ASSERT_TRUE(core->teachHotKey().shortcut());

    core->shortcutUsed(*modeKey.shortcut);
    core->shortcutUsed(*teachKey.shortcut);
    core->shortcutUsed(*Shortcut::parse(QStringLiteral("⌘ Q")));
    EXPECT_TRUE(core->stats().used.isEmpty());
    os.time.advance(5);
    EXPECT_FALSE(written(QStringLiteral("stats.json"))) << "nothing changed, nothing saved";
}

TEST_F(CoreCrediting, WithHintsOffAPressCountsButSavesNoTime) {
    start(strict);
    click(save);
    core->setEnabled(false);
    const SavingsSummary before = core->state().savings();
    int announced = 0;
    QObject::connect(&core->state(), &AppState::savingsChanged, [&] { ++announced; });
    core->shortcutUsed(*save.shortcut);
    EXPECT_EQ(core->stats().used.value(save.key), 1);
    EXPECT_TRUE(core->savings().shortcuts.isEmpty());
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(core->state().savings().totalSeconds, before.totalSeconds);
}

// Bare letters: only for the application in front whose pack teaches the
// letter, and never while the user is typing.
TEST_F(CoreCrediting, ABareLetterIsCreditedOnlyWhenNotTyping) {
    fake::FakeApp editor = os.app(100, QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
    fake::FakeElement window = editor.window(QStringLiteral("Doc"), {0, 0, 800, 600});
    fake::FakeElement nextButton = window.button(QStringLiteral("Next"), QRectF(10, 40, 60, 30));
    fake::FakeElement field = window.textField(QRectF(10, 80, 200, 30));
    QDir().mkpath(base + QStringLiteral("/Packs"));
    QFile pack(base + QStringLiteral("/Packs/editor.json"));
    ASSERT_TRUE(pack.open(QIODevice::WriteOnly));
    pack.write(R"({"name": "Editor", "apps": ["com.example.Editor"],
                  "rules": [{"title": "Next", "keys": "N", "text": "Next"}]})");
    pack.close();
    os.workspace.activate(100);
    os.keyboard.select(QStringLiteral("us"));
    start({{QStringLiteral("worthItAfter"), 1}});
    EXPECT_EQ(core->bareLetters().value(QStringLiteral("com.example.Editor")), QSet<QString>{QStringLiteral("N")});
    EXPECT_EQ(core->tap().letters(), QSet<QString>{QStringLiteral("N")});

    Hint next = makeHint(QStringLiteral("N"), QStringLiteral("Next"), QStringLiteral("rule|Editor|N|Next"));
    next.shortcut = Shortcut{Modifiers(), QStringLiteral("N")};
    core->handle(next, button(QStringLiteral("Next")), MouseAction::click, QPointF(20, 50), true);
    ASSERT_EQ(core->stats().shortcuts.value(next.key), *next.shortcut);

    struct Case {
        fake::FakeElement focus;
        qint64 used;
    };
    for (const Case& c : {Case{field, 0}, Case{nextButton, 1}}) {
        os.ax.setFocus(c.focus);
        os.tap.deliver(FakePlatform::key(45)  /* N */);
        os.time.runUntilIdle();
        EXPECT_EQ(core->stats().used.value(next.key), c.used);
    }

    // Another application in front: its letters, none here.
    os.app(200, QStringLiteral("com.example.Other"), QStringLiteral("Other"));
    os.workspace.activate(200);
    EXPECT_TRUE(core->tap().letters().isEmpty());

    // A window that names no application (the desktop, a window without a
    // process) leaves none of the editor's letters behind.
    os.workspace.activate(100);
    ASSERT_EQ(core->tap().letters(), QSet<QString>{QStringLiteral("N")});
    os.workspace.activate(std::nullopt);
    EXPECT_TRUE(core->tap().letters().isEmpty());
}

}  // namespace
}  // namespace tipwell::testing
