#include "app/AppState.h"
#include "app/CoreActions.h"
#include "panel/SavingsView.h"
#include "SampleSavings.h"
#include "support/Artifacts.h"
#include "ui/KeyComboView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace tipwell;

namespace {

// Records the operations the card calls.
class RecordingCore : public CoreActions {
public:
    AppState& state() override { return state_; }
    void setEnabled(bool) override { calls.append(QStringLiteral("setEnabled")); }
    void setMode(bool) override { calls.append(QStringLiteral("setMode")); }
    void mute(const QString&) override { calls.append(QStringLiteral("mute")); }
    void unmuteAll() override { calls.append(QStringLiteral("unmuteAll")); }
    void saveNow() override { calls.append(QStringLiteral("saveNow")); }
    void refreshSavings() override { calls.append(QStringLiteral("refreshSavings")); }
    void copyInspected() override { calls.append(QStringLiteral("copyInspected")); }
    void openDataFolder() override { calls.append(QStringLiteral("openDataFolder")); }
    void setGroup(const AppGroup&, bool) override { calls.append(QStringLiteral("setGroup")); }
    void setShortcut(const ShortcutRow&, bool) override { calls.append(QStringLiteral("setShortcut")); }
    void deleteShortcut(const ShortcutRow&) override { calls.append(QStringLiteral("deleteShortcut")); }
    void resetGroup(const AppGroup&) override { calls.append(QStringLiteral("resetGroup")); }
    void captureKeys(const ShortcutRow&) override { calls.append(QStringLiteral("captureKeys")); }
    void stopCapturingKeys() override { calls.append(QStringLiteral("stopCapturingKeys")); }
    void importPack() override { calls.append(QStringLiteral("importPack")); }
    void removePack(const QString&) override { calls.append(QStringLiteral("removePack")); }
    void exportGroup(const AppGroup&) override { calls.append(QStringLiteral("exportGroup")); }
    void saveShareCard() override { calls.append(QStringLiteral("saveShareCard")); }
    void startTeaching() override { calls.append(QStringLiteral("startTeaching")); }
    void cancelTeaching(const std::optional<QString>&) override { calls.append(QStringLiteral("cancelTeaching")); }
    void showOnboarding() override { calls.append(QStringLiteral("showOnboarding")); }
    void finishOnboarding() override { calls.append(QStringLiteral("finishOnboarding")); }
    void requestAccessibility() override { calls.append(QStringLiteral("requestAccessibility")); }
    void quit() override { calls.append(QStringLiteral("quit")); }

    QStringList calls;

private:
    AppState state_;
};

constexpr int cardWidth = 312;

SavingsSummary filledWeek() {
    return test::sampleWeek(0.40);
}

class SavingsSectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Hosted the way the home page holds it: a column of the card's width
        // with free space below.
        host = std::make_unique<QWidget>();
        host->setFixedWidth(cardWidth);
        auto* column = new QVBoxLayout(host.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->addStretch(1);
        makeSection();
        host->resize(cardWidth, 900);
        host->show();
    }
    void TearDown() override {
        host.reset();
        QLocale::setDefault(originalLocale);
    }

    void makeSection() {
        delete section;
        section = new SavingsSection(core, host.get());
        static_cast<QVBoxLayout*>(host->layout())->insertWidget(0, section);
        section->show();
    }
    // The card as laid out in its column.
    QImage grab() {
        host->layout()->activate();
        return section->grab().toImage();
    }

    template <typename T = QWidget>
    T* child(const char* name) const {
        return section->findChild<T*>(QString::fromLatin1(name));
    }
    bool shown(const char* name) const {
        QWidget* w = child(name);
        return w && w->isVisibleTo(section);
    }
    QString elidedText(const char* name) const {
        auto* label = child<ElidedLabel>(name);
        return label ? label->text() : QStringLiteral("<missing>");
    }
    QStringList topRows() const {
        QStringList rows;
        for (QWidget* row : section->findChildren<QWidget*>(QStringLiteral("topShortcutRow"))) {
            if (row->isVisibleTo(section)) {
                rows.append(row->property("keys").toString() + QLatin1Char('|') +
                            row->findChild<ElidedLabel*>(QStringLiteral("topShortcutSaved"))->text());
            }
        }
        return rows;
    }
    void clickHow() {
        auto* toggle = child<QAbstractButton>("howWeCountToggle");
        ASSERT_NE(toggle, nullptr);
        QTest::mouseClick(toggle, Qt::LeftButton);
    }

    const QLocale originalLocale;
    RecordingCore core;
    std::unique_ptr<QWidget> host;
    SavingsSection* section = nullptr;
};

}  // namespace

TEST_F(SavingsSectionTest, EmptyOnlyWithoutPressesAndWithoutAScoreThisWeek) {
    struct Case {
        const char* name;
        qint64 trips;
        std::optional<double> score;
        bool empty;
    };
    const Case cases[] = {
        {"nothing counted", 0, std::nullopt, true},
        {"mouse actions only", 0, 0.0, false},
        {"a press from an earlier week", 1, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SavingsSummary summary;
        summary.tripsAvoided = c.trips;
        summary.scoreThisWeek = c.score;
        summary.weeklyScores = {c.score};
        core.state().setSavings(summary);
        EXPECT_EQ(shown("savingsEmptyText"), c.empty);
        EXPECT_EQ(shown("savingsNumbers"), !c.empty);
        EXPECT_EQ(shown("shareCardButton"), !c.empty);
        EXPECT_TRUE(shown("howWeCountToggle"));
        EXPECT_FALSE(shown("howWeCountLines"));
        if (c.empty) {
            EXPECT_EQ(child<QLabel>("savingsEmptyText")->text(),
                      QStringLiteral("Press a shortcut Tipwell showed you, and the time it saves you starts counting "
                                     "here."));
        } else {
            EXPECT_EQ(elidedText("savingsTotal"), QStringLiteral("Saved 0 s so far"));
            EXPECT_EQ(elidedText("tripsValue"), QString::number(c.trips));
            EXPECT_EQ(elidedText("scoreValue"), c.score ? QStringLiteral("0%") : QStringLiteral("–"));
            EXPECT_FALSE(shown("topShortcuts"));
        }
    }
}

TEST_F(SavingsSectionTest, FilledShowsTotalsScoreTripsAndTopShortcutsInOrder) {
    core.state().setSavings(filledWeek());
    EXPECT_EQ(elidedText("savingsTotal"), QStringLiteral("Saved 22 min so far"));
    EXPECT_EQ(elidedText("savingsProjection"), QStringLiteral("about 18.8 h a year at this pace"));
    EXPECT_EQ(elidedText("scoreValue"), QStringLiteral("62%"));
    EXPECT_EQ(child<QLabel>("scoreTrend")->text(), QStringLiteral("up from 40%"));
    EXPECT_EQ(child<WeekBars>("weekBars")->scores(), filledWeek().weeklyScores);
    EXPECT_EQ(elidedText("tripsValue"), QStringLiteral("1,234"));
    EXPECT_EQ(topRows(), (QStringList{QStringLiteral("⌘W|saved you 8 min"), QStringLiteral("⇧⌘T|saved you 5 min"),
                                      QStringLiteral("⌘L|saved you 2 min")}));
    // The score and trips tiles share the row equally.
    section->adjustSize();
    EXPECT_NEAR(child("scoreTile")->width(), child("tripsTile")->width(), 1);

    // A new summary replaces the rows rather than adding to them.
    SavingsSummary fewer = filledWeek();
    fewer.top = {{QStringLiteral("⌃⌥⌘ K"), 30}};
    core.state().setSavings(fewer);
    EXPECT_EQ(topRows(), QStringList{QStringLiteral("⌃⌥⌘ K|saved you 30 s")});
    // KeyComboView has no meta-object of its own: findChildren<KeyComboView*>
    // would match every widget.
    QList<KeyComboView*> combos;
    for (QWidget* w : child("topShortcuts")->findChildren<QWidget*>()) {
        if (auto* combo = dynamic_cast<KeyComboView*>(w)) {
            combos.append(combo);
        }
    }
    ASSERT_EQ(combos.size(), 1);
    EXPECT_EQ(combos.last()->caps(), (QStringList{QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Super"),
                                                  QStringLiteral("K")}));
    EXPECT_TRUE(combos.last()->isSmall());
}

TEST_F(SavingsSectionTest, ProjectionLineWaitsForThreeDays) {
    SavingsSummary summary = filledWeek();
    summary.yearSeconds.reset();
    core.state().setSavings(summary);
    EXPECT_EQ(elidedText("savingsProjection"), QStringLiteral("Projection after 3 days"));
    summary.yearSeconds = 45;
    core.state().setSavings(summary);
    EXPECT_EQ(elidedText("savingsProjection"), QStringLiteral("about 45 s a year at this pace"));
}

TEST_F(SavingsSectionTest, ShareCardButtonCallsTheCoordinatorOnce) {
    core.state().setSavings(filledWeek());
    auto* share = child<QAbstractButton>("shareCardButton");
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->text(), QStringLiteral("Share card"));
    EXPECT_TRUE(share->toolTip().contains(QStringLiteral("Save an image of your savings to Downloads")));
    QTest::mouseClick(share, Qt::LeftButton);
    EXPECT_EQ(core.calls, QStringList{QStringLiteral("saveShareCard")});
}

TEST_F(SavingsSectionTest, HowWeCountOpensOnAClickSurvivesRedrawsAndClosesAfterThePackPages) {
    core.state().setSavings(filledWeek());
    auto* toggle = child<QAbstractButton>("howWeCountToggle");
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(section->howOpen());
    EXPECT_FALSE(toggle->isChecked());  // chevron pointing right

    clickHow();
    EXPECT_TRUE(section->howOpen());
    EXPECT_TRUE(toggle->isChecked());  // chevron pointing down
    EXPECT_TRUE(shown("howWeCountLines"));

    // A recomputed summary with other settings: still open, lines redrawn.
    SavingsSummary other = filledWeek();
    other.settings = SavingsSettings{1.5, 0.3, 1.0, 0.4};
    core.state().setSavings(other);
    EXPECT_TRUE(shown("howWeCountLines"));
    const auto lines = child("howWeCountLines")->findChildren<QLabel*>();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[1]->text().contains(QStringLiteral("saves 2.4 s.")));

    clickHow();
    EXPECT_FALSE(shown("howWeCountLines"));

    // Opened again, then the user goes to the pack pages and comes back.
    clickHow();
    EXPECT_TRUE(shown("howWeCountLines"));
    core.state().setShowPacks(true);
    core.state().setShowPacks(false);
    EXPECT_FALSE(section->howOpen());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(shown("howWeCountLines"));
    EXPECT_TRUE(core.calls.isEmpty());
}

TEST_F(SavingsSectionTest, GermanLocaleGroupsTripsButKeepsThePointInSeconds) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    makeSection();
    core.state().setSavings(filledWeek());
    EXPECT_EQ(elidedText("tripsValue"), QStringLiteral("1.234"));
    EXPECT_EQ(elidedText("savingsProjection"), QStringLiteral("about 18.8 h a year at this pace"));
    const auto lines = child("howWeCountLines")->findChildren<QLabel*>();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0]->text().contains(QStringLiteral("takes 2.1 s (1.1 s to point + 0.2 s to click + 0.8 s")));
    EXPECT_TRUE(lines[1]->text().contains(QStringLiteral("saves 1.6 s.")));
}

TEST_F(SavingsSectionTest, HandEditedFiguresStayInsideTheCard) {
    SavingsSummary wild = filledWeek();
    wild.totalSeconds = std::numeric_limits<double>::max();
    wild.yearSeconds = std::numeric_limits<double>::infinity();
    wild.tripsAvoided = std::numeric_limits<qint64>::max();
    wild.scoreThisWeek = std::numeric_limits<double>::quiet_NaN();
    wild.weeklyScores = {-4.0, std::numeric_limits<double>::quiet_NaN(), 12.0};
    wild.top = {{QStringLiteral("⌃⌥⇧⌘ ") + QString(200, QLatin1Char('X')), std::numeric_limits<double>::max()}};
    wild.settings = SavingsSettings{1e300, 0.2, 0.8, 0.5};
    core.state().setSavings(wild);
    clickHow();
    EXPECT_EQ(elidedText("savingsProjection"), QStringLiteral("about – a year at this pace"));
    EXPECT_EQ(elidedText("scoreValue"), QStringLiteral("–"));
    EXPECT_LE(section->minimumSizeHint().width(), cardWidth);
    const QImage image = grab();
    for (QWidget* w : section->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(section)) {
            continue;
        }
        const QRect inCard(w->mapTo(section, QPoint(0, 0)), w->size());
        EXPECT_LE(inCard.right(), cardWidth - 1) << w->objectName().toStdString() << " "
                                                  << w->metaObject()->className();
    }
    EXPECT_FALSE(test::saveArtifact(image, QStringLiteral("savings-section-hand-edited")).isEmpty());
}

// The score and trips tiles end on one line, whichever has more lines; a
// week of 0 % draws its dot at the foot of a track that shows, so that it
// reads as an empty bar rather than a lone dot.
TEST_F(SavingsSectionTest, TilesEndTogetherAndANoneScoreIsADotInItsTrack) {
    SavingsSummary none;
    none.scoreThisWeek = 0.0;
    none.weeklyScores = {0.0};
    const SavingsSummary cases[] = {filledWeek(), none};
    for (const SavingsSummary& summary : cases) {
        SCOPED_TRACE(summary.weekNumber);
        core.state().setSavings(summary);
        QCoreApplication::processEvents();
        const QImage image = grab();
        const auto* score = child("scoreTile");
        const auto* trips = child("tripsTile");
        ASSERT_TRUE(score && trips);
        const QRect a(score->mapTo(section, QPoint(0, 0)), score->size());
        const QRect b(trips->mapTo(section, QPoint(0, 0)), trips->size());
        EXPECT_EQ(a.top(), b.top());
        EXPECT_EQ(a.bottom(), b.bottom());
        // Every label inside its tile.
        for (const QWidget* tile : {score, trips}) {
            for (const QWidget* w : tile->findChildren<QWidget*>()) {
                if (w->isVisibleTo(section)) {
                    EXPECT_TRUE(tile->rect().contains(QRect(w->mapTo(tile, QPoint(0, 0)), w->size())));
                }
            }
        }

        const auto* bars = child("weekBars");
        ASSERT_NE(bars, nullptr);
        const QRect chart(bars->mapTo(section, QPoint(0, 0)), bars->size());
        int accent = 0;
        int track = 0;  // grey, neither white nor accent
        for (int y = chart.top(); y <= chart.bottom(); ++y) {
            for (int x = chart.left(); x <= chart.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.blue() > c.red() + 60) ++accent;
                else if (qGray(c.rgb()) < 245) ++track;
            }
        }
        if (summary.scoreThisWeek == 0.0) {
            // The dot: no more than a bar's width squared.
            EXPECT_GT(accent, 0);
            EXPECT_LE(accent, 36);
            // The track above it shows on the white tile.
            EXPECT_GT(track, accent);
        } else {
            EXPECT_GT(accent, 10);
        }
    }
    core.state().setSavings(none);
    // The layout requests the card's new content posted.
    QCoreApplication::processEvents();
    EXPECT_FALSE(test::saveArtifact(grab(), QStringLiteral("savings-section-none")).isEmpty());
}

TEST_F(SavingsSectionTest, CardIsAsTallAsItsContentAndGrowsWithTheLines) {
    const QImage empty = grab();
    EXPECT_EQ(section->height(), section->heightForWidth(cardWidth));
    EXPECT_LT(section->height(), 130);
    EXPECT_FALSE(test::saveArtifact(empty, QStringLiteral("savings-section-empty")).isEmpty());

    core.state().setSavings(filledWeek());
    const QImage filled = grab();
    const int closed = section->height();
    EXPECT_GT(closed, empty.height());
    EXPECT_FALSE(test::saveArtifact(filled, QStringLiteral("savings-section-filled")).isEmpty());

    clickHow();
    const QImage open = grab();
    EXPECT_GT(section->height(), closed + 60);  // four wrapped lines
    EXPECT_EQ(section->height(), section->heightForWidth(cardWidth));
    EXPECT_FALSE(test::saveArtifact(open, QStringLiteral("savings-section-filled-open")).isEmpty());
}
