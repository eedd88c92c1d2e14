#include "model/KeyLayout.h"

#include "model/KeyCodes.h"
#include "model/Log.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace tipwell {

namespace {

struct ContextDeleter {
    void operator()(xkb_context* c) const { xkb_context_unref(c); }
};
struct KeymapDeleter {
    void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};
struct StateDeleter {
    void operator()(xkb_state* s) const { xkb_state_unref(s); }
};

QString fromEnvironment(const char* name) {
    return qEnvironmentVariable(name);
}

bool isControl(QChar c) {
    return c.category() == QChar::Other_Control;
}

// Virtual key codes of the main block's keys, and of the key between left
// Shift and Z.
constexpr size_t lastMainBlockCode = 0x32;
constexpr size_t isoSectionCode = 0x0A;

// The text a key types in a state, without control characters around it.
std::optional<QString> typedText(xkb_state* state, xkb_keycode_t key) {
    char buffer[64];
    const int length = xkb_state_key_get_utf8(state, key, buffer, sizeof buffer);
    if (length <= 0 || length >= static_cast<int>(sizeof buffer)) return std::nullopt;  // dead keys type nothing
    QString text = QString::fromUtf8(buffer, length);
    if (text.size() > 4) return std::nullopt;  // the platform's translation has room for four units
    qsizetype first = 0, last = text.size();
    while (first < last && isControl(text[first])) ++first;
    while (last > first && isControl(text[last - 1])) --last;
    if (first == last) return std::nullopt;
    return text;
}

// What each key of the keymap does when pressed alone: the modifiers it
// sets while held, and whether it selects another level or group. A key
// that sets a modifier other than Shift, Control, Alt (Mod1) and Super
// (Mod4), such as the Mod5 of ISO_Level3_Shift (AltGr), or changes the
// group, shifts level; it never counts as ⌥. Locking keys (Caps Lock, Num
// Lock) set nothing while held and are no modifier here.
std::shared_ptr<const ModifierKeys> modifierKeysOf(xkb_keymap* keymap, xkb_mod_mask_t locked,
                                                   xkb_layout_index_t group) {
    auto bit = [&](const char* name) -> xkb_mod_mask_t {
        const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, name);
        return index == XKB_MOD_INVALID ? 0 : xkb_mod_mask_t{1} << index;
    };
    const xkb_mod_mask_t shift = bit(XKB_MOD_NAME_SHIFT), control = bit(XKB_MOD_NAME_CTRL),
                         alt = bit(XKB_MOD_NAME_ALT), logo = bit(XKB_MOD_NAME_LOGO);
    const xkb_mod_mask_t plain = shift | control | alt | logo | bit(XKB_MOD_NAME_CAPS) | bit(XKB_MOD_NAME_NUM);

    auto keys = std::make_shared<ModifierKeys>();
    const xkb_keycode_t last = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap),
                                                       KeyCodes::xkbOffset + 767);
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= last; ++code) {
        if (xkb_keymap_num_layouts_for_key(keymap, code) == 0) continue;
        std::unique_ptr<xkb_state, StateDeleter> state(xkb_state_new(keymap));
        if (!state) return nullptr;
        xkb_state_update_mask(state.get(), 0, 0, locked, 0, 0, group);
        const xkb_layout_index_t before = xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE);
        xkb_state_update_key(state.get(), code, XKB_KEY_DOWN);
        const xkb_mod_mask_t held =
            xkb_state_serialize_mods(state.get(), xkb_state_component(XKB_STATE_MODS_DEPRESSED | XKB_STATE_MODS_LATCHED));
        ModifierKey key;
        key.levelShift = (held & ~plain) != 0 ||
                         xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE) != before;
        if (held & shift) key.modifiers.insert(Modifiers::shift());
        if (held & control) key.modifiers.insert(Modifiers::control());
        if ((held & alt) && !key.levelShift) key.modifiers.insert(Modifiers::option());
        if (held & logo) key.modifiers.insert(Modifiers::command());
        if (key.levelShift || !key.modifiers.isEmpty()) keys->insert(int(code), key);
    }
    return keys;
}

}  // namespace

KeyboardLayoutNames KeyLayout::environmentNames() {
    KeyboardLayoutNames names;
    names.rules = fromEnvironment("XKB_DEFAULT_RULES");
    names.model = fromEnvironment("XKB_DEFAULT_MODEL");
    names.layout = fromEnvironment("XKB_DEFAULT_LAYOUT");
    names.variant = fromEnvironment("XKB_DEFAULT_VARIANT");
    names.options = fromEnvironment("XKB_DEFAULT_OPTIONS");
    if (names.layout.trimmed().isEmpty()) {
        names.layout = QStringLiteral("us");
        names.variant.clear();
    }
    return names;
}

KeyLayout& KeyLayout::shared() {
    static KeyLayout instance;
    return instance;
}

KeyLayout::KeyLayout(KeyboardLayoutProvider* provider) : provider_(provider) {}

void KeyLayout::setProvider(KeyboardLayoutProvider* provider) {
    std::lock_guard guard(lock_);
    provider_ = provider;
}

void KeyLayout::refresh() {
    KeyboardLayoutProvider* provider;
    {
        std::lock_guard guard(lock_);
        provider = provider_;
    }
    std::optional<KeyboardLayoutSource> source;
    if (provider) source = provider->currentLayout();
    else source = KeyboardLayoutSource{environmentNames(), {}, 0};
    if (!source) return;
    {
        // A switch is told several times over (names, keymap, group).
        std::lock_guard guard(lock_);
        if (source_ && source_->sameLayout(*source)) return;
    }
    std::shared_ptr<const Compiled> table = compile(*source);
    if (!table) return;
    std::uint64_t since = source->since;
    if (since == 0) {
        since = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    }
    std::vector<Era> dropped;
    {
        std::lock_guard guard(lock_);
        if (!eras_.empty()) since = std::max(since, eras_.back().since);
        eras_.push_back(Era{since, table});
        if (eras_.size() > erasKept) {
            dropped.assign(eras_.begin(), eras_.end() - erasKept);
            eras_.erase(eras_.begin(), eras_.end() - erasKept);
        }
        layout_.swap(table);
        source_ = std::move(source);
    }
    // The old layouts go here, outside the lock.
}

std::shared_ptr<const KeyLayout::Compiled> KeyLayout::layoutAt(std::uint64_t typedAt) const {
    std::lock_guard guard(lock_);
    if (typedAt == 0 || eras_.empty()) return layout_;
    for (auto it = eras_.rbegin(); it != eras_.rend(); ++it) {
        if (it->since <= typedAt) return it->layout;
    }
    // Older than every layout kept: the oldest is the closest guess.
    return eras_.front().layout;
}

std::shared_ptr<const KeyLayout::Compiled> KeyLayout::compile(const KeyboardLayoutSource& source) {
    // The environment only names a layout when the caller asked for it
    // (environmentNames); a provider's names are taken as given.
    std::unique_ptr<xkb_context, ContextDeleter> context(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (!context) return nullptr;
    xkb_context_set_log_level(context.get(), XKB_LOG_LEVEL_CRITICAL);

    std::unique_ptr<xkb_keymap, KeymapDeleter> keymap;
    if (source.names) {
        const QByteArray rules = source.names->rules.toUtf8();
        const QByteArray model = source.names->model.toUtf8();
        const QByteArray layout = source.names->layout.toUtf8();
        const QByteArray variant = source.names->variant.toUtf8();
        const QByteArray options = source.names->options.toUtf8();
        xkb_rule_names names{};
        names.rules = rules.isEmpty() ? nullptr : rules.constData();
        names.model = model.isEmpty() ? nullptr : model.constData();
        names.layout = layout.isEmpty() ? "us" : layout.constData();
        names.variant = variant.isEmpty() ? nullptr : variant.constData();
        names.options = options.isEmpty() ? nullptr : options.constData();
        keymap.reset(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
        if (!keymap) {
            logLine(QStringLiteral("keyboard layout \"%1\" could not be compiled").arg(source.names->layout));
            return nullptr;
        }
    } else {
        if (source.keymapText.isEmpty()) return nullptr;
        QByteArray text = source.keymapText;  // needs a terminating NUL
        keymap.reset(xkb_keymap_new_from_string(context.get(), text.constData(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                XKB_KEYMAP_COMPILE_NO_FLAGS));
        if (!keymap) {
            logLine(QStringLiteral("keyboard layout could not be compiled"));
            return nullptr;
        }
    }

    std::unique_ptr<xkb_state, StateDeleter> state(xkb_state_new(keymap.get()));
    if (!state) return nullptr;
    // No modifiers; Num Lock on, so that the keypad types digits as it does on
    // the keyboards the key codes come from.
    xkb_mod_mask_t locked = 0;
    const xkb_mod_index_t numLock = xkb_keymap_mod_get_index(keymap.get(), XKB_MOD_NAME_NUM);
    if (numLock != XKB_MOD_INVALID) locked |= xkb_mod_mask_t{1} << numLock;
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts(keymap.get());
    const xkb_layout_index_t group = source.group < layouts ? source.group : 0;
    xkb_state_update_mask(state.get(), 0, 0, locked, 0, 0, group);

    auto compiled = std::make_shared<Compiled>();
    compiled->modifiers = modifierKeysOf(keymap.get(), locked, group);
    auto modBit = [&](const char* name) -> xkb_mod_mask_t {
        const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap.get(), name);
        return index == XKB_MOD_INVALID ? 0 : xkb_mod_mask_t{1} << index;
    };
    // AltGr is ISO_Level3_Shift on Mod5 on the layouts xkeyboard-config ships.
    const xkb_mod_mask_t shift = modBit(XKB_MOD_NAME_SHIFT), levelThree = modBit("Mod5");
    const xkb_mod_mask_t levels[] = {0, shift, levelThree, levelThree | shift};
    std::array<std::array<QString, 128>, 4> typed;
    for (size_t level = 0; level < std::size(levels); ++level) {
        if (level >= 2 && !levelThree) break;
        xkb_state_update_mask(state.get(), levels[level], 0, locked, 0, 0, group);
        for (int code = 0; code < 128; ++code) {
            const std::optional<int> xkbCode = KeyCodes::xkbFromVirtual(code);
            if (!xkbCode) continue;
            if (auto text = typedText(state.get(), static_cast<xkb_keycode_t>(*xkbCode))) typed[level][size_t(code)] = *text;
        }
    }
    compiled->characters = typed[0];
    compiled->shifted = typed[1];
    // Keys of the main block only (the keypad's + is no way to type the +
    // of a shortcut), fewest keys held first. The key left of Z, which only
    // ISO keyboards have, is the last resort: US maps it too. A key without
    // a character of its own cannot be named.
    std::vector<size_t> mainBlock;
    for (size_t code = 0; code <= lastMainBlockCode; ++code) {
        if (code != isoSectionCode) mainBlock.push_back(code);
    }
    for (const std::vector<size_t>& keys : {mainBlock, std::vector<size_t>{isoSectionCode}}) {
        for (size_t level = 0; level < typed.size(); ++level) {
            for (size_t code : keys) {
                const QString& text = typed[level][code];
                if (text.isNull() || typed[0][code].isNull() || compiled->strokes.contains(text)) continue;
                compiled->strokes.insert(text, KeyStroke{typed[0][code], level % 2 == 1, level >= 2});
            }
        }
    }
    return compiled;
}

std::optional<QString> KeyLayout::character(qint64 keyCode, std::uint64_t typedAt) const {
    const std::shared_ptr<const Compiled> layout = layoutAt(typedAt);
    if (!layout) return std::nullopt;
    if (keyCode < 0 || keyCode > 65535) return std::nullopt;
    if (keyCode >= static_cast<qint64>(layout->characters.size())) return std::nullopt;
    const QString& text = layout->characters[static_cast<size_t>(keyCode)];
    if (text.isNull()) return std::nullopt;
    return text;
}

bool KeyLayout::isLoaded() const {
    std::lock_guard guard(lock_);
    return layout_ != nullptr;
}

std::optional<QString> KeyLayout::shiftedCharacter(qint64 keyCode, std::uint64_t typedAt) const {
    const std::shared_ptr<const Compiled> layout = layoutAt(typedAt);
    if (!layout || keyCode < 0 || keyCode >= static_cast<qint64>(layout->shifted.size())) return std::nullopt;
    const QString& text = layout->shifted[static_cast<size_t>(keyCode)];
    if (text.isNull()) return std::nullopt;
    return text;
}

std::optional<KeyStroke> KeyLayout::strokeFor(const QString& character) const {
    std::shared_ptr<const Compiled> layout;
    {
        std::lock_guard guard(lock_);
        layout = layout_;
    }
    if (!layout) return std::nullopt;
    const auto it = layout->strokes.constFind(character);
    if (it == layout->strokes.constEnd()) return std::nullopt;
    return *it;
}

std::shared_ptr<const ModifierKeys> KeyLayout::modifierKeys() const {
    std::lock_guard guard(lock_);
    return layout_ ? layout_->modifiers : nullptr;
}

}  // namespace tipwell
