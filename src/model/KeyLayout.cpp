#include "model/KeyLayout.h"

#include "model/Log.h"
#include "platform/KeyCodes.h"

#include <xkbcommon/xkbcommon.h>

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
    std::shared_ptr<const Table> table = compile(*source);
    if (!table) return;
    {
        std::lock_guard guard(lock_);
        layout_.swap(table);
    }
    // The old layout goes here, outside the lock.
}

std::shared_ptr<const KeyLayout::Table> KeyLayout::compile(const KeyboardLayoutSource& source) {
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

    auto table = std::make_shared<Table>();
    for (int code = 0; code < static_cast<int>(table->size()); ++code) {
        const std::optional<int> xkbCode = KeyCodes::xkbFromVirtual(code);
        if (!xkbCode) continue;
        char buffer[64];
        const int length = xkb_state_key_get_utf8(state.get(), static_cast<xkb_keycode_t>(*xkbCode), buffer, sizeof buffer);
        if (length <= 0 || length >= static_cast<int>(sizeof buffer)) continue;  // dead keys type nothing
        QString text = QString::fromUtf8(buffer, length);
        if (text.size() > 4) continue;  // the platform's translation has room for four units
        qsizetype first = 0, last = text.size();
        while (first < last && isControl(text[first])) ++first;
        while (last > first && isControl(text[last - 1])) --last;
        if (first == last) continue;
        (*table)[static_cast<size_t>(code)] = text;
    }
    return table;
}

std::optional<QString> KeyLayout::character(qint64 keyCode) const {
    std::shared_ptr<const Table> layout;
    {
        std::lock_guard guard(lock_);
        layout = layout_;
    }
    if (!layout) return std::nullopt;
    if (keyCode < 0 || keyCode > 65535) return std::nullopt;
    if (keyCode >= static_cast<qint64>(layout->size())) return std::nullopt;
    const QString& text = (*layout)[static_cast<size_t>(keyCode)];
    if (text.isNull()) return std::nullopt;
    return text;
}

}  // namespace tipwell
