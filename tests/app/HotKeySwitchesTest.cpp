// The hot keys' switches on their own: the mode key's bubble without a
// key, and switches that change nothing write nothing.

#include "app/HotKeySwitchesFixture.h"

#include <QJsonDocument>

namespace tipwell::testing {
namespace {

class HotKeySwitchesTest : public HotKeySwitchesFixture {
protected:
    QByteArray settingsBytes() const { return readSettingsBytes(base); }
    void writeSettingsBytes(const QByteArray& bytes) { testing::writeSettingsBytes(base, bytes); }
};

TEST_F(HotKeySwitchesTest, WithoutAModeKeyTheBubbleShowsAQuestionMark) {
    start({{QStringLiteral("modeShortcut"), QStringLiteral("K")}});
    ASSERT_FALSE(switches->modeKey().shortcut());
    switches->toggleModeFromHotKey();
    ASSERT_EQ(bubble->shown.size(), 1u);
    EXPECT_EQ(bubble->shown[0].hint.keys, QStringLiteral("?"));
}

TEST_F(HotKeySwitchesTest, ASwitchToWhatIsAlreadySetWritesNothing) {
    start({{QStringLiteral("mode"), QStringLiteral("strict")}, {QStringLiteral("enabled"), false}});
    // Not the store's own formatting: any write would show.
    const QByteArray compact = QJsonDocument(Store(base).loadSettings().toJson()).toJson(QJsonDocument::Compact);
    writeSettingsBytes(compact);
    switches->setMode(true);
    switches->setEnabled(false);
    EXPECT_EQ(settingsBytes(), compact);
    EXPECT_FALSE(state.packNotice());
}

}  // namespace
}  // namespace tipwell::testing
