#pragma once
// What both teach fixtures share: the Mail application to teach, a confirm
// question the test answers, and the steps a user takes, on the fake
// platform and virtual time.

#include "model/Pack.h"
#include "platform/fake/FakePlatform.h"
#include "teach/TeachDialog.h"

#include <QFile>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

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

// Mail in front, its toolbar with an Archive button and a search field.
inline FakeApp makeMail(FakePlatform& os) {
    FakeApp mail = os.app(100, mailId, QStringLiteral("Mail"));
    FakeElement window = mail.window(QStringLiteral("Inbox"), {100, 100, 800, 600});
    FakeElement toolbar = window.toolbar(QRectF(100, 128, 800, 40));
    toolbar.button(QStringLiteral("Archive"), QRectF(110, 133, 60, 30));
    toolbar.textField(QRectF(400, 133, 200, 30)).description(QStringLiteral("Search"));
    os.workspace.frontmost = 100;
    return mail;
}

// The user's clicks and keys and what the test reads back, over a fixture
// with `os`, `bubble` (a record of shown bubbles) and `base` (the store).
template <typename Base>
class TeachSteps : public Base {
protected:
    void clickAt(QPointF at) {
        this->os.tap.deliver(FakePlatform::mouse(EventType::leftMouseDown, at));
        this->os.tap.deliver(FakePlatform::mouse(EventType::leftMouseUp, at));
        this->os.time.runUntilIdle();
        // A click into a text field that takes no focus is judged once the
        // field could have taken it.
        this->os.time.advance(0.3);
    }
    void key(int code, std::uint64_t flags = 0) {
        this->os.tap.deliver(FakePlatform::key(code, flags));
        this->os.time.runUntilIdle();
    }

    const auto& lastBubble() const { return this->bubble->shown.back(); }
    std::pair<QString, QString> lastTexts() const {
        if (this->bubble->shown.empty()) return {};
        return {lastBubble().hint.keys, lastBubble().hint.text};
    }
    QString packPath(const QString& file) const { return this->base + QStringLiteral("/Packs/") + file; }
    std::optional<Pack> pack(const QString& file) const {
        QFile in(packPath(file));
        if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
        return Pack::decode(in.readAll());
    }
};

}  // namespace tipwell::testing
