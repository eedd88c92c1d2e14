#pragma once
// The teach flow on a whole coordinator, for what the coordinator does around
// it: the hints of the next click, the result bubble and the edits of a pack.

#include "app/CoreFixture.h"

#include "app/GlobalHotKey.h"
#include "engine/EventTap.h"
#include "teach/TeachSupport.h"

#include <QJsonObject>

namespace tipwell::testing {

class CoreTeach : public TeachSteps<CoreFixture> {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        prompt = std::make_shared<RecordingPrompt>();
        core->setTeachPrompt(prompt);
        core->setChromiumTest([this](qint32 pid) { return chromium.contains(pid); });
        os.keyboard.select(QStringLiteral("us"));
        mail = makeMail(os);
    }

    void startTeachingApp(const QJsonObject& settings = {}) {
        QJsonObject changes{{QStringLiteral("worthItAfter"), 1}};
        for (auto it = settings.begin(); it != settings.end(); ++it) changes.insert(it.key(), it.value());
        start(changes);
        ASSERT_TRUE(core->tap().isRunning());
    }

    void teachHotKey() {
        os.hotKeys.press(GlobalHotKey::teachId);
        os.time.runUntilIdle();
    }
    // Teach key, a click on Archive: waiting for its keys.
    void upToTheKeys() {
        teachHotKey();
        clickAt(archiveAt);
        ASSERT_EQ(core->teachStep().kind, TeachStep::Kind::keys);
    }

    bool modeKeyRegistered() const { return os.hotKeys.registered.contains(GlobalHotKey::modeId); }

    std::shared_ptr<RecordingPrompt> prompt;
    QSet<qint32> chromium;
    FakeApp mail;
};

}  // namespace tipwell::testing
