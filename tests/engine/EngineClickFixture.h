#pragma once
// An in-memory desktop on virtual time for the engine's click classification and
// focus tracking: an engine that records what it hands to evaluation.

#include "engine/AX.h"
#include "engine/Engine.h"
#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>

#include <map>

namespace tipwell::engine_clicks {

using fake::FakeApp;
using fake::FakeElement;
using fake::FakePlatform;

inline QString actionName(std::optional<MouseAction> a) { return a ? MouseActions::name(*a) : QStringLiteral("-"); }

// Records what classification hands to evaluation, and where it runs.
class RecordingEngine : public Engine {
public:
    explicit RecordingEngine(fake::VirtualTime& time) : time_(time) {}

    QStringList evaluations;
    QStringList events;  // evaluations and menu preloads, in order
    std::optional<Hint> hint;
    std::optional<Hint> textHint;
    QStringList labels;   // the queue each evaluation ran on
    std::optional<QHash<QString, QString>> workspacesSeen;

protected:
    std::optional<Hint> evaluate(const ElementInfo& info, MouseAction action,
                                 std::optional<MouseAction> focus) override {
        labels.append(time_.currentLabel());
        workspacesSeen = dockWorkspaces_;
        const QString e = QStringLiteral("evaluate %1 %2 %3")
                              .arg(info.title.value_or(info.role), actionName(action), actionName(focus));
        evaluations.append(e);
        events.append(e);
        return hint;
    }
    std::optional<Hint> evaluateText(const ElementInfo& info) override {
        labels.append(time_.currentLabel());
        const QString e = QStringLiteral("evaluateText %1").arg(info.title.value_or(info.role));
        evaluations.append(e);
        events.append(e);
        return textHint;
    }
    void preloadMenu(qint32 pid) override { events.append(QStringLiteral("menu %1").arg(pid)); }
    void refreshOffMenuItems(qint32 pid, const QString&) override {
        events.append(QStringLiteral("items off %1").arg(pid));
    }

private:
    fake::VirtualTime& time_;
};

class EngineTest : public ::testing::Test {
protected:
    EngineTest() : use_(os.platform()) {
        os.windows.displayList.append({2, QRectF(1920, 0, 1920, 1080), QRectF(1920, 0, 1920, 1080)});
        app = os.app(100, QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
        w1 = app.window(QStringLiteral("One"), {100, 100, 800, 600});
        close = w1.windowButton(QStringLiteral("AXCloseButton"), {110, 105, 6, 6}).title(QStringLiteral("close"));
        toolbar = w1.toolbar(QRectF(100, 128, 800, 40));
        save = toolbar.button(QStringLiteral("Save"), QRectF(110, 133, 60, 30));
        field = w1.textField(QRectF(300, 300, 200, 24)).title(QStringLiteral("Search"));
        fieldText = field.staticText(QStringLiteral("typed"), QRectF(305, 302, 40, 20));
        sheet = w1.add(QStringLiteral("AXSheet"), QRectF(400, 400, 300, 150));
        sheetButton = sheet.button(QStringLiteral("Sheet OK"), QRectF(410, 500, 60, 30));
        body1 = w1.button(QStringLiteral("Body one"), QRectF(150, 600, 100, 30));
        w2 = app.window(QStringLiteral("Two"), {950, 100, 400, 300});
        body2 = w2.button(QStringLiteral("Body two"), QRectF(1000, 200, 100, 30));
        w3 = app.window(QStringLiteral("Three"), {2000, 100, 400, 300});
        body3 = w3.button(QStringLiteral("Body three"), QRectF(2050, 200, 100, 30));
        FakeApp tool = os.app(200, QStringLiteral("com.example.Tool"), QStringLiteral("Tool"),
                              ActivationPolicy::accessory);
        toolButton = tool.window(QStringLiteral("Palette"), {950, 500, 300, 200})
                         .button(QStringLiteral("Tool button"), QRectF(960, 550, 80, 30));
        engine = std::make_unique<RecordingEngine>(os.time);
        engine->onResult = [this](const std::optional<Hint>& hint, const ElementInfo& info, MouseAction action,
                                  QPointF point) {
            results.append(QStringLiteral("%1 %2%3 at %4,%5 on %6")
                               .arg(actionName(action), info.title.value_or(info.role),
                                    hint ? QStringLiteral(" hint ") + hint->keys : QString())
                               .arg(point.x())
                               .arg(point.y())
                               .arg(os.time.currentLabel()));
            infos.append(info);
        };
        engine->onDoubleClick = [this] { results.append(QStringLiteral("double on ") + os.time.currentLabel()); };
    }

    // A left press and release (or a right release alone), then everything
    // queued runs.
    void click(QPointF at, int clicks = 1, std::optional<QPointF> releaseAt = std::nullopt, bool right = false) {
        if (!right) engine->mouseDown(at);
        engine->mouseUp(releaseAt.value_or(at), clicks, right, os.time.now());
        os.time.runUntilIdle();
    }
    QStringList take() { return std::exchange(results, {}); }
    QStringList takeEvaluations() { return std::exchange(engine->evaluations, {}); }

    FakePlatform os;
    ScopedPlatform use_;
    FakeApp app;
    FakeElement w1, w2, w3, close, toolbar, save, field, fieldText, sheet, sheetButton, body1, body2, body3,
        toolButton;
    std::unique_ptr<RecordingEngine> engine;
    QStringList results;
    QList<ElementInfo> infos;
};

}  // namespace tipwell::engine_clicks
