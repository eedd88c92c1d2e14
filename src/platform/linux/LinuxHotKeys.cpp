#include "platform/linux/LinuxHotKeys.h"

#include "model/KeyCodes.h"
#include "platform/SerialQueue.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11EventThread.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace tipwell {

namespace {

// The modifier bit (Mod1Mask ... Mod5Mask) of the first key that types one of
// the keysyms; 0 when none does.
unsigned int maskOf(Display* dpy, XModifierKeymap* map, std::initializer_list<KeySym> syms) {
    for (int mod = Mod1MapIndex; mod <= Mod5MapIndex; ++mod) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            const KeyCode code = map->modifiermap[mod * map->max_keypermod + k];
            if (!code) continue;
            for (int level = 0; level < 4; ++level) {
                const KeySym s = XkbKeycodeToKeysym(dpy, code, 0, level);
                for (KeySym want : syms) {
                    if (s == want) return 1u << mod;
                }
            }
        }
    }
    return 0;
}

}  // namespace

LinuxHotKeys::LinuxHotKeys(X11EventThread& events, MainThreadScheduler& mainThread)
    : events_(events), mainThread_(mainThread) {
    events_.sync([this](X11Connection& c) { loadMasks(c); });
    listener_ = events_.addListener([this](X11Connection& c, XEvent& e) { onEvent(c, e); });
}

LinuxHotKeys::~LinuxHotKeys() {
    events_.removeListener(listener_);
    {
        std::lock_guard guard(handler_->mutex);
        handler_->onPress = nullptr;
    }
    events_.sync([this](X11Connection& c) {
        for (const auto& [id, g] : registered_) ungrab(c, g);
        XFlush(c.display());
    });
}

std::optional<unsigned int> LinuxHotKeys::xMask(std::uint32_t modifiers, const ModifierMasks& masks) {
    unsigned int mask = 0;
    if (modifiers & HotKeyModifiers::shift) mask |= ShiftMask;
    if (modifiers & HotKeyModifiers::control) mask |= ControlMask;
    if (modifiers & HotKeyModifiers::option) {
        if (!masks.option) return std::nullopt;
        mask |= masks.option;
    }
    if (modifiers & HotKeyModifiers::command) {
        if (!masks.command) return std::nullopt;
        mask |= masks.command;
    }
    return mask;
}

void LinuxHotKeys::loadMasks(X11Connection& c) {
    XModifierKeymap* map = XGetModifierMapping(c.display());
    if (!map) return;
    masks_.option = maskOf(c.display(), map, {XK_Alt_L, XK_Alt_R, XK_Meta_L, XK_Meta_R});
    masks_.command = maskOf(c.display(), map, {XK_Super_L, XK_Super_R, XK_Hyper_L, XK_Hyper_R});
    masks_.numLock = maskOf(c.display(), map, {XK_Num_Lock});
    XFreeModifiermap(map);
}

HotKeyResult LinuxHotKeys::grab(X11Connection& c, const Grab& g) {
    X11ErrorTrap trap(c.display());
    for (unsigned int locks : {0u, static_cast<unsigned int>(LockMask), masks_.numLock, LockMask | masks_.numLock}) {
        XGrabKey(c.display(), g.keycode, g.mask | locks, c.root(), False, GrabModeAsync, GrabModeAsync);
    }
    const int error = trap.sync();
    if (error == 0) return HotKeyResult::registered;
    // Leave nothing half grabbed. BadAccess: another client holds the grab.
    ungrab(c, g);
    return error == BadAccess ? HotKeyResult::heldElsewhere : HotKeyResult::failed;
}

void LinuxHotKeys::ungrab(X11Connection& c, const Grab& g) {
    X11ErrorTrap trap(c.display());
    for (unsigned int locks : {0u, static_cast<unsigned int>(LockMask), masks_.numLock, LockMask | masks_.numLock}) {
        XUngrabKey(c.display(), g.keycode, g.mask | locks, c.root());
    }
    trap.sync();
}

bool LinuxHotKeys::stillUsed(const Grab& g, std::uint32_t exceptId) const {
    for (const auto& [id, other] : registered_) {
        if (id != exceptId && !(other < g) && !(g < other)) return true;
    }
    return false;
}

HotKeyResult LinuxHotKeys::registerHotKey(std::uint32_t id, int keyCode, std::uint32_t modifiers) {
    unregisterHotKey(id);
    const auto keycode = KeyCodes::xkbFromVirtual(keyCode);
    if (!keycode || *keycode > 255) return HotKeyResult::noSuchKey;
    HotKeyResult result = HotKeyResult::failed;
    const bool ran = events_.sync([&](X11Connection& c) {
        const auto mask = xMask(modifiers, masks_);
        if (!mask) {
            result = HotKeyResult::noModifierKey;
            return;
        }
        const Grab g{*keycode, *mask};
        result = stillUsed(g, id) ? HotKeyResult::registered : grab(c, g);
        if (result == HotKeyResult::registered) registered_[id] = g;
    });
    return ran ? result : HotKeyResult::failed;
}

void LinuxHotKeys::unregisterHotKey(std::uint32_t id) {
    events_.sync([&](X11Connection& c) {
        auto it = registered_.find(id);
        if (it == registered_.end()) return;
        const Grab g = it->second;
        registered_.erase(it);
        if (!stillUsed(g, id)) ungrab(c, g);
    });
}

void LinuxHotKeys::setOnPress(std::function<void(std::uint32_t id)> handler) {
    std::lock_guard guard(handler_->mutex);
    handler_->onPress = std::move(handler);
}

void LinuxHotKeys::onEvent(X11Connection& c, XEvent& event) {
    if (event.type == MappingNotify && event.xmapping.request == MappingModifier) {
        loadMasks(c);
        return;
    }
    if (event.type == KeyRelease) {
        held_.erase(static_cast<int>(event.xkey.keycode));
        return;
    }
    if (event.type != KeyPress) return;
    const int keycode = static_cast<int>(event.xkey.keycode);
    // A key pressed again without a release is the key being held.
    if (!held_.insert(keycode).second) return;
    const unsigned int relevant = ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;
    const unsigned int state = event.xkey.state & relevant & ~(masks_.numLock | LockMask);
    for (const auto& [id, g] : registered_) {
        if (g.keycode != keycode || g.mask != state) continue;
        mainThread_.async([weak = std::weak_ptr<Handler>(handler_), id] {
            auto shared = weak.lock();
            if (!shared) return;
            std::function<void(std::uint32_t)> handler;
            {
                std::lock_guard guard(shared->mutex);
                handler = shared->onPress;
            }
            if (handler) handler(id);
        });
    }
}

}  // namespace tipwell
