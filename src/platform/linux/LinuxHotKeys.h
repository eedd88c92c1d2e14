#pragma once
// Global hot keys on X11: a passive grab of the key on the root window, once
// for each combination of Caps Lock and Num Lock so that those locks do not
// matter. A press is delivered once on the main thread; a held key's repeats
// are not.

#include "platform/HotKeys.h"

#include <map>
#include <memory>
#include <optional>
#include <mutex>
#include <set>

typedef union _XEvent XEvent;

namespace tipwell {

class MainThreadScheduler;
class X11EventThread;
class X11Connection;

class LinuxHotKeys final : public HotKeys {
public:
    LinuxHotKeys(X11EventThread& events, MainThreadScheduler& mainThread);
    ~LinuxHotKeys() override;

    HotKeyResult registerHotKey(std::uint32_t id, int keyCode, std::uint32_t modifiers) override;
    void unregisterHotKey(std::uint32_t id) override;
    void setOnPress(std::function<void(std::uint32_t id)> handler) override;

    // The X modifier mask of a hot-key modifier set on this server's modifier
    // mapping; nothing when a modifier has no key on it.
    struct ModifierMasks {
        // The usual layout: Alt on Mod1, Num Lock on Mod2, Super on Mod4.
        unsigned int option = 1u << 3;
        unsigned int command = 1u << 6;
        unsigned int numLock = 1u << 4;
    };
    static std::optional<unsigned int> xMask(std::uint32_t modifiers, const ModifierMasks& masks);

private:
    struct Grab {
        int keycode = 0;
        unsigned int mask = 0;
        friend bool operator<(const Grab& a, const Grab& b) {
            return a.keycode != b.keycode ? a.keycode < b.keycode : a.mask < b.mask;
        }
    };
    void onEvent(X11Connection& connection, XEvent& event);
    void loadMasks(X11Connection& connection);
    HotKeyResult grab(X11Connection& connection, const Grab& g);
    void ungrab(X11Connection& connection, const Grab& g);
    bool stillUsed(const Grab& g, std::uint32_t exceptId) const;

    X11EventThread& events_;
    int listener_ = 0;
    MainThreadScheduler& mainThread_;
    // The handler outlives this object in the deliveries already queued.
    struct Handler {
        std::mutex mutex;
        std::function<void(std::uint32_t)> onPress;
    };
    std::shared_ptr<Handler> handler_ = std::make_shared<Handler>();
    // Touched only on the event thread (registering runs there too).
    std::map<std::uint32_t, Grab> registered_;
    ModifierMasks masks_;
    std::set<int> held_;
};

}  // namespace tipwell
