#pragma once
// The content of the walkthrough's notch panel: the welcome beside the
// pointer demo, the Accessibility permission, and the closing step that sends
// the user to the tray. It draws the controller's values and the shared state
// and calls one controller action per button; Return presses the step's main
// button and Esc its skip, while the panel has the keyboard. Main thread.

#include "walkthrough/OnboardingFlow.h"

#include <QWidget>

class QAbstractButton;

namespace tipwell {

class AppState;
class BrandText;
class KeyComboView;
class OnboardingController;

class OnboardingNotchView : public QWidget {
public:
    static constexpr int width = 400;

    OnboardingNotchView(OnboardingController& controller, AppState& state, QWidget* parent = nullptr);

    // The buttons Return and Esc press now (none when the step has none).
    QAbstractButton* defaultButton() const;
    QAbstractButton* cancelButton() const;

    // Whether the demo layer plays behind the welcome; set at start from the
    // compositing manager's presence.
    void setDemoShown(bool shown);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    QWidget* buildWelcome();
    QWidget* buildPermission();
    QWidget* buildClosing();
    void refresh();

    OnboardingController& controller_;
    AppState& state_;
    // The step whose section shows: a panel fading out keeps its own while
    // the next step's panel comes in.
    OnboardingFlow::Step shownStep_;

    QWidget* welcome_ = nullptr;
    BrandText* welcomeLead_ = nullptr;
    BrandText* welcomeText_ = nullptr;
    QAbstractButton* showMe_ = nullptr;
    QAbstractButton* skip_ = nullptr;

    QWidget* permission_ = nullptr;
    BrandText* permissionTitle_ = nullptr;
    BrandText* permissionText_ = nullptr;
    QWidget* check_ = nullptr;
    QWidget* dragRow_ = nullptr;
    QWidget* permissionButtons_ = nullptr;
    QAbstractButton* openSettings_ = nullptr;
    QAbstractButton* skipForNow_ = nullptr;
    bool shownTrusted_ = false;

    QWidget* closing_ = nullptr;
    BrandText* modeName_ = nullptr;
    BrandText* closingLine_ = nullptr;
    QWidget* notice_ = nullptr;
    QWidget* teachRow_ = nullptr;
    KeyComboView* teachKeys_ = nullptr;
    QAbstractButton* startClicking_ = nullptr;
};

}  // namespace tipwell
