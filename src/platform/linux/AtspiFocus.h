#pragma once
// The keyboard focus, followed from focus and window events, and the
// settling of the focus before a key is judged.

#include "platform/linux/AtspiSession.h"

namespace tipwell {

class AtspiFocus {
public:
    using Clock = AtspiDetail::Clock;

    explicit AtspiFocus(AtspiSession& session) : session_(session) {}

    // The window last walked for the focus without finding it, and when.
    struct FruitlessWalk {
        AtspiObject window;
        Clock::time_point at;
    };

    std::optional<AtspiObject> activeWindow(const AtspiObject& app);

    bool hasFocusNow(const AtspiObject& o);

    // The element followed from focus events keeps the focus until another
    // event says otherwise (an open GTK menu has it without the focused
    // state); it only has to be there still.
    bool followedStillThere();

    std::optional<AtspiObject> focusedIn(const AtspiObject& app);

    // The X server has another window of the application active than the
    // one its toolkit still marks so (a dialog it has just opened): the
    // latter holds no focus, and the dialog's comes with an event.
    bool activeElsewhere(const AtspiObject& app, const AtspiObject& window);

    std::optional<qint32> focusedPid();

    // The element with the keyboard focus is now `o` (nothing: none known).
    void follow(std::optional<AtspiObject> o);

    void focusEvent(const QDBusMessage& message);

    // Another application's window is active: the keyboard is its own. Its
    // focused element is looked up unless it is the one followed already,
    // since a field keeps its focus while its window is in the background and
    // no focus event need come when the window is back (nor for the focus
    // there already was when the program started).
    void activeChanged(std::optional<qint32> pid);

    // Keys typed up to `typedAt` are judged once the applications that may
    // have moved the focus for them have answered a request sent after they
    // had time to handle those keys: their focus events came before the
    // answer.
    void settle(Clock::time_point typedAt, QObject* context);

    void pingAfter(Clock::time_point when, QObject* context);

    void ping(QObject* context);

    // The element followed from focus events, if any.
    const std::optional<AtspiObject>& followed() const { return focused; }
    // A window that was activated may have the focus now.
    void forgetFruitlessWalk() { fruitlessWalk.reset(); }
    // Forgets the focus followed over a bus that went away.
    void reset() {
        focused.reset();
        fruitlessWalk.reset();
    }

private:
    std::optional<AtspiObject> focused;

    std::optional<FruitlessWalk> fruitlessWalk;

    // The latest key moment a settling of the focus is under way for.
    std::optional<Clock::time_point> settling;

    AtspiSession& session_;
};

}  // namespace tipwell
