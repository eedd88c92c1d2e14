// What a screen reader hears of the panel's painted texts and key caps:
// widgets that paint their own text have no text of their own for it, so
// their accessible name carries it.
#include "panel/MenuBarView.h"

#include "FakeCore.h"
#include "PanelTestSupport.h"
#include "hint/HintBubbleView.h"
#include "panel/PanelBlocks.h"
#include "ui/KeyComboView.h"

#include <QAccessible>

#include <gtest/gtest.h>

using namespace tipwell;
using namespace tipwell::test;

namespace {

QString spoken(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QStringLiteral("<none>");
}

// Every name of the widget's tree, as a screen reader would walk it.
QStringList names(QAccessibleInterface* node) {
    QStringList found;
    if (!node) return found;
    if (!node->state().invisible) found.append(node->text(QAccessible::Name));
    for (int i = 0; i < node->childCount(); ++i) found += names(node->child(i));
    return found;
}

}  // namespace

TEST(ScreenReaderNames, PaintedTextsAndCapsNameTheirWidgetsAndFollowChanges) {
    ElidedLabel label(QStringLiteral("Reopen closed tab"), 12, QFont::Normal, Qt::black);
    EXPECT_EQ(spoken(&label), QStringLiteral("Reopen closed tab"));
    // Cut short on the screen, whole to the reader.
    label.resize(20, label.sizeHint().height());
    label.setText(QStringLiteral("<b>Find</b> and replace in the whole project"));
    EXPECT_EQ(spoken(&label), QStringLiteral("<b>Find</b> and replace in the whole project"));

    // Keys are read by the names Linux gives them.
    KeyComboView combo(KeyCaps::split(QStringLiteral("⌘⇧T")));
    EXPECT_EQ(spoken(&combo), QStringLiteral("Shift+Super+T"));
    combo.setCaps(KeyCaps::split(QStringLiteral("⌃S")));
    EXPECT_EQ(spoken(&combo), QStringLiteral("Ctrl+S"));

    KeyCapView cap(QStringLiteral("Esc"));
    EXPECT_EQ(spoken(&cap), QStringLiteral("Esc"));
    cap.setText(QStringLiteral("⌘"));
    EXPECT_EQ(spoken(&cap), QStringLiteral("Super"));
}

TEST(ScreenReaderNames, ARecentHintIsReadWithItsKeysTextAndApplication) {
    FakeCore core;
    Hint hint;
    hint.keys = QStringLiteral("⌃S");
    hint.text = QStringLiteral("Save");
    hint.appName = QStringLiteral("Text Editor");
    hint.key = QStringLiteral("button|editor|Save");
    core.appState.setRecent({hint});
    MenuBarView view(core, PanelPageFactories::standard());
    view.show();
    settle();
    const QStringList heard = names(QAccessible::queryAccessibleInterface(&view));
    for (const char* expected : {"Ctrl+S", "Save", "Text Editor", "Don't show this hint again"}) {
        EXPECT_TRUE(heard.contains(QString::fromUtf8(expected))) << expected << " not in: "
                                                                 << heard.join(u'|').toStdString();
    }
}

TEST(ScreenReaderNames, TheBubbleIsReadAsItsKeysAndTextWithTheApplicationAsDescription) {
    struct Case {
        const char* keys;
        const char* text;
        std::optional<QString> app;
        const char* name;
        const char* description;
    };
    const Case cases[] = {
        {"⌃S", "Save", QStringLiteral("Text Editor"), "Ctrl+S Save", "Text Editor"},
        {"⌃ ?", "Now press the shortcut for “Open”", std::nullopt, "Ctrl+? Now press the shortcut for “Open”", ""},
        {"⌃ W", "Close tab. ⌃⇧T reopens it", std::nullopt, "Ctrl+W Close tab. Ctrl+Shift+T reopens it", ""},
        {"Esc", "", std::nullopt, "Esc", ""},
    };
    HintBubbleView view;
    for (const Case& c : cases) {
        Hint hint;
        hint.keys = QString::fromUtf8(c.keys);
        hint.text = QString::fromUtf8(c.text);
        hint.appName = c.app;
        view.setHint(hint);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8(c.name));
        EXPECT_EQ(accessible->text(QAccessible::Description), QString::fromUtf8(c.description));
    }
}
