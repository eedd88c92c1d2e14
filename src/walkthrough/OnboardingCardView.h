#pragma once
// The content of the walkthrough's lesson card: a header with the way back,
// the lesson's place among the three and the skip, then the lesson itself —
// click a mock Back button and press ⌥ ← instead, press ⌥ ← five times while
// a mock hint fades, choose Relaxed or Strict. It draws the controller's
// values and the shared state's mode key and calls one controller action per
// control; the keys themselves are heard by the controller. Return presses
// the lesson's "Continue" when it shows, Esc the skip. It is as tall as its
// tallest lesson in any of the lesson's states, so the card keeps one height
// from lesson to lesson. Main thread.

#include "walkthrough/OnboardingFlow.h"

#include <QWidget>

class QAbstractButton;
class QVariantAnimation;

namespace tipwell {

class AppState;
class BrandText;
class KeyComboView;
class LessonBubble;
class LessonKeyCap;
class ModeTile;
class OnboardingController;

class OnboardingCardView : public QWidget {
public:
    static constexpr int width = 448;
    static constexpr double radius = 24;

    OnboardingCardView(OnboardingController& controller, AppState& state, QWidget* parent = nullptr);

    // The buttons Return and Esc press now (none when the lesson has none).
    QAbstractButton* defaultButton() const;
    QAbstractButton* cancelButton() const;

    // The practice lesson's bubble opacity for a count of presses.
    static double bubbleOpacity(int practiced);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildTryIt();
    QWidget* buildPractice();
    QWidget* buildMode();
    void refresh(bool animated);

    OnboardingController& controller_;
    AppState& state_;
    // The step whose section shows: a panel fading out keeps its own while
    // the next step's panel comes in.
    OnboardingFlow::Step shownStep_;

    QAbstractButton* skip_ = nullptr;
    QWidget* dots_ = nullptr;

    QWidget* tryIt_ = nullptr;
    BrandText* tryTitle_ = nullptr;
    BrandText* trySubtitle_ = nullptr;
    LessonKeyCap* modifierCap_ = nullptr;
    LessonKeyCap* keyCap_ = nullptr;
    BrandText* tryStatus_ = nullptr;
    QAbstractButton* tryContinue_ = nullptr;

    QWidget* practice_ = nullptr;
    BrandText* practiceTitle_ = nullptr;
    QWidget* bar_ = nullptr;
    LessonBubble* bubble_ = nullptr;
    QVariantAnimation* bubbleFade_ = nullptr;
    QAbstractButton* counter_ = nullptr;
    QAbstractButton* practiceContinue_ = nullptr;

    QWidget* mode_ = nullptr;
    QWidget* modeKeyRow_ = nullptr;
    KeyComboView* modeKeys_ = nullptr;
    BrandText* modeSubtitle_ = nullptr;
    ModeTile* relaxed_ = nullptr;
    ModeTile* strict_ = nullptr;
    QAbstractButton* modeContinue_ = nullptr;
};

}  // namespace tipwell
