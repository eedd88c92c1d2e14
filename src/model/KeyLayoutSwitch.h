#pragma once
// Tells the views that the active keyboard layout changed, once the shared
// KeyLayout has read it: text already on screen that names keys is drawn
// again with the new layout's keys. Main thread only.

#include <QObject>

#include <utility>

namespace tipwell {

class KeyboardLayoutProvider;

class KeyLayoutSwitch : public QObject {
    Q_OBJECT
public:
    static KeyLayoutSwitch& instance();

    // Reads the layout again and tells every view.
    static void switched();
    // Reads `provider`'s layout now and on each of its change notices.
    static void follow(KeyboardLayoutProvider* provider);

    // Calls `redraw` after every switch, for as long as `receiver` lives.
    template <typename Receiver, typename Function>
    static void onSwitch(Receiver* receiver, Function redraw) {
        connect(&instance(), &KeyLayoutSwitch::changed, receiver, std::move(redraw));
    }

Q_SIGNALS:
    void changed();
};

}  // namespace tipwell
