#pragma once
// The teach flow on a coordinator, the fake platform and virtual time: an
// application to teach, a confirm question the test answers, and the steps
// from the teach key to the taught pack.

#include "app/CoreFixture.h"

#include "app/GlobalHotKey.h"
#include "engine/EventTap.h"
#include "model/KeyLayout.h"
#include "teach/TeachDialog.h"

#include <QApplication>
#include <QJsonArray>
#include <QMessageBox>
#include <QPushButton>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace tipwell::testing {

using fake::FakeApp;
using fake::FakeElement;
using fake::FakePlatform;

// US key codes.
constexpr int keyB = 11;
constexpr int keyK = 40;
constexpr int keyT = 17;
constexpr int keyW = 13;
constexpr int keyX = 7;
constexpr int keyEsc = 53;
constexpr std::uint64_t commandOptionControl = EventFlags::command | EventFlags::option | EventFlags::control;

const QString mailId = QStringLiteral("com.example.Mail");
const QString mailPack = QStringLiteral("my-com.example.Mail.json");
const QPointF archiveAt(120, 140);
const QPointF searchAt(420, 140);
const QString clickPrompt = QStringLiteral("Click the button you want a shortcut for. Esc cancels.");
const QString keysPrompt = QStringLiteral("Now press the shortcut for “Archive”");

// Answers the confirm question when the test says so.
class RecordingPrompt : public TeachPrompt {
public:
    void ask(const QString& details, std::function<void(bool save)> answer) override {
        asked.append(details);
        pending = std::move(answer);
    }
    void answer(bool save) {
        ASSERT_TRUE(pending) << "no question open";
        auto answer = std::move(pending);
        pending = nullptr;
        answer(save);
    }
    QStringList asked;
    std::function<void(bool)> pending;
};

class CoreTeach : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        prompt = std::make_shared<RecordingPrompt>();
        core->setTeachPrompt(prompt);
        core->setChromiumTest([this](qint32 pid) { return chromium.contains(pid); });
        os.keyboard.select(QStringLiteral("us"));

        mail = os.app(100, mailId, QStringLiteral("Mail"));
        FakeElement window = mail.window(QStringLiteral("Inbox"), {100, 100, 800, 600});
        FakeElement toolbar = window.toolbar(QRectF(100, 128, 800, 40));
        toolbar.button(QStringLiteral("Archive"), QRectF(110, 133, 60, 30));
        toolbar.textField(QRectF(400, 133, 200, 30)).description(QStringLiteral("Search"));
        os.workspace.frontmost = 100;
    }

    void startTeachingApp(const QJsonObject& settings = {}) {
        QJsonObject changes{{QStringLiteral("worthItAfter"), 1}};
        for (auto it = settings.begin(); it != settings.end(); ++it) changes.insert(it.key(), it.value());
        start(changes);
        ASSERT_TRUE(core->tap().isRunning());
    }

    void clickAt(QPointF at) {
        os.tap.deliver(FakePlatform::mouse(EventType::leftMouseDown, at));
        os.tap.deliver(FakePlatform::mouse(EventType::leftMouseUp, at));
        os.time.runUntilIdle();
        // A click into a text field that takes no focus is judged once the
        // field could have taken it.
        os.time.advance(0.3);
    }
    void key(int code, std::uint64_t flags = 0) {
        os.tap.deliver(FakePlatform::key(code, flags));
        os.time.runUntilIdle();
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

    const RecordingPresenter::Shown& lastBubble() const { return bubble->shown.back(); }
    std::pair<QString, QString> lastTexts() const {
        if (bubble->shown.empty()) return {};
        return {lastBubble().hint.keys, lastBubble().hint.text};
    }
    bool modeKeyRegistered() const { return os.hotKeys.registered.contains(GlobalHotKey::modeId); }
    QString packPath(const QString& file) const { return base + QStringLiteral("/Packs/") + file; }
    std::optional<Pack> pack(const QString& file) const {
        QFile in(packPath(file));
        if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
        return Pack::decode(in.readAll());
    }
    void expectIdle() const {
        EXPECT_EQ(core->teachStep(), TeachStep::idle());
        EXPECT_FALSE(core->state().teaching());
        EXPECT_FALSE(core->tap().teachKeys.load());
        EXPECT_TRUE(modeKeyRegistered());
    }

    std::shared_ptr<RecordingPrompt> prompt;
    QSet<qint32> chromium;
    FakeApp mail;
};

}  // namespace tipwell::testing
