#pragma once
// The walkthrough controller on the offscreen screen, with a way to press the
// lesson key in one of its windows.

#include "WalkthroughFixture.h"

#include "hint/HintBubbleView.h"
#include "hint/HintPanel.h"
#include "platform/EventTapSource.h"
#include "walkthrough/DemoModel.h"
#include "walkthrough/ModeTile.h"
#include "walkthrough/OnboardingCardView.h"
#include "walkthrough/OnboardingNotchView.h"

#include <QCursor>
#include <QLineF>
#include <QPointer>
#include <QSignalSpy>

namespace tipwell::test {

using Step = OnboardingFlow::Step;
using Look = DemoModel::Look;

// The virtual key code of the left arrow, as the event stream gives it.
inline constexpr std::int64_t leftKey = 123;
inline constexpr std::uint64_t option = EventFlags::option;

// Counts the key presses that reach a widget.
class KeySpy : public QObject {
public:
    explicit KeySpy(QWidget* widget) { widget->installEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) ++presses;
        return false;
    }
};

class OnboardingControllerTest : public WalkthroughFixture {
protected:
    // ⌥← pressed in one of our windows, as the window system delivers it;
    // answers whether the view behind it saw the press (it was not swallowed).
    bool pressLessonKeyInCard(bool autoRepeat = false) {
        GlassPanel* card = controller->card();
        EXPECT_NE(card, nullptr);
        if (!card) return false;
        KeySpy spy(card->content());
        pressIn(card, Qt::Key_Left, Qt::AltModifier, autoRepeat);
        return spy.presses > 0;
    }
};

}  // namespace tipwell::test
