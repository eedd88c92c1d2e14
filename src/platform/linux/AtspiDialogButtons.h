#pragma once
// A dialog's default and cancel buttons, and where its buttons lie as it
// becomes active.

#include "platform/linux/AtspiSession.h"
#include "platform/linux/DefaultButtons.h"

#include <QList>

namespace tipwell {

class AtspiFocus;

class AtspiDialogButtons {
public:
    using Clock = AtspiDetail::Clock;
    using Windows = LinuxAccessibility::Windows;

    AtspiDialogButtons(AtspiSession& session, AtspiFocus& focus) : session_(session), focus_(focus) {}

    // Each window's dialog buttons as last read, a little while.
    struct DialogButtons {
        QList<DefaultButtons::Button> buttons;  // push buttons, the last ones first
        Clock::time_point at;      // their states read
        Clock::time_point walked;  // the window walked for them
        bool complete = true;
    };

    // A window's push buttons where dialog buttons can be (containers, the
    // last children first), among a few dozen elements, with their states;
    // a complete reading is kept for the window a little while, and the
    // buttons it found a while longer, their states asked anew.
    DialogButtons dialogButtonsOf(const AtspiObject& window);

    // The default of a window, from a reading of its buttons before any was
    // pressed where the present one cannot be believed; `atActivation`: read
    // as the window became active.
    std::optional<AtspiObject> defaultButtonOf(const AtspiObject& window, bool atActivation = false);

    // Whether a window is a dialog (a file chooser, an alert, …).
    bool isDialog(const AtspiObject& window);

    // The same, nothing when its application did not tell in time.
    std::optional<bool> dialogOrNot(const AtspiObject& window);

    // The button of a dialog that Esc presses: toolkits mark none, so it is
    // the push button named with the toolkit's word for cancel or close.
    std::optional<AtspiObject> cancelButtonOf(const AtspiObject& window);

    // A dialog's default button is known from before any of its buttons is
    // pressed: read as its window becomes active, after what is queued (the
    // keys' verdicts and clicks come first).
    void windowActivated(const QDBusMessage& message);

    void readActivatedDialog();

    // Reads where a dialog's buttons lie and what a press on one will ask,
    // and keeps it with the dialog's X window; false when the dialog's X
    // window could not be told or its buttons not all be read.
    bool placeDialogButtons(const AtspiObject& window);

    // The same a little later, up to `tries` times until it is read;
    // `roleUnread`: whether the window is a dialog is asked first.
    void placeLater(const AtspiObject& window, int tries, bool roleUnread = false);

    // The button kept for a point in the top window there, when the window
    // is the dialog it was read in, in the same place.
    std::optional<AtspiObject> placedButtonAt(const Windows::TopWindow& top, const AtspiObject& app, QPoint point);

    // Forgets the buttons read over a bus that went away.
    void reset() {
        dialogButtons.clear();
        defaultButtons = DefaultButtons();
        activatedWindow.reset();
    }

private:
    QHash<AtspiObject, DialogButtons> dialogButtons;

    DefaultButtons defaultButtons;

    // The window last activated, whose dialog buttons are to be read.
    std::optional<AtspiObject> activatedWindow;

    AtspiSession& session_;
    AtspiFocus& focus_;
};

}  // namespace tipwell
