// One shortcut line of an application's pack page.
#include "panel/ShortcutRowView.h"

#include "PackPagesFixture.h"
#include "panel/MenuBarView.h"
#include "panel/PanelBlocks.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

using namespace tipwell;
using namespace tipwell::test;

namespace {

const PackRow builtIn = packRow(QStringLiteral("finder.json"), QStringLiteral("Finder"), PackRow::Kind::builtIn);
const PackRow imported = packRow(QStringLiteral("notes.json"), QStringLiteral("Notes"), PackRow::Kind::imported);
const PackRow taught = packRow(QStringLiteral("my-org.example.Editor.json"), QStringLiteral("My shortcuts – Editor"),
                               PackRow::Kind::taught);

QString shownAsPlain(const QString& toolTip) {
    QTextDocument doc;
    doc.setHtml(toolTip);
    return doc.toPlainText();
}

QColor textColour(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

}  // namespace

TEST(ShortcutRowView, HeadlineIsTheFirstSentenceAndTheTooltipTheWholeText) {
    struct Case {
        QString text;
        QString headline;
        QString tooltip;  // as shown; empty for none
    };
    const Case cases[] = {
        {QStringLiteral("Go back. Works in every tab"), QStringLiteral("Go back"),
         QStringLiteral("Go back. Works in every tab")},
        {QStringLiteral("Close the window."), QStringLiteral("Close the window."), QString()},
        {QStringLiteral("Open e.g. a file. Or a folder"), QStringLiteral("Open e.g"),
         QStringLiteral("Open e.g. a file. Or a folder")},
        {QStringLiteral("Search"), QStringLiteral("Search"), QString()},
        {QStringLiteral("<b>Bold</b>. <i>x</i>"), QStringLiteral("<b>Bold</b>"), QStringLiteral("<b>Bold</b>. <i>x</i>")},
        {QString(), QString(), QString()},
    };
    PackRecordingCore core;
    for (const Case& c : cases) {
        ShortcutRowView view(core, shortcutRow(builtIn, {0}, c.text, QStringLiteral("⌘ [")), false, false);
        EXPECT_EQ(ShortcutRowView::headline(c.text), c.headline);
        EXPECT_EQ(view.headlineLabel()->text(), c.headline);
        EXPECT_EQ(view.headlineLabel()->textFormat(), Qt::PlainText);
        EXPECT_EQ(shownAsPlain(view.headlineLabel()->toolTip()), c.tooltip) << c.text.toStdString();
    }
}

// The pack keeps its glyphs; the row names the keys as Linux does, in the
// caps and in the hint's own words.
TEST(ShortcutRowView, KeysAndTextShowLinuxKeyNames) {
    PackRecordingCore core;
    const ShortcutRow row = shortcutRow(builtIn, {0}, QStringLiteral("Save with ⌃ S. ⌃⇧S saves a copy"),
                                        QStringLiteral("⌃ S"));
    ShortcutRowView view(core, row, false, false);
    EXPECT_EQ(view.keysButton()->caps(), (QStringList{QStringLiteral("Ctrl"), QStringLiteral("S")}));
    EXPECT_EQ(view.headlineLabel()->text(), QStringLiteral("Save with Ctrl+S"));
    EXPECT_EQ(shownAsPlain(view.headlineLabel()->toolTip()), QStringLiteral("Save with Ctrl+S. Ctrl+Shift+S saves a copy"));
    EXPECT_EQ(view.row().keys, QStringLiteral("⌃ S"));

    // The longest modifier names still leave the switch and the bin on the row.
    ShortcutRowView wide(core, shortcutRow(builtIn, {1}, QStringLiteral("Mode"), QStringLiteral("⌃⌥⇧⌘ ⌫")),
                         false, false);
    wide.resize(MenuBarView::panelWidth - 2 * 14, wide.heightForWidth(MenuBarView::panelWidth - 2 * 14));
    wide.show();
    QCoreApplication::processEvents();
    EXPECT_LE(wide.keysButton()->geometry().right(), wide.hintSwitch()->geometry().left());
    EXPECT_LE(wide.hintSwitch()->geometry().right(), wide.width());
}

TEST(ShortcutRowView, BadgeSaysWhoseShortcutItIs) {
    struct Case {
        PackRow pack;
        bool edited;
        std::optional<QString> badge;
        QString deleteHelp;
    };
    const QString resettable = QStringLiteral("Delete this shortcut (Reset to default brings it back)");
    const Case cases[] = {
        {builtIn, false, std::nullopt, resettable},
        {builtIn, true, QStringLiteral("Your keys"), resettable},
        {imported, false, QStringLiteral("Notes"), resettable},
        {imported, true, QStringLiteral("Notes"), resettable},
        {taught, false, QStringLiteral("Yours"), QStringLiteral("Delete this shortcut")},
        {taught, true, QStringLiteral("Yours"), QStringLiteral("Delete this shortcut")},
    };
    PackRecordingCore core;
    for (const Case& c : cases) {
        const ShortcutRow row = shortcutRow(c.pack, {2}, QStringLiteral("Back"), QStringLiteral("⌘ ["), true, c.edited);
        ShortcutRowView view(core, row, false, false);
        EXPECT_EQ(ShortcutRowView::badge(row), c.badge) << c.pack.file.toStdString() << c.edited;
        EXPECT_EQ(view.badgeLabel()->isVisibleTo(&view), c.badge.has_value());
        EXPECT_EQ(view.badgeLabel()->text(), c.badge.value_or(QString()));
        EXPECT_EQ(shownAsPlain(view.deleteButton()->toolTip()), c.deleteHelp);
        EXPECT_EQ(view.deleteButton()->icon(), QStringLiteral("trash"));
    }
}

TEST(ShortcutRowView, KeysButtonIdleAndCapturing) {
    PackRecordingCore core;
    const ShortcutRow row = shortcutRow(builtIn, {3, 5}, QStringLiteral("Back"), QStringLiteral("⌃⌥⌘ K"));
    ShortcutRowView view(core, row, false, false);
    KeysButton* keys = view.keysButton();

    EXPECT_FALSE(keys->capturing());
    EXPECT_EQ(keys->caps(),
              (QStringList{QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Super"), QStringLiteral("K")}));
    EXPECT_EQ(keys->toolTip(), QStringLiteral("Change the keys"));
    QTest::mouseClick(keys, Qt::LeftButton);
    EXPECT_EQ(core.calls, QStringList{QStringLiteral("captureKeys")});
    EXPECT_EQ(core.rows.last(), row);

    view.setCapturing(true);
    EXPECT_TRUE(keys->capturing());
    EXPECT_EQ(keys->text(), QStringLiteral("Press keys…"));
    EXPECT_EQ(keys->toolTip(), QStringLiteral("Press the new shortcut, or Esc to cancel"));
    EXPECT_GE(keys->sizeHint().height(), 20);
    // The capsule is filled with the accent colour.
    keys->resize(keys->sizeHint());
    const QImage image = keys->grab().toImage();
    EXPECT_EQ(image.pixelColor(image.width() / 2, 2).rgb(), Theme::accent().rgb());
    QTest::mouseClick(keys, Qt::LeftButton);
    EXPECT_EQ(core.calls, (QStringList{QStringLiteral("captureKeys"), QStringLiteral("stopCapturingKeys")}));

    view.setCapturing(false);
    EXPECT_FALSE(keys->capturing());
    EXPECT_EQ(keys->toolTip(), QStringLiteral("Change the keys"));
}

TEST(ShortcutRowView, SwitchShowsTheHintAndCallsCoreWithTheWholeRow) {
    struct Case {
        bool enabled;
        QString help;
        QColor headline;
    };
    const Case cases[] = {
        {true, QStringLiteral("Switch this hint off"), Theme::ink()},
        {false, QStringLiteral("Switch this hint on"), Theme::secondary()},
    };
    for (const Case& c : cases) {
        PackRecordingCore core;
        const ShortcutRow row = shortcutRow(imported, {1, 4}, QStringLiteral("Back"), QStringLiteral("⌘ ["), c.enabled);
        ShortcutRowView view(core, row, false, false);
        EXPECT_EQ(view.hintSwitch()->isChecked(), c.enabled);
        EXPECT_EQ(view.hintSwitch()->toolTip(), c.help);
        EXPECT_EQ(textColour(view.headlineLabel()), c.headline);

        QTest::mouseClick(view.hintSwitch(), Qt::LeftButton);
        ASSERT_EQ(core.calls, QStringList{QStringLiteral("setShortcut")});
        EXPECT_EQ(core.rows.last(), row);
        // Core changed nothing here, so the switch still shows the row's state.
        EXPECT_EQ(view.hintSwitch()->isChecked(), c.enabled);
    }
}

// WCAG's contrast ratio of two opaque colours.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A switched-off hint greys its key caps' names as it greys its title, and
// they stay readable on the caps.
TEST(ShortcutRowView, ASwitchedOffHintGreysItsKeysAsItsTitle) {
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "on" : "off");
        PackRecordingCore core;
        ShortcutRowView view(core, shortcutRow(builtIn, {0}, QStringLiteral("Back"), QStringLiteral("⌃⌥ K"), enabled),
                             false, false);
        view.resize(300, view.sizeHint().height());
        view.show();
        KeysButton* keys = view.keysButton();
        const QImage image = keys->grab().toImage();
        // The darkest pixel of the caps is their names' ink.
        QColor darkest = Qt::white;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() == 255 && qGray(c.rgb()) < qGray(darkest.rgb())) darkest = c;
            }
        }
        const QColor title = textColour(view.headlineLabel());
        EXPECT_NEAR(qGray(darkest.rgb()), qGray(title.rgb()), 14) << darkest.name().toStdString();
        // The cap's face is white at the top: the names keep a readable contrast.
        EXPECT_GE(contrast(darkest, Qt::white), 4.5);
        EXPECT_EQ(keys->muted(), !enabled);
    }
}

TEST(ShortcutRowView, SwitchAsksForTheOppositeOfTheRow) {
    for (bool enabled : {true, false}) {
        struct Core : PackRecordingCore {
            std::optional<bool> asked;
            void setShortcut(const ShortcutRow&, bool on) override { asked = on; }
        } core;
        ShortcutRowView view(core, shortcutRow(builtIn, {0}, QStringLiteral("Back"), QStringLiteral("⌘ ["), enabled),
                             false, false);
        QTest::mouseClick(view.hintSwitch(), Qt::LeftButton);
        EXPECT_EQ(core.asked, std::optional<bool>(!enabled));
    }
}

TEST(ShortcutRowView, DimmedRowLocksOnlyItsSwitch) {
    PackRecordingCore core;
    const ShortcutRow row = shortcutRow(taught, {0}, QStringLiteral("Send"), QStringLiteral("⌘ ↩"));
    ShortcutRowView view(core, row, false, true);
    EXPECT_FALSE(view.hintSwitch()->isEnabled());
    QTest::mouseClick(view.hintSwitch(), Qt::LeftButton);
    QTest::mouseClick(view.keysButton(), Qt::LeftButton);
    QTest::mouseClick(view.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(core.calls, (QStringList{QStringLiteral("captureKeys"), QStringLiteral("deleteShortcut")}));

    view.setDimmed(false);
    EXPECT_TRUE(view.hintSwitch()->isEnabled());
}

TEST(ShortcutRowView, DeletePassesTheRowWithItsRuleIds) {
    PackRecordingCore core;
    const ShortcutRow row = shortcutRow(taught, {1, 3}, QStringLiteral("Send"), QStringLiteral("⌘ ↩"));
    ShortcutRowView view(core, row, false, false);
    QTest::mouseClick(view.deleteButton(), Qt::LeftButton);
    ASSERT_EQ(core.rows.size(), 1);
    EXPECT_EQ(core.rows[0].ruleIds, row.ruleIds);
    EXPECT_EQ(core.rows[0].indices, row.indices);
    EXPECT_EQ(core.rows[0].pack.file, taught.file);

    // After an update in place, the row passed on is the new one.
    ShortcutRow moved = row;
    moved.indices = {0, 2};
    moved.keys = QStringLiteral("⌘ S");
    view.setRow(moved);
    EXPECT_EQ(view.keysButton()->caps(), (QStringList{QStringLiteral("Super"), QStringLiteral("S")}));
    QTest::mouseClick(view.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(core.rows.last(), moved);
}
