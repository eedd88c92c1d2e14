// The pack pages' editing actions: switching groups and shortcuts,
// deleting, resetting, capturing new keys, copying the inspector's reading.
// Fake platform, virtual time, a throw-away store.

#include "app/LogCapture.h"
#include "app/PackEditingFixture.h"
#include "model/Json.h"

#include "model/KeyCodes.h"
#include "model/KeyLayout.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QKeyEvent>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace tipwell::testing {
namespace {

const QString editorApp = QStringLiteral("com.example.Editor");
const QString mainPack = QStringLiteral("a-editor.json");
const QString extraPack = QStringLiteral("b-editor.json");
const QString taughtPack = QStringLiteral("my-editor.json");

const QByteArray mainJson = R"({"name": "Editor", "apps": ["com.example.Editor"], "rules": [
    {"title": "Save", "keys": "⌘ S", "text": "Save the document"},
    {"title": "Save As", "keys": "⇧ ⌘ S", "text": "Save a copy"},
    {"title": "Close", "keys": "⌘ W", "text": "Close"},
    {"title": "Close Tab", "keys": "⌘ W", "text": "Close"}]})";
const QByteArray extraJson = R"({"name": "Editor extras", "apps": ["com.example.Editor"], "rules": [
    {"title": "Find", "keys": "⌘ F", "text": "Find"}]})";
const QByteArray taughtJson = R"({"name": "My Editor", "apps": ["com.example.Editor"], "rules": [
    {"title": "Open Recent", "keys": "⌃ ⌘ O", "text": "Open recent"},
    {"title": "Print", "keys": "⌃ ⌘ P", "text": "Print"}]})";

class PackEditingTest : public PackEditingFixture {
protected:
    void SetUp() override {
        PackEditingFixture::SetUp();
        writePack(mainPack, mainJson);
        writePack(extraPack, extraJson);
        writePack(taughtPack, taughtJson);
        start();
        ASSERT_TRUE(editor());
    }

    void writePack(const QString& file, const QByteArray& json) { writeFile(QStringLiteral("Packs/") + file, json); }

    void writeFile(const QString& relative, const QByteArray& bytes) {
        const QString path = base + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }

    QByteArray readFile(const QString& relative) const {
        QFile in(base + QLatin1Char('/') + relative);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    std::optional<AppGroup> editor() const {
        for (const AppGroup& group : state.groups()) {
            if (group.id == editorApp) return group;
        }
        return std::nullopt;
    }

    std::optional<ShortcutRow> row(const QString& text) const {
        const std::optional<AppGroup> group = editor();  // alive for the whole loop
        for (const ShortcutRow& r : group->shortcuts) {
            if (r.text == text) return r;
        }
        return std::nullopt;
    }

    // The id of a rule of a pack file as loaded.
    QString ruleId(const QString& file, int index) const {
        for (const Pack& pack : Store(base).loadPacks().first) {
            if (pack.file == file) return pack.rules.at(index).id();
        }
        return {};
    }

    // The edits of one pack as overrides.json holds them now.
    std::optional<PackOverride> saved(const QString& file) const {
        const auto all = Store(base).loadOverrides();
        if (!all || !all->packs.contains(file)) return std::nullopt;
        return all->packs.value(file);
    }

    void saveOverrides(const PackOverrides& overrides) {
        Store writer(base);
        writer.loadOverrides();  // a store replaces only a file it has read
        ASSERT_TRUE(writer.save(overrides));
        rules->reloadRules();
        os.time.runUntilIdle();
    }

    int activeRules(const QString& file) const {
        for (const Pack& pack : rules->active()) {
            if (pack.file == file) return int(pack.rules.size());
        }
        return -1;
    }

    QStringList disabledPacks() const {
        const auto object = Json::parseObject(readFile(QStringLiteral("settings.json")));
        if (!object) return {QStringLiteral("<unreadable>")};
        QStringList out;
        for (const QJsonValue& v : object->value(QStringLiteral("disabledPacks")).toArray()) out << v.toString();
        return out;
    }

    // A key press as the desktop delivers it to the focused window.
    static void press(QObject* target, int key, Qt::KeyboardModifiers modifiers, quint32 scanCode = 0,
                      bool autoRepeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, scanCode, 0, 0, QString(), autoRepeat);
        QCoreApplication::sendEvent(target, &event);
    }
};

TEST_F(PackEditingTest, SwitchingShortcutsOffAndOn) {
    const ShortcutRow close = *row(QStringLiteral("Close"));  // two rules, two ids
    ASSERT_EQ(close.ruleIds.size(), 2);
    const QString saveId = ruleId(mainPack, 0);
    struct Step {
        const char* what;
        QString text;
        bool enabled;
        QSet<QString> off;    // the pack's switched-off ids afterwards
        bool entry;           // the pack still has an overrides entry
        int active;           // rules the engine gets from the pack
    };
    const Step steps[] = {
        {"a merged row off puts both ids into off", QStringLiteral("Close"), false,
         {close.ruleIds[0], close.ruleIds[1]}, true, 2},
        {"switching it off again changes nothing", QStringLiteral("Close"), false,
         {close.ruleIds[0], close.ruleIds[1]}, true, 2},
        {"a second row off", QStringLiteral("Save the document"), false,
         {close.ruleIds[0], close.ruleIds[1], saveId}, true, 1},
        {"one back on", QStringLiteral("Close"), true, {saveId}, true, 3},
        {"the last one on leaves no entry", QStringLiteral("Save the document"), true, {}, false, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        editing->setShortcut(*row(step.text), step.enabled);
        os.time.runUntilIdle();
        const auto edits = saved(mainPack);
        EXPECT_EQ(edits.has_value(), step.entry);
        EXPECT_EQ(edits.value_or(PackOverride()).off, step.off);
        EXPECT_EQ(activeRules(mainPack), step.active);
        EXPECT_EQ(row(step.text)->enabled, step.enabled);
        EXPECT_FALSE(state.packNotice());
    }
}

TEST_F(PackEditingTest, SwitchingAGroupWritesOnlyItsFilesIntoDisabledPacks) {
    const QByteArray undecodable = "{\"mode\": ";
    struct Case {
        const char* what;
        std::optional<QJsonArray> before;  // none: no settings.json
        bool enabled;
        QStringList after;
    };
    const Case cases[] = {
        {"off", QJsonArray{}, false, {mainPack, extraPack, taughtPack}},
        {"off twice lists each file once", QJsonArray{mainPack, extraPack, taughtPack}, false,
         {mainPack, extraPack, taughtPack}},
        {"on keeps the others in their order",
         QJsonArray{QStringLiteral("x.json"), extraPack, QStringLiteral("y.json"), mainPack}, true,
         {QStringLiteral("x.json"), QStringLiteral("y.json")}},
        {"without settings.json the defaults are written", std::nullopt, false,
         {mainPack, extraPack, taughtPack}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(base + QStringLiteral("/settings.json"));
        if (c.before) writeSettings({{QStringLiteral("disabledPacks"), *c.before}, {QStringLiteral("mode"), "strict"}});
        rules->reloadRules();
        os.time.runUntilIdle();
        editing->setGroup(*editor(), c.enabled);
        os.time.runUntilIdle();
        EXPECT_EQ(disabledPacks(), c.after);
        const Settings written = Store(base).loadSettings();
        EXPECT_EQ(written.isStrict(), c.before.has_value());  // the rest written back as it was
        EXPECT_EQ(editor()->enabled(), c.enabled);
        EXPECT_EQ(activeRules(mainPack) >= 0, c.enabled);
    }

    // A settings.json that does not decode is left alone; the rules are
    // still reloaded.
    LogCapture log;
    writeFile(QStringLiteral("settings.json"), undecodable);
    QSignalSpy reloads(&state, &AppState::savingsChanged);
    editing->setGroup(*editor(), false);
    os.time.runUntilIdle();
    EXPECT_EQ(readFile(QStringLiteral("settings.json")), undecodable);
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Tipwell: settings.json unreadable, pack switch not saved")));
    EXPECT_EQ(reloads.count(), 1);
}

TEST_F(PackEditingTest, ResettingAGroupDropsTheEditsOfItsPacksOnly) {
    struct Case {
        const char* what;
        bool edited;
    };
    for (const Case c : {Case{"edited packs", true}, Case{"a group without edits still writes", false}}) {
        SCOPED_TRACE(c.what);
        PackOverrides overrides;
        if (c.edited) {
            overrides.edit(mainPack, [&](PackOverride& e) { e.off.insert(ruleId(mainPack, 0)); });
            overrides.edit(extraPack, [&](PackOverride& e) { e.keys.insert(ruleId(extraPack, 0), "⌥ ⌘ F"); });
        }
        overrides.edit(QStringLiteral("obsidian.json"), [](PackOverride& e) { e.deleted.insert(QStringLiteral("x")); });
        saveOverrides(overrides);
        writeSettings({{QStringLiteral("disabledPacks"), QJsonArray{extraPack}}});
        rules->reloadRules();
        os.time.runUntilIdle();
        QFile::remove(base + QStringLiteral("/overrides.json"));

        editing->resetGroup(*editor());
        os.time.runUntilIdle();
        const auto after = Store(base).loadOverrides();
        ASSERT_TRUE(after);  // written in both cases
        EXPECT_EQ(after->packs.keys(), QStringList{QStringLiteral("obsidian.json")});
        EXPECT_FALSE(editor()->isEdited());
        EXPECT_EQ(disabledPacks(), QStringList{extraPack});  // the switches stay
    }
}

TEST_F(PackEditingTest, DeletingAShortcut) {
    const QString openId = ruleId(taughtPack, 0);
    const QString printId = ruleId(taughtPack, 1);
    struct Case {
        const char* what;
        QString text;
        bool fileChangedSince;   // the taught file was edited after the row was built
        std::optional<QString> notice;
    };
    const Case cases[] = {
        {"a row of an imported pack is hidden by an edit", QStringLiteral("Save a copy"), false, std::nullopt},
        {"a taught row leaves its file and its edits", QStringLiteral("Open recent"), false, std::nullopt},
        {"a taught row whose rule changed on disk", QStringLiteral("Open recent"), true,
         QStringLiteral("Couldn't delete that shortcut")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writePack(taughtPack, taughtJson);
        PackOverrides overrides;
        overrides.edit(taughtPack, [&](PackOverride& e) {
            e.off.insert(openId);
            e.keys.insert(openId, QStringLiteral("⌥ ⌘ O"));
            e.keys.insert(printId, QStringLiteral("⌥ ⌘ P"));
        });
        saveOverrides(overrides);
        const ShortcutRow target = *row(c.text);
        const QByteArray mainBefore = readFile(QStringLiteral("Packs/") + mainPack);
        QByteArray taughtBefore = readFile(QStringLiteral("Packs/") + taughtPack);
        if (c.fileChangedSince) {
            // Another rule now stands at the row's place.
            taughtBefore = QByteArray(taughtJson).replace("Open recent", "Open a recent file");
            writePack(taughtPack, taughtBefore);
        }
        state.setPackNotice(QStringLiteral("an earlier failure"));

        editing->deleteShortcut(target);
        os.time.runUntilIdle();
        EXPECT_EQ(state.packNotice(), c.notice);
        EXPECT_FALSE(row(c.text));  // gone, or (changed file) replaced by the new text
        EXPECT_EQ(readFile(QStringLiteral("Packs/") + mainPack), mainBefore);  // never written
        if (target.pack.kind != PackRow::Kind::taught) {
            EXPECT_EQ(saved(mainPack).value_or(PackOverride()).deleted, QSet<QString>(target.ruleIds.begin(),
                                                                                      target.ruleIds.end()));
            EXPECT_EQ(activeRules(mainPack), 3);
            Store writer(base);
            writer.loadOverrides();
            writer.save(PackOverrides());
            rules->reloadRules();
            os.time.runUntilIdle();
        } else if (c.fileChangedSince) {
            EXPECT_EQ(readFile(QStringLiteral("Packs/") + taughtPack), taughtBefore);
            EXPECT_EQ(saved(taughtPack), overrides.packs.value(taughtPack));  // no edit touched
        } else {
            const auto left = Pack::decode(readFile(QStringLiteral("Packs/") + taughtPack));
            ASSERT_TRUE(left);
            ASSERT_EQ(left->rules.size(), 1);
            EXPECT_EQ(left->rules[0].id(), printId);
            PackOverride rest;
            rest.keys.insert(printId, QStringLiteral("⌥ ⌘ P"));
            EXPECT_EQ(saved(taughtPack), rest);  // the deleted rule's edits went with it
        }
    }
}

TEST_F(PackEditingTest, AFailedSaveOfTheEditsIsReportedAndNotInEffect) {
    // overrides.json cannot be replaced: a folder stands in its place.
    QDir().mkpath(base + QStringLiteral("/overrides.json/x"));
    editing->setShortcut(*row(QStringLiteral("Find")), false);
    os.time.runUntilIdle();
    EXPECT_EQ(state.packNotice(), QStringLiteral("Couldn't save your changes"));
    EXPECT_TRUE(row(QStringLiteral("Find"))->enabled);
    EXPECT_EQ(activeRules(extraPack), 1);
}

TEST_F(PackEditingTest, CapturingKeysRebindsTheRowsRules) {
    QWidget panel;
    const QString saveId = ruleId(mainPack, 0);
    const int xkbEscape = *KeyCodes::xkbFromVirtual(53);
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 scanCode;
        bool autoRepeat;
        std::optional<QString> keys;  // the Save rule's keys entry afterwards
        bool stillCapturing;
    };
    const std::optional<QString> before = QStringLiteral("⌥ ⌘ S");
    const Case cases[] = {
        {"the rule's own keys remove the entry", Qt::Key_S, Qt::MetaModifier, 0, false, std::nullopt, false},
        {"other keys are stored spaced", Qt::Key_K, Qt::MetaModifier | Qt::ShiftModifier, 0, false,
         QStringLiteral("⇧ ⌘ K"), false},
        {"escape with a modifier is a key", Qt::Key_Escape, Qt::MetaModifier, 0, false, QStringLiteral("⌘ Esc"),
         false},
        {"a plain key needs no modifier", Qt::Key_F5, Qt::NoModifier, 0, false, QStringLiteral("F5"), false},
        {"escape alone stops and changes nothing", Qt::Key_Escape, Qt::NoModifier, 0, false, before, false},
        {"escape by its X key code", 0, Qt::NoModifier, quint32(xkbEscape), false, before, false},
        {"a modifier alone keeps capturing", Qt::Key_Shift, Qt::ShiftModifier, 0, false, before, true},
        {"an auto-repeat keeps capturing", Qt::Key_K, Qt::MetaModifier, 0, true, before, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackOverrides overrides;
        overrides.edit(mainPack, [&](PackOverride& e) { e.keys.insert(saveId, *before); });
        saveOverrides(overrides);
        const QByteArray savedBefore = readFile(QStringLiteral("overrides.json"));
        const ShortcutRow save = *row(QStringLiteral("Save the document"));

        editing->captureKeys(save);
        EXPECT_EQ(state.capturingKeys(), mainPack + QStringLiteral("#0"));
        press(&panel, c.key, c.modifiers, c.scanCode, c.autoRepeat);
        os.time.runUntilIdle();

        EXPECT_EQ(editing->capturingKeys(), c.stillCapturing);
        EXPECT_EQ(state.capturingKeys().has_value(), c.stillCapturing);
        EXPECT_EQ(saved(mainPack).value_or(PackOverride()).keys.value(saveId), c.keys.value_or(QString()));
        if (c.keys == before) {
            EXPECT_EQ(readFile(QStringLiteral("overrides.json")), savedBefore);
        }
        EXPECT_EQ(row(QStringLiteral("Save the document"))->keys, c.keys.value_or(QStringLiteral("⌘ S")));
        editing->stopCapturingKeys();
    }
}

TEST_F(PackEditingTest, OneCaptureAtATimeAndEveryRuleOfAMergedRow) {
    QWidget panel;
    const ShortcutRow close = *row(QStringLiteral("Close"));
    editing->captureKeys(*row(QStringLiteral("Find")));
    editing->captureKeys(close);  // ends the first
    EXPECT_EQ(state.capturingKeys(), mainPack + QStringLiteral("#2"));

    press(&panel, Qt::Key_Q, Qt::MetaModifier);
    os.time.runUntilIdle();
    EXPECT_FALSE(editing->capturingKeys());
    const PackOverride edits = saved(mainPack).value_or(PackOverride());
    EXPECT_EQ(edits.keys.value(close.ruleIds[0]), QStringLiteral("⌘ Q"));
    EXPECT_EQ(edits.keys.value(close.ruleIds[1]), QStringLiteral("⌘ Q"));
    EXPECT_FALSE(saved(extraPack));  // the first capture took nothing

    // A row whose pack is gone by the time of the press: nothing rebound,
    // the edits still saved and the rules reloaded.
    const ShortcutRow find = *row(QStringLiteral("Find"));
    editing->captureKeys(find);
    QFile::remove(base + QStringLiteral("/Packs/") + extraPack);
    rules->reloadRules();
    os.time.runUntilIdle();
    QFile::remove(base + QStringLiteral("/overrides.json"));
    press(&panel, Qt::Key_J, Qt::MetaModifier);
    os.time.runUntilIdle();
    EXPECT_TRUE(QFile::exists(base + QStringLiteral("/overrides.json")));
    EXPECT_FALSE(saved(extraPack));
}

// While a capture runs, no key of the panel acts: not a window shortcut (the
// footer's commands), not a key a page handles itself (Esc to go back).
TEST_F(PackEditingTest, KeysDoNotReachThePanelWhileCapturing) {
    class Page : public QWidget {
    public:
        int escapes = 0;

    protected:
        void keyPressEvent(QKeyEvent* event) override {
            if (event->key() == Qt::Key_Escape) ++escapes;
        }
    };
    Page page;
    int footer = 0;
    QShortcut command(QKeySequence(Qt::META | Qt::Key_H), &page);
    QObject::connect(&command, &QShortcut::activated, [&] { ++footer; });
    page.setFocusPolicy(Qt::StrongFocus);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    page.setFocus();

    // Without a capture both reach the page.
    QTest::keyClick(&page, Qt::Key_H, Qt::MetaModifier);
    os.time.runUntilIdle();
    QTest::keyClick(&page, Qt::Key_Escape);
    ASSERT_EQ(footer, 1);
    ASSERT_EQ(page.escapes, 1);

    const QString findId = ruleId(extraPack, 0);
    editing->captureKeys(*row(QStringLiteral("Find")));
    QTest::keyClick(&page, Qt::Key_H, Qt::MetaModifier);
    os.time.runUntilIdle();
    EXPECT_EQ(footer, 1);
    EXPECT_EQ(saved(extraPack).value_or(PackOverride()).keys.value(findId), QStringLiteral("⌘ H"));

    editing->captureKeys(*row(QStringLiteral("Find")));
    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_EQ(page.escapes, 1);
    EXPECT_FALSE(editing->capturingKeys());

    // Afterwards the panel has its keys again.
    QTest::keyClick(&page, Qt::Key_H, Qt::MetaModifier);
    os.time.runUntilIdle();
    EXPECT_EQ(footer, 2);
}

TEST_F(PackEditingTest, StoppingACaptureIsHarmlessWhenNoneRuns) {
    editing->stopCapturingKeys();
    EXPECT_FALSE(state.capturingKeys());
    editing->captureKeys(*row(QStringLiteral("Find")));
    editing->stopCapturingKeys();
    editing->stopCapturingKeys();
    EXPECT_FALSE(editing->capturingKeys());
    EXPECT_FALSE(state.capturingKeys());
}

TEST(PackEditingShortcutFromKey, KeyPressesAsShortcuts) {
    const quint32 xkbF5 = quint32(*KeyCodes::xkbFromVirtual(96));
    const quint32 xkbSlash = quint32(*KeyCodes::xkbFromVirtual(44));
    const quint32 xkbSpace = quint32(*KeyCodes::xkbFromVirtual(49));
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 scanCode;
        bool autoRepeat;
        std::optional<QString> want;  // compact text
    };
    const Case cases[] = {
        {"command and a letter", Qt::Key_K, Qt::MetaModifier, 0, false, QStringLiteral("⌘K")},
        {"control and option", Qt::Key_T, Qt::ControlModifier | Qt::AltModifier, 0, false, QStringLiteral("⌃⌥T")},
        {"a shifted symbol becomes its base key", Qt::Key_Question, Qt::ShiftModifier | Qt::MetaModifier, 0, false,
         QStringLiteral("⇧⌘/")},
        {"a plain letter", Qt::Key_A, Qt::NoModifier, 0, false, QStringLiteral("A")},
        {"a named key by its X key code", Qt::Key_unknown, Qt::NoModifier, xkbF5, false, QStringLiteral("F5")},
        {"a key by its X key code on the layout", Qt::Key_unknown, Qt::MetaModifier, xkbSlash, false,
         QStringLiteral("⌘/")},
        {"space is a named key", Qt::Key_Space, Qt::MetaModifier, xkbSpace, false, QStringLiteral("⌘Space")},
        {"escape with a modifier", Qt::Key_Escape, Qt::MetaModifier, 0, false, QStringLiteral("⌘Esc")},
        {"an auto-repeat", Qt::Key_K, Qt::MetaModifier, 0, true, std::nullopt},
        {"a modifier alone", Qt::Key_Control, Qt::ControlModifier, 0, false, std::nullopt},
        {"a whitespace character", Qt::Key_nobreakspace, Qt::MetaModifier, 0, false, std::nullopt},
    };
    fake::FakePlatform os;
    ScopedPlatform use(os.platform());
    os.keyboard.select(QStringLiteral("us"));
    KeyLayout::shared().setProvider(&os.keyboard);
    KeyLayout::shared().refresh();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.scanCode, 0, 0, QString(), c.autoRepeat);
        const std::optional<Shortcut> got = PackEditing::shortcut(event);
        EXPECT_EQ(got ? std::optional<QString>(got->compact()) : std::nullopt, c.want);
    }
    KeyLayout::shared().setProvider(nullptr);
}

TEST_F(PackEditingTest, CopyingTheInspectorsReading) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("before"));
    editing->copyInspected();
    EXPECT_EQ(clipboard->text(), QStringLiteral("before"));  // nothing inspected yet
    state.setLastInspected(QStringLiteral("{\"title\": \"Save\"}"));
    editing->copyInspected();
    EXPECT_EQ(clipboard->text(), QStringLiteral("{\"title\": \"Save\"}"));
}

}  // namespace
}  // namespace tipwell::testing
