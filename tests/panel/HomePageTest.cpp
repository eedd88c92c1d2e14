#include "panel/HomePage.h"

#include "FakeCore.h"
#include "PanelTestSupport.h"
#include "SampleHint.h"
#include "panel/PanelBlocks.h"
#include "panel/PanelFooter.h"
#include "ui/KeyComboView.h"
#include "ui/Theme.h"
#include "ui/WrappingLabel.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace tipwell;
using namespace tipwell::test;

namespace {

class HomePageTest : public ::testing::Test {
protected:
    HomePageTest() {
        factories.savings = stub("savingsStub", 90);
        factories.packsEntry = stub("packsEntryStub", 48);
    }

    // The page laid out at the panel's inner width.
    HomePage& page() {
        if (!page_) {
            page_ = std::make_unique<HomePage>(core, factories, [this] { ++dismissed; }, nullptr);
        }
        settle();
        page_->resize(308, page_->heightForWidth(308));
        page_->show();
        settle();
        return *page_;
    }

    FakeCore core;
    PanelPageFactories factories;
    int dismissed = 0;
    std::unique_ptr<HomePage> page_;
};

}  // namespace

TEST_F(HomePageTest, StatusCaptionAndModeKeyFollowOnOffModeAndKey) {
    struct Case {
        bool enabled;
        bool strict;
        std::optional<QString> modeKey;
        const char* status;
        const char* caption;
        double opacity;
    };
    const Case cases[] = {
        {true, false, std::nullopt, "Watching for mouse habits", "Fewer repeats, stops once learned", 1.0},
        {true, true, QStringLiteral("⌃⌥⌘M"), "Watching for mouse habits", "Every hint, every time, even learned ones",
         1.0},
        {false, true, QStringLiteral("⌃⌥⌘M"), "Off. Press Ctrl+Alt+Super+M 3 times to turn on",
         "Off: no hints until you turn it on", 0.45},
        {false, false, std::nullopt, "Off", "Off: no hints until you turn it on", 0.45},
    };
    HomePage& home = page();
    for (const Case& c : cases) {
        core.appState.setEnabled(c.enabled);
        core.appState.setStrict(c.strict);
        core.appState.setModeShortcut(c.modeKey);
        const std::string at = std::string(c.status) + " / " + c.caption;
        EXPECT_EQ(HomePage::statusLine(core.appState), QString::fromUtf8(c.status)) << at;
        EXPECT_EQ(child<QLabel>(home, "statusLine")->text(), QString::fromUtf8(c.status)) << at;
        EXPECT_EQ(child<QLabel>(home, "modeCaption")->text(), QString::fromUtf8(c.caption)) << at;
        auto* key = child<QLabel>(home, "modeKey");
        EXPECT_EQ(shown(key, &home), c.modeKey.has_value()) << at;
        if (c.modeKey) {
            EXPECT_EQ(key->text(), QStringLiteral("Ctrl+Alt+Super+M"));
            QTextDocument tip;
            tip.setHtml(key->toolTip());
            EXPECT_EQ(tip.toPlainText(), QStringLiteral("Press once to switch modes from anywhere. Press 3 times "
                                                        "quickly to turn Tipwell on or off."));
        }
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(child(home, "modeSwitch")->graphicsEffect());
        ASSERT_NE(effect, nullptr);
        EXPECT_DOUBLE_EQ(effect->opacity(), c.opacity) << at;
        EXPECT_EQ(child<QAbstractButton>(home, "modeStrict")->isChecked(), c.strict) << at;
        EXPECT_EQ(child<QAbstractButton>(home, "modeRelaxed")->isChecked(), !c.strict) << at;
        EXPECT_EQ(child<QAbstractButton>(home, "enabledSwitch")->isChecked(), c.enabled) << at;
    }
}

// The line under the name never leaves a word or two alone on a line, with
// any mode key, at the widths the panel's page takes (with and without a
// scroll bar beside it).
TEST_F(HomePageTest, TheOffLineLeavesNoWordAlone) {
    const QString keys[] = {QStringLiteral("⌃⌥⌘K"), QStringLiteral("⌃⌥⌘M"), QStringLiteral("⌃⇧F12"),
                            QStringLiteral("⌥⌘ Space")};
    HomePage& home = page();
    core.appState.setEnabled(false);
    auto* status = child<WrappingLabel>(home, "statusLine");
    ASSERT_NE(status, nullptr);
    int broken = 0;
    for (const QString& key : keys) {
        core.appState.setModeShortcut(key);
        for (int width = 284; width <= 340; width += 4) {
            home.resize(width, home.heightForWidth(width));
            settle();
            const QStringList lines = status->shownLines();
            SCOPED_TRACE(lines.join(u'|').toStdString() + " at " + std::to_string(width));
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_LE(lines.size(), 2);
            if (lines.size() > 1) ++broken;
            for (const QString& line : lines) {
                if (lines.size() > 1) {
                    EXPECT_GE(line.split(u' ', Qt::SkipEmptyParts).size(), 3);
                }
            }
            EXPECT_EQ(lines.join(u' '), status->text());
        }
    }
    EXPECT_GT(broken, 0) << "the line never took two lines";
}


TEST_F(HomePageTest, ModeSegmentsCallSetModeOnEveryClickAlsoWhenDimmed) {
    HomePage& home = page();
    auto* relaxed = child<QAbstractButton>(home, "modeRelaxed");
    auto* strict = child<QAbstractButton>(home, "modeStrict");
    QTest::mouseClick(relaxed, Qt::LeftButton);  // already selected
    QTest::mouseClick(strict, Qt::LeftButton);
    // Nothing changed in AppState, so the selection stays where it was.
    EXPECT_TRUE(relaxed->isChecked());
    EXPECT_FALSE(strict->isChecked());
    core.appState.setEnabled(false);
    QTest::mouseClick(strict, Qt::LeftButton);
    EXPECT_EQ(core.calls, QStringList({"setMode(relaxed)", "setMode(strict)", "setMode(strict)"}));
}

TEST_F(HomePageTest, OnOffSwitchCallsSetEnabledAndShowsAppState) {
    HomePage& home = page();
    auto* on = child<QAbstractButton>(home, "enabledSwitch");
    QTest::mouseClick(on, Qt::LeftButton);
    EXPECT_EQ(core.calls, QStringList({"setEnabled(false)"}));
    EXPECT_TRUE(on->isChecked());  // AppState still says on
    core.appState.setEnabled(false);
    EXPECT_FALSE(on->isChecked());
    QTest::mouseClick(on, Qt::LeftButton);
    EXPECT_EQ(core.calls.last(), QStringLiteral("setEnabled(true)"));
}

TEST_F(HomePageTest, PermissionCardOnlyWhileUntrustedBetweenModeAndSavings) {
    HomePage& home = page();
    QWidget* mode = child(home, "modeSection");
    QWidget* card = child(home, "permissionCard");
    QWidget* savings = child(home, "savingsStub");
    ASSERT_FALSE(core.appState.trusted());
    EXPECT_TRUE(shown(card, &home));
    EXPECT_EQ(card->geometry().top(), mode->geometry().bottom() + 1 + 14);
    EXPECT_EQ(savings->geometry().top(), card->geometry().bottom() + 1 + 14);
    QTest::mouseClick(child<QAbstractButton>(home, "openSettings"), Qt::LeftButton);
    EXPECT_EQ(core.calls, QStringList({"requestAccessibility"}));

    core.appState.setTrusted(true);
    page();
    EXPECT_FALSE(shown(card, &home));
    // Gone with its spacing.
    EXPECT_EQ(savings->geometry().top(), mode->geometry().bottom() + 1 + 14);
}

TEST_F(HomePageTest, RecentShowsUpToThreeNewestRowsOrTheEmptyText) {
    QList<Hint> five;
    for (int i = 0; i < 5; ++i) {
        five.append(recentHint(QStringLiteral("⌘%1").arg(i), QStringLiteral("Hint %1").arg(i), QStringLiteral("App"),
                         QStringLiteral("key%1").arg(i)));
    }
    struct Case {
        int hints;
        int rows;
    };
    HomePage& home = page();
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{5, 3}, Case{2, 2}, Case{0, 0}}) {
        core.appState.setRecent(five.mid(0, c.hints));
        EXPECT_EQ(shown(child(home, "recentEmpty"), &home), c.hints == 0) << c.hints;
        for (int i = 0; i < 3; ++i) {
            QWidget* row = child(home, QStringLiteral("recentRow%1").arg(i).toLatin1().constData());
            ASSERT_EQ(shown(row, &home), i < c.rows) << c.hints << " row " << i;
            if (i < c.rows) {
                EXPECT_EQ(row->findChild<ElidedLabel*>(QStringLiteral("recentText"))->text(),
                          QStringLiteral("Hint %1").arg(i));
                EXPECT_EQ(row->findChild<KeyComboView*>()->caps(), QStringList({"Super", QString::number(i)}));
            }
        }
    }
}

// The recent list starts empty at every start while the counters are kept:
// the empty text never says "Nothing yet" under a count of hints.
TEST_F(HomePageTest, TheEmptyRecentTextFitsTheCounters) {
    struct Case {
        int shown;
        int learned;
        int muted;
        const char* text;
    };
    const QString fresh = QStringLiteral("Nothing yet. Click a menu item that has a shortcut and a hint appears "
                                         "next to your cursor.");
    const QString restarted = QStringLiteral("No recent hints to show. The next ones appear here.");
    const Case cases[] = {
        {0, 0, 0, "fresh"}, {9, 0, 0, "restarted"}, {0, 2, 0, "restarted"}, {0, 0, 1, "restarted"}, {0, 0, 0, "fresh"},
    };
    HomePage& home = page();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shown << " shown, " << c.learned << " learned, " << c.muted << " muted");
        core.appState.setShownToday(c.shown);
        core.appState.setLearnedCount(c.learned);
        core.appState.setMutedCount(c.muted);
        auto* empty = child<QLabel>(home, "recentEmpty");
        EXPECT_TRUE(shown(empty, &home));
        EXPECT_EQ(empty->text(), c.text == std::string("fresh") ? fresh : restarted);
    }
}

TEST_F(HomePageTest, RecentRowWithoutApplicationShowsOneLineAndMutesByKey) {
    core.appState.setRecent({recentHint(QStringLiteral("⌘S"), QStringLiteral("Save"), std::nullopt, QStringLiteral("k-save")),
                             recentHint(QStringLiteral("⌘W"), QStringLiteral("Close"), QStringLiteral("Text Editor"),
                                  QStringLiteral("k-close"))});
    HomePage& home = page();
    QWidget* first = child(home, "recentRow0");
    QWidget* second = child(home, "recentRow1");
    EXPECT_FALSE(shown(first->findChild<ElidedLabel*>(QStringLiteral("recentApp")), &home));
    auto* app = second->findChild<ElidedLabel*>(QStringLiteral("recentApp"));
    EXPECT_TRUE(shown(app, &home));
    EXPECT_EQ(app->text(), QStringLiteral("Text Editor"));
    EXPECT_LT(first->height(), second->height());

    auto* mute = second->findChild<IconButton*>(QStringLiteral("recentMute"));
    EXPECT_EQ(mute->size(), QSize(24, 24));
    QTest::mouseClick(mute, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(core.calls, QStringList({"mute(k-close)"}));
}

TEST_F(HomePageTest, RecentRowNamesKeysAsLinuxDoes) {
    core.appState.setRecent({recentHint(QStringLiteral("⌃⇧T"), QStringLiteral("Reopen closed tab. ⌃⇧T again for more"),
                                        QStringLiteral("Web Browser"), QStringLiteral("k"))});
    HomePage& home = page();
    QWidget* row = child(home, "recentRow0");
    EXPECT_EQ(row->findChild<KeyComboView*>()->caps(), QStringList({"Ctrl", "Shift", "T"}));
    EXPECT_EQ(row->findChild<ElidedLabel*>(QStringLiteral("recentText"))->text(),
              QStringLiteral("Reopen closed tab. Ctrl+Shift+T again for more"));
}

TEST_F(HomePageTest, CountersAndUnmuteAllFollowTheMutedCount) {
    HomePage& home = page();
    auto* unmute = child<QAbstractButton>(home, "unmuteAll");
    for (const int muted : {0, 1, 2, 0}) {
        core.appState.setMutedCount(muted);
        EXPECT_EQ(shown(unmute, &home), muted > 0) << muted;
        EXPECT_EQ(child<StatTile>(home, "statMuted")->valueText(), QString::number(muted));
    }
    core.appState.setShownToday(12);
    core.appState.setLearnedCount(3);
    EXPECT_EQ(child<StatTile>(home, "statShown")->valueText(), QStringLiteral("12"));
    EXPECT_EQ(child<StatTile>(home, "statLearned")->valueText(), QStringLiteral("3"));
    core.appState.setMutedCount(4);
    QTest::mouseClick(unmute, Qt::LeftButton);
    EXPECT_EQ(core.calls, QStringList({"unmuteAll"}));
}

TEST_F(HomePageTest, InspectorCardShowsTheLastInspectedTextAndCopies) {
    HomePage& home = page();
    QWidget* card = child(home, "inspectorCard");
    EXPECT_FALSE(shown(card, &home));
    const QString snippet = QStringLiteral("{\"app\": \"org.example.Editor\", \"title\": \"<b>Save</b>\"}");
    core.appState.setLastInspected(snippet);
    EXPECT_TRUE(shown(card, &home));
    auto* text = child<QLabel>(home, "inspectedText");
    EXPECT_EQ(text->text(), snippet);
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    QTest::mouseClick(child<QAbstractButton>(home, "copyInspected"), Qt::LeftButton);
    EXPECT_EQ(core.calls, QStringList({"copyInspected"}));
    core.appState.setLastInspected(std::nullopt);
    EXPECT_FALSE(shown(card, &home));
}

// The inspected snippet is laid out as the pack format writes it: the
// comment lines stand on lines of their own, so the first "//" comments out
// nothing but its line.
TEST_F(HomePageTest, TheInspectedSnippetKeepsItsLines) {
    HomePage& home = page();
    const QString snippet = QStringLiteral("// thunar\n// tooltip: Go back\n{ \"role\": \"AXButton\" }");
    core.appState.setLastInspected(snippet);
    page();
    auto* text = child<QLabel>(home, "inspectedText");
    const int line = text->fontMetrics().lineSpacing();
    const QMargins m = text->contentsMargins();
    // Wide enough for the whole text on one line, yet three lines.
    EXPECT_GE(text->heightForWidth(2000) - m.top() - m.bottom(), 3 * line - 1);
    EXPECT_LT(text->heightForWidth(2000) - m.top() - m.bottom(), 4 * line);
    EXPECT_EQ(text->text(), snippet);
}

TEST_F(HomePageTest, ErrorCardListsEveryFailedFileInOrder) {
    HomePage& home = page();
    QWidget* card = child(home, "errorCard");
    EXPECT_FALSE(shown(card, &home));
    const QStringList errors{QStringLiteral("<b>evil</b>.json: Unexpected token at line 3"),
                             QStringLiteral("Packs/&amp;.json: not a pack")};
    core.appState.setPackErrors(errors);
    EXPECT_TRUE(shown(card, &home));
    QStringList lines;
    for (QLabel* line : card->findChildren<QLabel*>(QStringLiteral("errorLine"))) {
        EXPECT_EQ(line->textFormat(), Qt::PlainText);
        EXPECT_EQ(line->palette().color(QPalette::WindowText), Theme::error());
        lines.append(line->text());
    }
    EXPECT_EQ(lines, errors);
    core.appState.setPackErrors({errors[1]});
    EXPECT_EQ(card->findChildren<QLabel*>(QStringLiteral("errorLine")).size(), 1);
    core.appState.setPackErrors({});
    EXPECT_FALSE(shown(card, &home));
}

TEST_F(HomePageTest, NoticesStandUnderTheHeaderWhileTheyHold) {
    HomePage& home = page();
    QWidget* card = child(home, "noticeCard");
    EXPECT_FALSE(shown(card, &home));
    const QStringList notices{QStringLiteral("settings.json: \"<b>bubbleSeconds</b>\" is not valid, so the default is used"),
                              QStringLiteral("Couldn't save State/stats.json: No space left on device")};
    core.appState.setNotices(notices);
    page();
    EXPECT_TRUE(shown(card, &home));
    EXPECT_LT(child(home, "header")->geometry().bottom(), card->geometry().top());
    EXPECT_LT(card->geometry().bottom(), child(home, "modeSection")->geometry().top());
    QStringList lines;
    for (QLabel* line : card->findChildren<QLabel*>(QStringLiteral("noticeLine"))) {
        EXPECT_EQ(line->textFormat(), Qt::PlainText);
        EXPECT_EQ(line->palette().color(QPalette::WindowText), Theme::error());
        lines.append(line->text());
    }
    EXPECT_EQ(lines, notices);
    core.appState.setNotices({notices[1]});
    EXPECT_EQ(card->findChildren<QLabel*>(QStringLiteral("noticeLine")).size(), 1);
    core.appState.setNotices({});
    EXPECT_FALSE(shown(card, &home));
}

TEST_F(HomePageTest, NewsStandsInTheNoticeCardAsOrdinaryTextAboveTheProblems) {
    HomePage& home = page();
    QWidget* card = child(home, "noticeCard");
    const QStringList news{QStringLiteral("Tipwell turned on accessibility. Restart apps that were already open so "
                                          "Tipwell can read them."),
                           QStringLiteral("Saved Tipwell-card-2026-03-14.png to Downloads")};
    const QString problem = QStringLiteral("Couldn't save State/stats.json: No space left on device");
    core.appState.setNews(news);
    page();
    EXPECT_TRUE(shown(card, &home));
    core.appState.setNotices({problem});
    page();
    QStringList lines;
    QList<QColor> colours;
    for (QLabel* line : card->findChildren<QLabel*>()) {
        EXPECT_EQ(line->textFormat(), Qt::PlainText);
        lines.append(line->text());
        colours.append(line->palette().color(QPalette::WindowText));
    }
    EXPECT_EQ(lines, news + QStringList{problem});
    EXPECT_EQ(colours, (QList<QColor>{Theme::ink(), Theme::ink(), Theme::error()}));
    core.appState.setNotices({});
    EXPECT_EQ(card->findChildren<QLabel*>(QStringLiteral("newsLine")).size(), 2);
    EXPECT_TRUE(shown(card, &home));
    core.appState.setNews({});
    EXPECT_FALSE(shown(card, &home));
}

TEST_F(HomePageTest, OutsideTextWithMarkupIsShownLiterally) {
    const QString markup = QStringLiteral("<b>Save</b> &amp; <img src=x> close");
    core.appState.setRecent({recentHint(QStringLiteral("⌘S"), markup, markup, QStringLiteral("k"))});
    core.appState.setModeShortcut(markup);
    core.appState.setEnabled(false);
    core.appState.setLastInspected(markup);
    core.appState.setPackErrors({markup});
    HomePage& home = page();
    EXPECT_EQ(child<ElidedLabel>(home, "recentText")->text(), markup);
    EXPECT_EQ(child<ElidedLabel>(home, "recentApp")->text(), markup);
    for (const char* name : {"modeKey", "statusLine", "inspectedText", "errorLine"}) {
        auto* label = child<QLabel>(home, name);
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
        EXPECT_TRUE(label->text().contains(markup)) << name;
    }
}

TEST_F(HomePageTest, SectionsStandInOrderAndAbsentOnesTakeNoRoom) {
    core.appState.setTrusted(true);
    HomePage& home = page();
    // No inspected text, no errors: the pack entry is followed by the footer.
    QWidget* entry = child(home, "packsEntryStub");
    EXPECT_EQ(home.footer()->geometry().top(), entry->geometry().bottom() + 1 + 14);
    const char* order[] = {"header", "modeSection", "savingsStub", "statsRow", "recentSection", "packsEntryStub"};
    int last = -1;
    for (const char* name : order) {
        const int top = child(home, name)->geometry().top();
        EXPECT_GT(top, last) << name;
        last = top;
    }
    core.appState.setLastInspected(QStringLiteral("x"));
    core.appState.setPackErrors({QStringLiteral("a.json: bad")});
    page();
    EXPECT_LT(entry->geometry().bottom(), child(home, "inspectorCard")->geometry().top());
    EXPECT_LT(child(home, "inspectorCard")->geometry().bottom(), child(home, "errorCard")->geometry().top());
    EXPECT_LT(child(home, "errorCard")->geometry().bottom(), home.footer()->geometry().top());
}

TEST_F(HomePageTest, EmptyFactoriesLeaveTheirPlacesEmpty) {
    factories = {};
    core.appState.setTrusted(true);
    HomePage& home = page();
    EXPECT_EQ(child(home, "statsRow")->geometry().top(), child(home, "modeSection")->geometry().bottom() + 1 + 14);
}

// Every part of the page gets the height it needs at the panel's width and no
// more: the page is exactly as tall as its height for that width, with no
// room left over to spread among its rows.
TEST_F(HomePageTest, EveryPartGetsTheHeightItNeedsAtThePanelsWidth) {
    core.appState.setModeShortcut(QStringLiteral("⌃⌥⌘K"));
    core.appState.setTeachShortcut(QStringLiteral("⌃⌥⌘T"));
    core.appState.setRecent({recentHint(QStringLiteral("⌃S"), QStringLiteral("Save"), std::nullopt, QStringLiteral("a")),
                             recentHint(QStringLiteral("⌃W"), QStringLiteral("Close"), QStringLiteral("Text Editor"),
                                        QStringLiteral("b"))});
    HomePage& home = page();
    EXPECT_EQ(home.height(), home.heightForWidth(308));
    int parts = 0;
    for (QWidget* part : home.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!shown(part, &home)) continue;
        ++parts;
        // Stand-ins are of a fixed height.
        const int needed = part->hasHeightForWidth()     ? part->heightForWidth(part->width())
                           : part->sizeHint().isValid() ? part->sizeHint().height()
                                                        : part->minimumHeight();
        EXPECT_EQ(part->height(), needed) << part->objectName().toStdString();
    }
    EXPECT_GE(parts, 7);
    for (const char* name : {"recentRow0", "recentRow1"}) {
        QWidget* row = child(home, name);
        EXPECT_EQ(row->height(), row->sizeHint().height()) << name;
    }
}

