#pragma once
// The program's two global key combinations (the mode key and the teach key)
// on the platform's HotKeys service, and the table of handlers by id.

#include "model/Shortcut.h"
#include "platform/HotKeys.h"

#include <QHash>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tipwell {

class HotKeyRegistry {
public:
    using Handler = std::function<void()>;
    // Stores the handler of `id`, or removes it when absent.
    void set(std::uint32_t id, std::optional<Handler> handler);
    // Runs the handler of `id` and answers true; false when there is none.
    bool dispatch(std::uint32_t id) const;

private:
    QHash<std::uint32_t, Handler> handlers_;
};

class GlobalHotKey {
public:
    static constexpr std::uint32_t modeId = 1;
    static constexpr std::uint32_t teachId = 2;

    // `name` is "mode" or "teach" in log lines.
    GlobalHotKey(std::uint32_t id, QString name);
    ~GlobalHotKey();
    GlobalHotKey(const GlobalHotKey&) = delete;
    GlobalHotKey& operator=(const GlobalHotKey&) = delete;

    // Makes `shortcut` the registered combination; none unregisters. True when
    // the hot key ends in the requested state. Failures log one line.
    bool registerShortcut(const std::optional<Shortcut>& shortcut);

    std::function<void()> onPress;
    const std::optional<Shortcut>& shortcut() const { return shortcut_; }
    // Why the latest requested combination is not registered, in words the
    // home page shows ("The mode key ⌃⌥⌘K is taken by another program");
    // none while it is registered or none was asked for.
    const std::optional<QString>& problem() const { return problem_; }
    // The words for a refusal of `shortcut` as the `name` key.
    static QString problemText(const QString& name, const Shortcut& shortcut, HotKeyResult refusal);
    std::uint32_t id() const { return id_; }
    const QString& name() const { return name_; }

    // The virtual key code of a key text: the named-key table first, then the
    // US-ANSI table; none for any other key.
    static std::optional<int> keyCode(const QString& key);
    // command 0x100, shift 0x200, option 0x800, control 0x1000.
    static std::uint32_t carbonModifiers(Modifiers modifiers);
    // Presses of every hot key of the process arrive here (main thread).
    static bool dispatch(std::uint32_t id);

private:
    std::uint32_t id_;
    QString name_;
    std::optional<Shortcut> shortcut_;
    std::optional<QString> problem_;
    bool registered_ = false;
    std::shared_ptr<bool> alive_;
};

}  // namespace tipwell
