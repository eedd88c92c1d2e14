#pragma once
// Keyboard shortcuts, modifier sets, key names and key caps.

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace tipwell {

// Option set over a signed integer raw value. Unknown bits are carried along.
struct Modifiers {
    qint64 rawValue = 0;

    static constexpr qint64 controlBit = 1;
    static constexpr qint64 optionBit = 2;
    static constexpr qint64 shiftBit = 4;
    static constexpr qint64 commandBit = 8;

    static Modifiers control() { return {controlBit}; }
    static Modifiers option() { return {optionBit}; }
    static Modifiers shift() { return {shiftBit}; }
    static Modifiers command() { return {commandBit}; }

    bool contains(Modifiers m) const { return (rawValue & m.rawValue) == m.rawValue; }
    bool isEmpty() const { return rawValue == 0; }
    void insert(Modifiers m) { rawValue |= m.rawValue; }
    void remove(Modifiers m) { rawValue &= ~m.rawValue; }
    // True when control, option or command is set (shift alone is not enough).
    bool hasCommandLike() const { return (rawValue & (controlBit | optionBit | commandBit)) != 0; }

    // The glyphs of the set members in the order ⌃⌥⇧⌘; empty for none.
    QString symbols() const;

    friend Modifiers operator|(Modifiers a, Modifiers b) { return {a.rawValue | b.rawValue}; }
    friend bool operator==(Modifiers a, Modifiers b) { return a.rawValue == b.rawValue; }
};

inline size_t qHash(Modifiers m, size_t seed = 0) { return ::qHash(m.rawValue, seed); }

struct Shortcut {
    Modifiers modifiers;
    QString key;

    // Glyphs followed directly by the key ("⌃⌥⌘K"): hot-key settings, menu hints.
    QString compact() const;
    // Glyphs and key joined by single spaces ("⌃ ⌥ ⌘ K").
    QString spaced() const;
    // Glyphs and key joined by " + " ("⌃ + ⌥ + ⌘ + K").
    QString plussed() const;

    // A shifted US symbol becomes its base key plus shift; a one-character key
    // is upper-cased when its upper case is one character too ("ß" stays);
    // anything else is unchanged.
    Shortcut normalized() const;

    // Reads a keys text ("⇧ ⌘ E", "⌃⌥⌘K"); needs ⌃, ⌥ or ⌘ and exactly one key.
    static std::optional<Shortcut> parse(const QString& text);
    // A single ASCII letter without modifiers ("j" gives J).
    static std::optional<Shortcut> parseBareLetter(const QString& text);

    // JSON {"modifiers": integer, "key": string}; both required.
    QJsonObject toJson() const;
    static std::optional<Shortcut> fromJson(const QJsonValue& value, QString* error = nullptr);

    friend bool operator==(const Shortcut& a, const Shortcut& b) {
        return a.modifiers == b.modifiers && a.key == b.key;
    }
};

inline size_t qHash(const Shortcut& s, size_t seed = 0) {
    return ::qHash(s.key, seed) ^ (::qHash(s.modifiers.rawValue, seed) * 31u);
}

namespace KeyNames {
// The 26 key names a keys text may use for a key of more than one character.
const QSet<QString>& named();
// macOS virtual key code to key name (27 entries).
const QHash<int, QString>& byKeyCode();
// Menu-item glyph code to key name (27 entries).
const QHash<int, QString>& byGlyph();
// The symbol a US keyboard types with Shift on a key ("=" gives "+"): what a
// normalized shortcut with Shift and that key was written as.
std::optional<QString> shiftedOnUS(const QString& key);
// Key name of a menu item's command character.
std::optional<QString> fromMenuChar(const QString& text);
}  // namespace KeyNames

namespace KeyCaps {
// The key caps of a keys text, in order.
QStringList split(const QString& text);
}  // namespace KeyCaps

}  // namespace tipwell

template <> struct std::hash<tipwell::Shortcut> {
    size_t operator()(const tipwell::Shortcut& s) const noexcept { return tipwell::qHash(s); }
};
