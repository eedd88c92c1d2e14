// Every step of the walkthrough from the keyboard: Tab reaches each button
// in reading order, arrows move the mode choice, Return acts on the focused
// button (and on the step's main button while none has focus), and a screen
// reader hears headings, buttons and the mode as a radio pair.
#include "ui/KeyboardFocus.h"

#include "WalkthroughFixture.h"
#include "support/Artifacts.h"

#include <QAccessible>

using namespace tipwell;
using namespace tipwell::test;

namespace {

QString nameOf(QWidget* widget) {
    QAccessibleInterface* accessible = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return accessible ? accessible->text(QAccessible::Name) : QStringLiteral("<none>");
}

class KeyboardWalkthrough : public WalkthroughFixture {
protected:
    GlassPanel* showStep(const char* step, GlassPanelKind kind) {
        shown(QLatin1String(step));
        settle();
        GlassPanel* panel = panelOf(kind);
        EXPECT_NE(panel, nullptr);
        if (!panel) return nullptr;
        panel->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(panel));
        return panel;
    }
    static void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    }
    // The names Tab meets from where focus is, once round.
    static QStringList tabRound() {
        QStringList names;
        QWidget* first = nullptr;
        for (int i = 0; i < 20; ++i) {
            key(Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            if (now == first) break;
            if (!first) first = now;
            names << nameOf(now);
        }
        return names;
    }
};

}  // namespace

TEST_F(KeyboardWalkthrough, TabReachesEveryButtonOfEachStepInReadingOrder) {
    struct Case {
        const char* step;
        GlassPanelKind kind;
        QStringList order;
    };
    const Case cases[] = {
        {"welcome", GlassPanelKind::notch, {"Skip", "Show me"}},
        {"tryIt", GlassPanelKind::card, {"Previous", "Skip", "Back"}},
        {"practice", GlassPanelKind::card, {"Previous", "Skip", "Press Alt+←   0/5"}},
        {"mode", GlassPanelKind::card, {"Previous", "Skip", "Relaxed", "Continue"}},
    };
    for (const Case& c : cases) {
        GlassPanel* panel = showStep(c.step, c.kind);
        ASSERT_NE(panel, nullptr) << c.step;
        // The step's view holds the keyboard at first: Return and Esc work.
        EXPECT_EQ(QApplication::focusWidget(), panel->content()) << c.step;
        // It is no control: no ring rims the whole panel, even after a key.
        panel->content()->setFocus(Qt::ShortcutFocusReason);
        KeyboardFocus* focus = KeyboardFocus::of(panel);
        ASSERT_NE(focus, nullptr) << c.step;
        EXPECT_EQ(focus->ringTarget(), nullptr) << c.step;
        EXPECT_EQ(tabRound(), c.order) << c.step;
        controller.reset();
        flushDeletes();
    }
}

TEST_F(KeyboardWalkthrough, ArrowsMoveTheModeAndReturnActsOnTheFocusedButton) {
    GlassPanel* card = showStep("mode", GlassPanelKind::card);
    ASSERT_NE(card, nullptr);
    ASSERT_FALSE(controller->strict());
    QAbstractButton* relaxed = button(GlassPanelKind::card, "relaxedTile");
    QAbstractButton* strict = button(GlassPanelKind::card, "strictTile");
    ASSERT_TRUE(relaxed && strict);
    relaxed->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Right);
    EXPECT_TRUE(controller->strict());
    EXPECT_EQ(QApplication::focusWidget(), strict);
    // Tab enters the pair at the chosen tile only.
    EXPECT_TRUE(strict->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(relaxed->focusPolicy() & Qt::TabFocus);
    key(Qt::Key_Left);
    EXPECT_FALSE(controller->strict());

    // The ring is drawn around the tile the keyboard reached.
    KeyboardFocus* focus = KeyboardFocus::of(card);
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->ringTarget(), relaxed);
    saveArtifact(card->grab().toImage(), QStringLiteral("walkthrough-focus-mode"));

    // Return on the focused Skip skips; it does not press Continue.
    QAbstractButton* skip = button(GlassPanelKind::card, "skip");
    ASSERT_NE(skip, nullptr);
    skip->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    settle();
    EXPECT_EQ(controller->flow().step, Step::done);
}

TEST_F(KeyboardWalkthrough, AScreenReaderHearsHeadingsButtonsAndTheModeAsARadioPair) {
    GlassPanel* card = showStep("mode", GlassPanelKind::card);
    ASSERT_NE(card, nullptr);
    struct Case {
        const char* objectName;
        QAccessible::Role role;
        const char* name;
        bool checked;
    };
    const Case cases[] = {
        {"relaxedTile", QAccessible::RadioButton, "Relaxed", true},
        {"strictTile", QAccessible::RadioButton, "Strict", false},
        {"continue", QAccessible::Button, "Continue", false},
        {"skip", QAccessible::Button, "Skip", false},
        {"previous", QAccessible::Button, "Previous", false},
    };
    for (const Case& c : cases) {
        QAbstractButton* widget = button(GlassPanelKind::card, c.objectName);
        ASSERT_NE(widget, nullptr) << c.objectName;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), c.role) << c.objectName;
        EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8(c.name)) << c.objectName;
        EXPECT_EQ(accessible->state().checked, c.checked) << c.objectName;
    }
    bool heading = false;
    for (QWidget* widget : card->content()->findChildren<QWidget*>(QStringLiteral("lessonTitle"))) {
        if (!widget->isVisible()) continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        heading = accessible && accessible->role() == QAccessible::Heading &&
                  accessible->text(QAccessible::Name) == QStringLiteral("How much should Tipwell talk?");
    }
    EXPECT_TRUE(heading);
}
