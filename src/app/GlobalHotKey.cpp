#include "app/GlobalHotKey.h"

#include "model/Log.h"
#include "platform/Platform.h"

#include <QMap>

namespace tipwell {

namespace {

HotKeyRegistry& registry() {
    static HotKeyRegistry table;  // main thread only
    return table;
}

const QHash<QString, int>& ansi() {
    static const QHash<QString, int> table{
        {"A", 0},  {"B", 11}, {"C", 8},  {"D", 2},  {"E", 14}, {"F", 3},  {"G", 5},   {"H", 4},
        {"I", 34}, {"J", 38}, {"K", 40}, {"L", 37}, {"M", 46}, {"N", 45}, {"O", 31},  {"P", 35},
        {"Q", 12}, {"R", 15}, {"S", 1},  {"T", 17}, {"U", 32}, {"V", 9},  {"W", 13},  {"X", 7},
        {"Y", 16}, {"Z", 6},  {"0", 29}, {"1", 18}, {"2", 19}, {"3", 20}, {"4", 21},  {"5", 23},
        {"6", 22}, {"7", 26}, {"8", 28}, {"9", 25}, {"-", 27}, {"=", 24}, {"[", 33},  {"]", 30},
        {"\\", 42}, {";", 41}, {"'", 39}, {",", 43}, {".", 47}, {"/", 44}, {"`", 50},
    };
    return table;
}

// The platform routes every press through the one registry. Set on every
// registration: a remembered service pointer could name a new service made
// at the old one's address (tests swap platforms), which would never hear.
void installDispatch(HotKeys& keys) {
    keys.setOnPress([](std::uint32_t id) { GlobalHotKey::dispatch(id); });
}

// The cause as a log line gives it.
QString causeText(HotKeyResult result) {
    switch (result) {
    case HotKeyResult::heldElsewhere: return QStringLiteral("another program holds it");
    case HotKeyResult::noModifierKey: return QStringLiteral("a modifier of it has no key on this keyboard");
    case HotKeyResult::noSuchKey: return QStringLiteral("its key is not on this keyboard");
    case HotKeyResult::failed:
    case HotKeyResult::registered: break;
    }
    return QStringLiteral("refused");
}

// The modifier the desktop may lack: X maps Super and Alt to modifier bits
// only where the keymap says so.
QString missingModifier(const Modifiers& modifiers) {
    if (modifiers.contains(Modifiers::command())) return QStringLiteral("Super");
    if (modifiers.contains(Modifiers::option())) return QStringLiteral("Alt");
    return QStringLiteral("modifier");
}

}  // namespace

QString GlobalHotKey::problemText(const QString& name, const Shortcut& shortcut, HotKeyResult refusal) {
    const QString head = QStringLiteral("The %1 key %2 ").arg(name, shortcut.plussed());
    switch (refusal) {
    case HotKeyResult::heldElsewhere: return head + QStringLiteral("is taken by another program");
    case HotKeyResult::noModifierKey:
        return head + QStringLiteral("can't work: this keyboard has no %1 key mapped").arg(missingModifier(shortcut.modifiers));
    case HotKeyResult::noSuchKey: return head + QStringLiteral("can't work: that key is not on this keyboard");
    case HotKeyResult::failed:
    case HotKeyResult::registered: break;
    }
    return head + QStringLiteral("could not be set up");
}

void HotKeyRegistry::set(std::uint32_t id, std::optional<Handler> handler) {
    if (handler && *handler) {
        handlers_.insert(id, std::move(*handler));
    } else {
        handlers_.remove(id);
    }
}

bool HotKeyRegistry::dispatch(std::uint32_t id) const {
    const auto it = handlers_.constFind(id);
    if (it == handlers_.constEnd()) {
        return false;
    }
    const Handler handler = *it;  // a handler may change the table
    handler();
    return true;
}

GlobalHotKey::GlobalHotKey(std::uint32_t id, QString name)
    : id_(id), name_(std::move(name)), alive_(std::make_shared<bool>(true)) {
    std::weak_ptr<bool> alive = alive_;
    registry().set(id_, HotKeyRegistry::Handler([this, alive] {
        if (alive.lock() && onPress) {
            onPress();
        }
    }));
}

GlobalHotKey::~GlobalHotKey() {
    if (registered_) {
        Platform::current().hotKeys->unregisterHotKey(id_);
    }
    registry().set(id_, std::nullopt);
}

bool GlobalHotKey::registerShortcut(const std::optional<Shortcut>& shortcut) {
    if (shortcut && registered_ && shortcut_ == shortcut) {
        return true;
    }
    if (!shortcut && !registered_) {
        shortcut_.reset();
        problem_.reset();
        return true;
    }
    HotKeys& keys = *Platform::current().hotKeys;
    if (registered_) {
        keys.unregisterHotKey(id_);
        registered_ = false;
    }
    shortcut_.reset();
    problem_.reset();
    if (!shortcut) {
        return true;
    }
    const QString compact = shortcut->modifiers.symbols() + shortcut->key;
    const std::optional<int> code = keyCode(shortcut->key);
    if (!code) {
        logLine(QStringLiteral("no key code for %1 shortcut %2, skipped").arg(name_, compact));
        problem_ = problemText(name_, *shortcut, HotKeyResult::noSuchKey);
        return false;
    }
    installDispatch(keys);
    const HotKeyResult result = keys.registerHotKey(id_, *code, carbonModifiers(shortcut->modifiers));
    if (result != HotKeyResult::registered) {
        logLine(QStringLiteral("could not register %1 shortcut %2 (%3), skipped").arg(name_, compact, causeText(result)));
        problem_ = problemText(name_, *shortcut, result);
        return false;
    }
    registered_ = true;
    shortcut_ = shortcut;
    return true;
}

std::optional<int> GlobalHotKey::keyCode(const QString& key) {
    // Lowest code first, so "↩" is Return (36) rather than keypad Enter.
    const QHash<int, QString>& named = KeyNames::byKeyCode();
    std::optional<int> best;
    for (auto it = named.constBegin(); it != named.constEnd(); ++it) {
        if (it.value() == key && (!best || it.key() < *best)) {
            best = it.key();
        }
    }
    if (best) {
        return best;
    }
    const auto it = ansi().constFind(key);
    if (it != ansi().constEnd()) {
        return *it;
    }
    return std::nullopt;
}

std::uint32_t GlobalHotKey::carbonModifiers(Modifiers modifiers) {
    std::uint32_t mask = 0;
    if (modifiers.contains(Modifiers::command())) mask |= 0x100;
    if (modifiers.contains(Modifiers::option())) mask |= 0x800;
    if (modifiers.contains(Modifiers::control())) mask |= 0x1000;
    if (modifiers.contains(Modifiers::shift())) mask |= 0x200;
    return mask;
}

bool GlobalHotKey::dispatch(std::uint32_t id) {
    return registry().dispatch(id);
}

}  // namespace tipwell
