// The panel from the keyboard alone: Tab order in reading order on each
// page, the keys that act on a control or a page, focus that follows the
// page and outlives a row, the ring that shows where focus is, and what a
// screen reader is told of each control and of each change.
#include "panel/MenuBarView.h"
#include "panel/MenuBarWindow.h"
#include "panel/PackPages.h"
#include "panel/SavingsView.h"
#include "panel/ShortcutRowView.h"
#include "ui/KeyboardFocus.h"

#include "PackPagesFixture.h"
#include "SampleSavings.h"

#include <QAccessible>
#include <QLabel>
#include <QScrollBar>

#include <functional>

using namespace tipwell;
using namespace tipwell::test;

namespace {

PanelPageFactories packFactories() {
    PanelPageFactories factories;
    factories.packsEntry = [](CoreActions& core, QWidget* parent) { return new PacksEntryRow(core, parent); };
    factories.packList = [](CoreActions& core, QWidget* parent) { return new PackListPage(core, parent); };
    factories.appPage = [](CoreActions& core, QWidget* parent) { return new AppPackPage(core, parent); };
    return factories;
}

QString nameOf(QWidget* widget) {
    QAccessibleInterface* accessible = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return accessible ? accessible->text(QAccessible::Name) : QStringLiteral("<none>");
}

QString focusedName() { return nameOf(QApplication::focusWidget()); }

class KeyboardUse : public PackPagesTest {
protected:
    void SetUp() override {
        PackPagesTest::SetUp();
        const PackRow pack = packRow(QStringLiteral("mail.json"), QStringLiteral("Mail"), PackRow::Kind::builtIn);
        core.appState.setGroups(
            {appGroup(QStringLiteral("org.example.Mail"), QStringLiteral("Mail"), std::nullopt, {pack},
                      {shortcutRow(pack, {0}, QStringLiteral("Reply"), QStringLiteral("⌘ R")),
                       shortcutRow(pack, {1}, QStringLiteral("Close tab"), QStringLiteral("⌃ W"))}),
             appGroup(QStringLiteral("org.example.Notes"), QStringLiteral("Notes"), std::nullopt, {pack})});
        Hint hint;
        hint.keys = QStringLiteral("⌃S");
        hint.text = QStringLiteral("Save");
        hint.appName = QStringLiteral("Text Editor");
        hint.key = QStringLiteral("button|editor|Save");
        core.appState.setRecent({hint});
        core.appState.setTrusted(true);
        window = std::make_unique<MenuBarWindow>(core, packFactories());
    }
    void TearDown() override {
        window.reset();
        PackPagesTest::TearDown();
    }

    void open() {
        window->open(QRect(300, 0, 24, 24));
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // The offscreen platform does not activate a window shown again.
        if (QApplication::activeWindow() != window.get()) QApplication::setActiveWindow(window.get());
        settle();
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
        settle();
    }
    // Names met by Tab from the control that has focus, once round.
    QStringList tabRound() {
        QStringList names{focusedName()};
        QWidget* first = QApplication::focusWidget();
        for (int i = 0; i < 40; ++i) {
            key(Qt::Key_Tab);
            if (QApplication::focusWidget() == first) break;
            names << focusedName();
        }
        return names;
    }
    // The shown control with this accessible name.
    QWidget* control(const QString& name) const {
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (widget->isVisible() && nameOf(widget) == name && (widget->focusPolicy() & Qt::TabFocus)) return widget;
        }
        ADD_FAILURE() << "no control named " << name.toStdString();
        return nullptr;
    }
    void focusOn(const QString& name) {
        QWidget* widget = control(name);
        ASSERT_NE(widget, nullptr);
        widget->setFocus(Qt::TabFocusReason);
        settle();
    }

    std::unique_ptr<MenuBarWindow> window;
};

}  // namespace

TEST_F(KeyboardUse, TabVisitsEveryControlOfEachPageInReadingOrder) {
    const QStringList footer{"Inspect next click", "Teach a shortcut", "Walkthrough", "Edit rules", "Quit"};
    struct Case {
        const char* page;
        QStringList order;
    };
    const Case cases[] = {
        {"home", QStringList{"Hints on", "Relaxed", "Don't show this hint again", "Shortcut packs"} + footer},
        {"packs", {"Back to Home", "Mail", "Hints for Mail", "Notes", "Hints for Notes", "Teach a shortcut",
                   "Import pack…"}},
        {"group", {"Back to Packs", "Hints for Mail", "Keys for Reply: Super+R", "Hints for Reply",
                   "Delete this shortcut (Reset to default brings it back)", "Keys for Close tab: Ctrl+W",
                   "Hints for Close tab", "Delete this shortcut (Reset to default brings it back)", "Add a shortcut",
                   "Share"}},
    };
    for (const Case& c : cases) {
        const QString page = QLatin1String(c.page);
        window->hide();
        open();
        // The panel always opens on its home page, at its first control.
        ASSERT_EQ(window->view()->page(), MenuBarView::Page::home);
        EXPECT_EQ(focusedName(), QStringLiteral("Hints on"));
        if (page != QLatin1String("home")) core.appState.setShowPacks(true);
        if (page == QLatin1String("group")) core.appState.setOpenGroup(QStringLiteral("org.example.Mail"));
        settle();
        EXPECT_EQ(tabRound(), c.order) << c.page;
    }
}

TEST_F(KeyboardUse, KeysActOnTheFocusedControlAndTheEscapeKeyGoesBackAPage) {
    struct Case {
        const char* what;
        std::function<void()> setUp;  // after the panel opened
        const char* focus;             // a control's name, or "" for as opened
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* call;  // the coordinator's call, or ""
        MenuBarView::Page page;
        bool open;
    };
    const Case cases[] = {
        {"Space switches hints off", {}, "Hints on", Qt::Key_Space, Qt::NoModifier, "setEnabled",
         MenuBarView::Page::home, true},
        {"Return acts as Space", {}, "Hints on", Qt::Key_Return, Qt::NoModifier, "setEnabled", MenuBarView::Page::home,
         true},
        {"an arrow picks the other mode", {}, "Relaxed", Qt::Key_Right, Qt::NoModifier, "setMode",
         MenuBarView::Page::home, true},
        {"Return opens the pack list", {}, "Shortcut packs", Qt::Key_Return, Qt::NoModifier, "",
         MenuBarView::Page::packList, true},
        {"Esc on the pack list goes home", [this] { core.appState.setShowPacks(true); }, "Mail", Qt::Key_Escape,
         Qt::NoModifier, "", MenuBarView::Page::home, true},
        {"Esc on a group goes to the list",
         [this] {
             core.appState.setShowPacks(true);
             core.appState.setOpenGroup(QStringLiteral("org.example.Mail"));
         },
         "Hints for Reply", Qt::Key_Escape, Qt::NoModifier, "", MenuBarView::Page::packList, true},
        {"Esc at home closes the panel", {}, "Relaxed", Qt::Key_Escape, Qt::NoModifier, "", MenuBarView::Page::home,
         false},
        {"Esc while teaching is the teaching's", [this] { core.appState.setTeaching(true); }, "Relaxed",
         Qt::Key_Escape, Qt::NoModifier, "", MenuBarView::Page::home, true},
        {"a footer key works on a group's page",
         [this] {
             core.appState.setShowPacks(true);
             core.appState.setOpenGroup(QStringLiteral("org.example.Mail"));
         },
         "Share", Qt::Key_Q, Qt::ControlModifier, "quit", MenuBarView::Page::appPage, true},
        {"Space on a row's switch switches that shortcut",
         [this] {
             core.appState.setShowPacks(true);
             core.appState.setOpenGroup(QStringLiteral("org.example.Mail"));
         },
         "Hints for Close tab", Qt::Key_Space, Qt::NoModifier, "setShortcut", MenuBarView::Page::appPage, true},
    };
    for (const Case& c : cases) {
        window->hide();
        core.calls.clear();
        core.appState.setTeaching(false);
        open();
        if (c.setUp) c.setUp();
        settle();
        if (*c.focus) focusOn(QString::fromUtf8(c.focus));
        core.calls.clear();
        key(c.key, c.modifiers);
        if (*c.call) {
            EXPECT_EQ(core.count(QLatin1String(c.call)), 1) << c.what << ": " << core.calls.join(u',').toStdString();
        }
        EXPECT_EQ(window->view()->page(), c.page) << c.what;
        EXPECT_EQ(window->isVisible(), c.open) << c.what;
    }
}

TEST_F(KeyboardUse, ArrowsStepThroughARowListToTheSameControlOfTheNextRow) {
    open();
    core.appState.setShowPacks(true);
    core.appState.setOpenGroup(QStringLiteral("org.example.Mail"));
    settle();
    focusOn(QStringLiteral("Keys for Reply: Super+R"));
    key(Qt::Key_Down);
    EXPECT_EQ(focusedName(), QStringLiteral("Keys for Close tab: Ctrl+W"));
    // The list's end holds.
    key(Qt::Key_Down);
    EXPECT_EQ(focusedName(), QStringLiteral("Keys for Close tab: Ctrl+W"));
    key(Qt::Key_Up);
    EXPECT_EQ(focusedName(), QStringLiteral("Keys for Reply: Super+R"));

    core.appState.setOpenGroup(std::nullopt);
    settle();
    focusOn(QStringLiteral("Hints for Mail"));
    key(Qt::Key_Down);
    EXPECT_EQ(focusedName(), QStringLiteral("Hints for Notes"));
}

TEST_F(KeyboardUse, FocusFollowsThePageAndOutlivesARowThatGoes) {
    open();
    focusOn(QStringLiteral("Shortcut packs"));
    key(Qt::Key_Return);
    ASSERT_EQ(window->view()->page(), MenuBarView::Page::packList);
    EXPECT_EQ(focusedName(), QStringLiteral("Back to Home"));

    focusOn(QStringLiteral("Notes"));
    key(Qt::Key_Space);
    ASSERT_EQ(window->view()->page(), MenuBarView::Page::appPage);
    EXPECT_EQ(focusedName(), QStringLiteral("Back to Packs"));
    key(Qt::Key_Escape);
    // Back at the row that opened the page.
    EXPECT_EQ(focusedName(), QStringLiteral("Notes"));
    key(Qt::Key_Escape);
    EXPECT_EQ(focusedName(), QStringLiteral("Shortcut packs"));

    // A row deleted under the keyboard: focus stays on a shown control.
    core.appState.setShowPacks(true);
    core.appState.setOpenGroup(QStringLiteral("org.example.Mail"));
    settle();
    focusOn(QStringLiteral("Keys for Close tab: Ctrl+W"));
    AppGroup group = core.appState.groups().first();
    group.shortcuts.removeLast();
    QList<AppGroup> groups = core.appState.groups();
    groups[0] = group;
    core.appState.setGroups(groups);
    settle();
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->window(), window.get());
    EXPECT_TRUE(focused->isVisible()) << focusedName().toStdString();
    EXPECT_NE(focused, window.get());
}

TEST_F(KeyboardUse, TheRingShowsAroundTheControlOnlyOnceTheKeyboardMovedFocus) {
    open();
    KeyboardFocus* focus = KeyboardFocus::of(window.get());
    ASSERT_NE(focus, nullptr);
    // Opened: focus is there, the ring is not.
    EXPECT_EQ(focus->ringTarget(), nullptr);
    key(Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_EQ(focus->ringTarget(), focused);
    const QRect control(focused->mapTo(window.get(), QPoint(0, 0)), focused->size());
    EXPECT_TRUE(focus->ringGeometry().contains(control)) << focusedName().toStdString();
    EXPECT_GT(focus->ringGeometry().width(), control.width());
    // The ring is drawn: the accent colour just outside the control.
    const QImage shot = window->grab().toImage();
    saveArtifact(shot, QStringLiteral("panel-focus-ring"));
    const QPoint outside(control.center().x(), control.top() - 2);
    const QColor ring = shot.pixelColor(outside * shot.devicePixelRatio());
    EXPECT_GT(ring.blue(), ring.red() + 60) << ring.name().toStdString();
    // A click takes the ring away again.
    QTest::mouseClick(focused, Qt::LeftButton);
    EXPECT_EQ(focus->ringTarget(), nullptr);
}

TEST_F(KeyboardUse, AScreenReaderHearsARoleAndANameForEachControl) {
    struct Case {
        const char* objectName;
        QAccessible::Role role;
        const char* name;
    };
    const Case home[] = {
        {"enabledSwitch", QAccessible::CheckBox, "Hints on"},
        {"modeRelaxed", QAccessible::RadioButton, "Relaxed"},
        {"modeStrict", QAccessible::RadioButton, "Strict"},
        {"modeSwitch", QAccessible::Grouping, "Mode"},
        {"recentSection", QAccessible::List, "Recent"},
        {"recentRow0", QAccessible::ListItem, "Ctrl+S Save, Text Editor"},
        {"packsEntry", QAccessible::Button, "Shortcut packs"},
        {"footerRow_q", QAccessible::Button, "Quit"},
    };
    const Case group[] = {
        {"backButton", QAccessible::Button, "Back to Packs"},
        {"fittedScrollContent", QAccessible::List, "Shortcuts"},
        {"shortcutRow", QAccessible::ListItem, "Reply"},
        {"keysButton", QAccessible::Button, "Keys for Reply: Super+R"},
        {"hintSwitch", QAccessible::CheckBox, "Hints for Reply"},
        {"pageTitle", QAccessible::Heading, "Mail"},
        {"groupName", QAccessible::Heading, "Mail"},
        {"groupSwitch", QAccessible::CheckBox, "Hints for Mail"},
    };
    open();
    const auto check = [this](const Case& c) {
        QWidget* widget = nullptr;
        for (QWidget* candidate : window->findChildren<QWidget*>(QLatin1String(c.objectName))) {
            if (candidate->isVisible()) {
                widget = candidate;
                break;
            }
        }
        ASSERT_NE(widget, nullptr) << c.objectName;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr) << c.objectName;
        EXPECT_EQ(accessible->role(), c.role) << c.objectName;
        EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8(c.name)) << c.objectName;
    };
    for (const Case& c : home) check(c);
    // The "Tipwell" title and the headings of sections.
    QAccessibleInterface* title = nullptr;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("Tipwell")) title = QAccessible::queryAccessibleInterface(label);
    }
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->role(), QAccessible::Heading);

    core.appState.setShowPacks(true);
    core.appState.setOpenGroup(QStringLiteral("org.example.Mail"));
    settle();
    for (const Case& c : group) check(c);

    // Every control a user can reach by Tab on any page has a name.
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!(widget->focusPolicy() & Qt::TabFocus) || qobject_cast<QScrollBar*>(widget)) continue;
        EXPECT_FALSE(nameOf(widget).isEmpty()) << widget->objectName().toStdString();
    }
}

// What a screen reader reads of each state as it changes. (The offscreen
// platform has no accessibility bridge, so the events themselves are heard
// on the desktop harness.)
TEST_F(KeyboardUse, AScreenReaderReadsEachStateAsItChanges) {
    open();
    const auto state = [this](const char* name) {
        QWidget* widget = window->findChild<QWidget*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        QAccessibleInterface* accessible = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
        return accessible ? accessible->state() : QAccessible::State();
    };
    EXPECT_TRUE(state("enabledSwitch").checked);
    EXPECT_TRUE(state("modeRelaxed").checked);
    EXPECT_FALSE(state("modeStrict").checked);
    core.appState.setEnabled(false);
    core.appState.setStrict(true);
    EXPECT_FALSE(state("enabledSwitch").checked);
    EXPECT_FALSE(state("modeRelaxed").checked);
    EXPECT_TRUE(state("modeStrict").checked);

    // The disclosure of the savings card says whether it is open.
    PackRecordingCore savingsCore;
    savingsCore.appState.setSavings(sampleWeek());
    SavingsSection savings(savingsCore);
    auto* how = savings.findChild<QAbstractButton*>(QStringLiteral("howWeCountToggle"));
    ASSERT_NE(how, nullptr);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(how);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("How we count this"));
    EXPECT_TRUE(accessible->state().expandable);
    EXPECT_FALSE(accessible->state().expanded);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(how->isChecked());
    EXPECT_TRUE(accessible->state().expanded);
    // Qt's AT-SPI bridge passes on the checked change a press makes and reads
    // this state for which way it went.
    EXPECT_TRUE(accessible->state().checkable);
    EXPECT_TRUE(accessible->state().checked);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(accessible->state().checked);
    EXPECT_FALSE(accessible->state().expanded);
}
