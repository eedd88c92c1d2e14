// Re-keying a shortcut from its row with the real coordinator on a
// throw-away store: the row starts the capture, the keys pressed end up in
// overrides.json and the row shows them.
#include "panel/PackPages.h"
#include "panel/PanelBlocks.h"
#include "panel/ShortcutRowView.h"

#include "PanelTestSupport.h"
#include "app/CoreFixture.h"
#include "support/Artifacts.h"

#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace tipwell::testing {
namespace {


class KeyCaptureEndToEnd : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        start();  // installs the built-in packs
        // A built-in group with a plain Ctrl-letter shortcut to re-key.
        for (const AppGroup& group : core->state().groups()) {
            for (int i = 0; i < group.shortcuts.size() && !found; ++i) {
                const ShortcutRow& r = group.shortcuts[i];
                const QStringList caps = KeyCaps::split(r.keys);
                if (r.pack.kind == PackRow::Kind::builtIn && caps.size() == 2 && caps[0] == QStringLiteral("⌃") &&
                    caps[1].size() == 1 && caps[1][0] >= u'A' && caps[1][0] <= u'Z' && caps[1] != QStringLiteral("K")) {
                    found = true;
                    groupId = group.id;
                    rowIndex = i;
                    packFile = r.pack.file;
                    ownKey = caps[1][0].unicode();
                }
            }
            if (found) break;
        }
        ASSERT_TRUE(found) << "no built-in Ctrl-letter shortcut";
        core->state().setOpenGroup(groupId);
        page = std::make_unique<AppPackPage>(*core);
        page->resize(340, 600);
        page->show();
        test::settle();
        ASSERT_GT(page->rows().size(), rowIndex);
    }

    void TearDown() override {
        page.reset();
        CoreFixture::TearDown();
    }

    ShortcutRowView* row() const { return page->rows().value(rowIndex); }

    // The user's keys for the row's rules, as overrides.json holds them.
    std::optional<QString> savedKeys() const {
        const auto overrides = Store(base).loadOverrides();
        if (!overrides || !overrides->packs.contains(packFile)) return std::nullopt;
        const PackOverride entry = overrides->packs.value(packFile);
        if (entry.keys.isEmpty()) return std::nullopt;
        return entry.keys.first();
    }

    void startCapture() {
        QTest::mouseClick(row()->keysButton(), Qt::LeftButton);
        test::settle();
        ASSERT_TRUE(core->state().capturingKeys().has_value());
        ASSERT_TRUE(row()->keysButton()->capturing());
    }

    void press(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, 0, 0, 0, QString(), autoRepeat);
        QCoreApplication::sendEvent(page.get(), &event);
        // The edit's reload: read on the pack queue, then in place.
        os.time.runUntilIdle();
        test::settle();
    }

    std::unique_ptr<AppPackPage> page;
    bool found = false;
    QString groupId;
    int rowIndex = 0;
    QString packFile;
    int ownKey = 0;  // the letter of the rule's own Ctrl-letter keys
};

TEST_F(KeyCaptureEndToEnd, PressedKeysAreSavedShownAndUndoneByTheRulesOwnKeys) {
    startCapture();
    test::saveArtifact(page->grab().toImage(), QStringLiteral("key-capture-running"));

    // Shift alone and an auto-repeat keep the capture going.
    press(Qt::Key_Shift, Qt::ShiftModifier);
    press(Qt::Key_K, Qt::MetaModifier, true);
    EXPECT_TRUE(core->state().capturingKeys().has_value());
    EXPECT_FALSE(savedKeys());

    press(Qt::Key_K, Qt::MetaModifier | Qt::ShiftModifier);
    EXPECT_FALSE(core->state().capturingKeys().has_value());
    EXPECT_EQ(savedKeys(), QStringLiteral("⇧ ⌘ K"));
    EXPECT_EQ(row()->badgeLabel()->text(), QStringLiteral("Your keys"));
    EXPECT_EQ(row()->keysButton()->caps(), (QStringList{"Shift", "Super", "K"}));

    // The rule's own keys remove the entry again, and with it the badge.
    startCapture();
    press(Qt::Key_A + (ownKey - 'A'), Qt::ControlModifier);
    EXPECT_FALSE(savedKeys());
    EXPECT_EQ(row()->keysButton()->caps(), (QStringList{QStringLiteral("Ctrl"), QString(QChar(ownKey))}));
    EXPECT_TRUE(row()->badgeLabel()->text().isEmpty() || !row()->badgeLabel()->isVisible());
}

TEST_F(KeyCaptureEndToEnd, EscapeAloneEndsTheCaptureAndChangesNothing) {
    startCapture();
    press(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(core->state().capturingKeys().has_value());
    EXPECT_FALSE(row()->keysButton()->capturing());
    EXPECT_FALSE(savedKeys().has_value());
    // The page is still open: Esc went to the capture, not to "back".
    EXPECT_EQ(core->state().openGroup(), groupId);
}

}  // namespace
}  // namespace tipwell::testing
