#include "app/AppState.h"
#include "ui/KeyComboView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tipwell;

TEST(AppState, FreshInstanceRunsAndIsUntrusted) {
    AppState state;
    EXPECT_TRUE(state.running());
    EXPECT_FALSE(state.trusted());
    EXPECT_EQ(state.savings().weekNumber, 1);
    EXPECT_FALSE(state.savings().yearSeconds.has_value());
}

TEST(AppState, AnnouncesOnlyRealChanges) {
    AppState state;
    QSignalSpy enabled(&state, &AppState::enabledChanged);
    QSignalSpy any(&state, &AppState::changed);
    state.setEnabled(true);  // unchanged
    EXPECT_EQ(enabled.count(), 0);
    state.setEnabled(false);
    EXPECT_EQ(enabled.count(), 1);
    EXPECT_EQ(any.count(), 1);
    EXPECT_FALSE(state.running());
    state.setOpenGroup(QStringLiteral("com.apple.Safari"));
    state.setOpenGroup(QStringLiteral("com.apple.Safari"));
    EXPECT_EQ(any.count(), 2);
}

TEST(KeyCombo, PlusSignsStandAfterLeadingModifiersOnly) {
    struct Case {
        QStringList caps;
        int modifiers;
    };
    const Case cases[] = {
        {{"⌘", "⇧", "T"}, 2},
        {{"G", "G"}, 0},
        {{"⇧", "⇧"}, 2},
        {{"fn", "F"}, 1},
        {{"Ctrl", "Shift", "T"}, 2},
        {{"Super", "Fn", "F1"}, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyComboPainter::leadingModifiers(c.caps), c.modifiers) << c.caps.join(',').toStdString();
    }
}

TEST(KeyCombo, CapsKeepTheirMinimumSize) {
    EXPECT_GE(KeyCapPainter::size(QStringLiteral("W"), true).width(), 20);
    EXPECT_GE(KeyCapPainter::size(QStringLiteral("W"), false).height(), 26);
    // A long key name grows past the minimum.
    EXPECT_GT(KeyCapPainter::size(QStringLiteral("Space"), false).width(), 26);
    // Three caps and two plus signs are wider than the three caps alone.
    const QStringList caps{"⌘", "⇧", "T"};
    double caps3 = 0;
    for (const QString& cap : caps) caps3 += KeyCapPainter::size(cap, false).width();
    EXPECT_GT(KeyComboPainter::size(caps, false).width(), caps3);
}

#include "support/Artifacts.h"
#include "ui/TipwellIcon.h"

TEST(KeyCombo, GrabForALook) {
    QWidget host;
    host.setAttribute(Qt::WA_TranslucentBackground, false);
    host.setStyleSheet(QStringLiteral("background: white"));
    KeyComboView regular({"⌘", "⇧", "T"}, false, &host);
    KeyComboView small({"⌥", "Space"}, true, &host);
    TipwellIconView icon(64, &host);
    regular.adjustSize();
    small.adjustSize();
    regular.move(8, 8);
    small.move(8, 44);
    icon.move(220, 8);
    host.resize(300, 80);
    const QString path = test::grabArtifact(host, QStringLiteral("key-combo"));
    EXPECT_FALSE(path.isEmpty());
}

#include "app/Updater.h"

TEST(Updater, NoFeedMeansNoControllerAndMissingPartsShowAsQuestionMarks) {
    EXPECT_EQ(Updater::shared().controller(), nullptr);
    EXPECT_EQ(Updater::versionText(QStringLiteral("1.4"), QStringLiteral("37")), QStringLiteral("1.4 (37)"));
    EXPECT_EQ(Updater::versionText(QString(), QString()), QStringLiteral("? (?)"));
}
