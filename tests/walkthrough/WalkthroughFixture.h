#pragma once
// A walkthrough on the offscreen screen with a recording coordinator and
// virtual time: the finish closes the controller as the coordinator does.

#include "app/AppState.h"
#include "hint/HintPresenter.h"
#include "model/KeyLayout.h"
#include "panel/FakeCore.h"
#include "platform/fake/FakePlatform.h"
#include "walkthrough/BrandText.h"
#include "walkthrough/DemoOverlay.h"
#include "walkthrough/GlassPanel.h"
#include "walkthrough/OnboardingController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace tipwell::test {

// The widgets of one type under `root`. The walkthrough's widgets carry no
// meta-object of their own, so they are told apart by their C++ type.
template <typename T>
QList<T*> widgetsOf(QWidget* root) {
    QList<T*> found;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (auto* typed = dynamic_cast<T*>(widget)) found << typed;
    }
    return found;
}

class WalkthroughFixture : public ::testing::Test {
protected:
    using Step = OnboardingFlow::Step;

    fake::FakePlatform os;
    ScopedPlatform use{os.platform()};
    FakeCore core;
    AppState& state = core.appState;
    int finishes = 0;
    // Whether the demo layer plays its loop on the real clock instead of
    // holding its finished scene.
    bool demoMoves = false;
    std::unique_ptr<OnboardingController> controller;

    void SetUp() override {
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        QCursor::setPos(screen->geometry().center());
        // The listen-only stream's key codes are read on the layout.
        KeyLayout::shared().refresh();
    }

    void TearDown() override {
        controller.reset();
        flushDeletes();
    }

    // A controller (not shown yet) with these process arguments.
    OnboardingController& make(QStringList arguments = {QStringLiteral("tipwell")}) {
        // A still demo layer unless asked: reduced motion, and a compositing manager.
        auto demo = demoMoves ? std::make_unique<DemoOverlay>([] { return false; }, DemoView::Clock(), true)
                              : std::make_unique<DemoOverlay>([] { return true; }, [] { return 0.0; }, true);
        controller = std::make_unique<OnboardingController>(
            state, core,
            [this] {
                ++finishes;
                controller->close();
            },
            std::move(arguments), std::move(demo));
        return *controller;
    }

    OnboardingController& shown(const QString& step) {
        make({QStringLiteral("tipwell"), QStringLiteral("--onboarding-step"), step});
        controller->show();
        return *controller;
    }

    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Lets the 0.18 s fades and the 0.22 s moves run their course, and then
    // waits for the last refit and move however late a busy machine runs
    // them: a panel measured mid-move is a pixel or more off its fit.
    void settle(int ms = 600) {
        QTest::qWait(ms);
        if (controller) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return controller->settled(); }, 10000));
        }
    }

    GlassPanel* panelOf(GlassPanelKind kind) const {
        return kind == GlassPanelKind::notch ? controller->notch() : controller->card();
    }

    // A button of the panel's view by its object name.
    QAbstractButton* button(GlassPanelKind kind, const char* name) const {
        GlassPanel* panel = panelOf(kind);
        if (!panel || !panel->content()) return nullptr;
        for (auto* candidate : panel->content()->findChildren<QAbstractButton*>(QLatin1String(name))) {
            if (candidate->isVisibleTo(panel->content())) return candidate;
        }
        return nullptr;
    }

    // A key press as the window system delivers it: to the panel's window.
    static bool pressIn(GlassPanel* panel, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                        bool autoRepeat = false, const QString& text = {}) {
        if (!panel || !panel->windowHandle()) return false;
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text, autoRepeat);
        QCoreApplication::sendEvent(panel->windowHandle(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text, autoRepeat);
        QCoreApplication::sendEvent(panel->windowHandle(), &release);
        return true;
    }
};

}  // namespace tipwell::test
