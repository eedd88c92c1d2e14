// Pack and shortcut editing from the pack pages: switching groups and
// shortcuts, deleting, resetting, new keys for a shortcut, and copying the
// inspector's reading.

#include "app/PackEditing.h"

#include "app/AppState.h"
#include "app/RuleReloading.h"
#include "model/KeyCodes.h"
#include "model/KeyLayout.h"
#include "model/Log.h"
#include "store/Store.h"

#include <QClipboard>
#include <QHash>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

namespace tipwell {

namespace {

const QString couldNotSave = QStringLiteral("Couldn't save your changes");

constexpr int escapeKeyCode = 53;

// The platform's virtual key code of a key press: from the X key code when
// the event carries one, else (an event made inside the program) from Qt's
// name of the key, for the keys that have a name of their own.
std::optional<int> virtualKeyCode(const QKeyEvent& event) {
    if (event.nativeScanCode() != 0) {
        if (const auto code = KeyCodes::virtualFromXkb(static_cast<int>(event.nativeScanCode()))) return code;
    }
    static const QHash<int, int> named{
        {Qt::Key_Escape, 53},    {Qt::Key_Return, 36},    {Qt::Key_Enter, 76},    {Qt::Key_Tab, 48},
        {Qt::Key_Backtab, 48},   {Qt::Key_Backspace, 51}, {Qt::Key_Delete, 117},  {Qt::Key_Space, 49},
        {Qt::Key_Home, 115},     {Qt::Key_End, 119},      {Qt::Key_PageUp, 116},  {Qt::Key_PageDown, 121},
        {Qt::Key_Left, 123},     {Qt::Key_Right, 124},    {Qt::Key_Down, 125},    {Qt::Key_Up, 126},
        {Qt::Key_F1, 122},       {Qt::Key_F2, 120},       {Qt::Key_F3, 99},       {Qt::Key_F4, 118},
        {Qt::Key_F5, 96},        {Qt::Key_F6, 97},        {Qt::Key_F7, 98},       {Qt::Key_F8, 100},
        {Qt::Key_F9, 101},       {Qt::Key_F10, 109},      {Qt::Key_F11, 103},     {Qt::Key_F12, 111},
    };
    const auto it = named.constFind(event.key());
    if (it == named.constEnd()) return std::nullopt;
    return *it;
}

// Super is the desktop's command key, Alt its option key.
Modifiers modifiersOf(const QKeyEvent& event) {
    const Qt::KeyboardModifiers flags = event.modifiers();
    Modifiers out;
    if (flags & Qt::ControlModifier) out.insert(Modifiers::control());
    if (flags & Qt::AltModifier) out.insert(Modifiers::option());
    if (flags & Qt::ShiftModifier) out.insert(Modifiers::shift());
    if (flags & Qt::MetaModifier) out.insert(Modifiers::command());
    return out;
}

// The character of the key as typed without control, option and command
// (shift still applies, as it does to Qt's key), or nothing.
std::optional<QString> keyCharacter(const QKeyEvent& event, std::optional<int> code) {
    const int key = event.key();
    // Qt's keys below its special range are the Unicode code points of what
    // the key types.
    if (key > 0 && key < Qt::Key_Escape) {
        const char32_t point = static_cast<char32_t>(key);
        return QString::fromUcs4(&point, 1);
    }
    if (code) return KeyLayout::shared().character(*code);
    return std::nullopt;
}

// The application's own window in front, so that the keys come here.
void bringOwnWindowToFront() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    QWindow* target = QGuiApplication::focusWindow();
    if (!target) {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->isVisible() && !(window->flags() & Qt::WindowDoesNotAcceptFocus) &&
                window->type() != Qt::ToolTip) {
                target = window;
                break;
            }
        }
    }
    if (!target) return;
    target->raise();
    target->requestActivate();
}

}  // namespace

PackEditing::PackEditing(AppState& state, Store& store, RuleReloading& rules)
    : state_(state), store_(store), rules_(rules) {}

void PackEditing::editOverrides(const QString& file, const std::function<void(PackOverride&)>& change) {
    rules_.overrides().edit(file, change);
    if (!store_.save(rules_.overrides())) state_.setPackNotice(couldNotSave);
    // A failed save is undone here: the reload reads the file back.
    rules_.reloadRules();
}

void PackEditing::setGroup(const AppGroup& group, bool enabled) {
    QStringList files;
    for (const PackRow& row : group.packs) files.append(row.file);
    const bool saved = store_.updateSettings([&](Settings& settings) {
        settings.disabledPacks.removeIf([&](const QString& file) { return files.contains(file); });
        if (!enabled) settings.disabledPacks.append(files);
    });
    if (!saved) logLine(QStringLiteral("settings.json unreadable, pack switch not saved"));
    rules_.reloadRules();
}

void PackEditing::setShortcut(const ShortcutRow& row, bool enabled) {
    state_.setPackNotice(std::nullopt);
    editOverrides(row.pack.file, [&](PackOverride& entry) {
        for (const QString& id : row.ruleIds) {
            if (enabled) entry.off.remove(id);
            else entry.off.insert(id);
        }
    });
}

void PackEditing::deleteShortcut(const ShortcutRow& row) {
    state_.setPackNotice(std::nullopt);
    if (row.pack.kind != PackRow::Kind::taught) {
        editOverrides(row.pack.file, [&](PackOverride& entry) {
            for (const QString& id : row.ruleIds) entry.deleted.insert(id);
        });
        return;
    }
    // The store removes the rules only while they still carry the ids the
    // row was built from. When it does not, the edits of those ids stay:
    // they may belong to the rules now at those places.
    if (!store_.deleteTaught(row.pack.file, row.indices, row.ruleIds)) {
        state_.setPackNotice(QStringLiteral("Couldn't delete that shortcut"));
        rules_.reloadRules();
        return;
    }
    editOverrides(row.pack.file, [&](PackOverride& entry) {
        for (const QString& id : row.ruleIds) {
            entry.off.remove(id);
            entry.keys.remove(id);
        }
    });
}

void PackEditing::resetGroup(const AppGroup& group) {
    state_.setPackNotice(std::nullopt);
    for (const PackRow& row : group.packs) rules_.overrides().reset(row.file);
    if (!store_.save(rules_.overrides())) state_.setPackNotice(couldNotSave);
    rules_.reloadRules();
}

void PackEditing::captureKeys(const ShortcutRow& row) {
    stopCapturingKeys();
    if (row.indices.isEmpty()) return;
    state_.setPackNotice(std::nullopt);
    state_.setCapturingKeys(row.id());
    bringOwnWindowToFront();

    const std::weak_ptr<int> weak = alive_;
    keyMonitor_ = std::make_unique<KeyCapture>([this, weak, row](const QKeyEvent& event) {
        if (weak.expired()) return;
        // Escape alone ends the capture; with a modifier it is a key like any.
        if (virtualKeyCode(event) == escapeKeyCode && modifiersOf(event).isEmpty()) {
            stopCapturingKeys();
            return;
        }
        const std::optional<Shortcut> captured = shortcut(event);
        if (!captured) return;  // keeps capturing
        stopCapturingKeys();

        // The rules as loaded from their file, before any edit.
        const Pack* pack = nullptr;
        for (const Pack& loaded : rules_.packs()) {
            if (loaded.file == row.pack.file) {
                pack = &loaded;
                break;
            }
        }
        QList<std::pair<QString, std::optional<Shortcut>>> rules;  // id, own keys
        if (pack) {
            for (int index : row.indices) {
                if (index < 0 || index >= pack->rules.size()) continue;
                const Rule& rule = pack->rules.at(index);
                rules.append({rule.id(), Shortcut::parse(rule.keys)});
            }
        }
        const Shortcut wanted = captured->normalized();
        editOverrides(row.pack.file, [&](PackOverride& entry) {
            for (const auto& [id, own] : rules) {
                if (own && own->normalized() == wanted) entry.keys.remove(id);
                else entry.keys.insert(id, captured->spaced());
            }
        });
    });
}

void PackEditing::stopCapturingKeys() {
    keyMonitor_.reset();
    state_.setCapturingKeys(std::nullopt);
}

std::optional<Shortcut> PackEditing::shortcut(const QKeyEvent& event) {
    if (event.isAutoRepeat()) return std::nullopt;
    const Modifiers modifiers = modifiersOf(event);
    const std::optional<int> code = virtualKeyCode(event);
    if (code) {
        const auto named = KeyNames::byKeyCode().constFind(*code);
        if (named != KeyNames::byKeyCode().constEnd()) return Shortcut{modifiers, *named};
    }
    const std::optional<QString> text = keyCharacter(event, code);
    if (!text || text->isEmpty()) return std::nullopt;
    // The first character, whole (a surrogate pair is one).
    const QString first = text->left(text->at(0).isHighSurrogate() && text->size() > 1 ? 2 : 1);
    if (first.at(0).isSpace()) return std::nullopt;
    return Shortcut{modifiers, first}.normalized();
}

void PackEditing::copyInspected() {
    const std::optional<QString> text = state_.lastInspected();
    if (!text) return;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(*text);
}

}  // namespace tipwell
