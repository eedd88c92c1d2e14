#include "model/KeyDisplay.h"

#include "model/KeyLayout.h"
#include "model/Text.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace tipwell::KeyDisplay {

namespace {

struct ModifierName {
    QString name;
    int rank;  // Ctrl, Alt, Shift, Super, as Linux desktops write them
};

const QHash<QString, ModifierName>& modifierNames() {
    static const QHash<QString, ModifierName> table = {
        {QStringLiteral("⌃"), {QStringLiteral("Ctrl"), 0}},   {QStringLiteral("Ctrl"), {QStringLiteral("Ctrl"), 0}},
        {QStringLiteral("⌥"), {QStringLiteral("Alt"), 1}},    {QStringLiteral("Alt"), {QStringLiteral("Alt"), 1}},
        {QStringLiteral("⇧"), {QStringLiteral("Shift"), 2}},  {QStringLiteral("Shift"), {QStringLiteral("Shift"), 2}},
        {QStringLiteral("⌘"), {QStringLiteral("Super"), 3}},  {QStringLiteral("Super"), {QStringLiteral("Super"), 3}},
        {QStringLiteral("fn"), {QStringLiteral("Fn"), 4}},    {QStringLiteral("Fn"), {QStringLiteral("Fn"), 4}},
    };
    return table;
}

// Key glyphs to the names on Linux keyboards and in Linux menus. The arrows
// are drawn as arrows there too.
const QHash<QString, QString>& keyGlyphNames() {
    static const QHash<QString, QString> table = {
        {QStringLiteral("↩"), QStringLiteral("Enter")},     {QStringLiteral("⏎"), QStringLiteral("Enter")},
        {QStringLiteral("⌤"), QStringLiteral("Enter")},     {QStringLiteral("⇥"), QStringLiteral("Tab")},
        {QStringLiteral("⌫"), QStringLiteral("Backspace")}, {QStringLiteral("⌦"), QStringLiteral("Delete")},
        {QStringLiteral("⎋"), QStringLiteral("Esc")},       {QStringLiteral("␣"), QStringLiteral("Space")},
        {QStringLiteral("⇞"), QStringLiteral("PgUp")},      {QStringLiteral("⇟"), QStringLiteral("PgDn")},
        {QStringLiteral("↖"), QStringLiteral("Home")},      {QStringLiteral("↘"), QStringLiteral("End")},
    };
    return table;
}

bool isArrow(const QString& g) {
    return g == QStringLiteral("←") || g == QStringLiteral("→") || g == QStringLiteral("↑") || g == QStringLiteral("↓");
}

// The four glyphs that start a shortcut in a free text.
bool isModifierGlyph(const QString& g) {
    return g == QStringLiteral("⌃") || g == QStringLiteral("⌥") || g == QStringLiteral("⇧") || g == QStringLiteral("⌘");
}

int rank(const QString& shownModifier) { return modifierNames().value(shownModifier).rank; }

void sortModifiers(QStringList& names) {
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return rank(a) < rank(b); });
}

// Key words a free text may put right after the modifiers ("⌘Tab").
bool isKeyWord(const QString& word) {
    static const QSet<QString> linuxWords = {QStringLiteral("Enter"), QStringLiteral("Tab"),
                                             QStringLiteral("Backspace"), QStringLiteral("Delete")};
    return KeyNames::named().contains(word) || linuxWords.contains(word);
}

bool isWordCharacter(const QString& g) {
    const char32_t c = Text::firstScalar(g);
    return Text::isLetter(c) || Text::isNumber(c);
}

// Past one separator between a modifier and what follows: " ", "+", " + ".
qsizetype afterSeparator(const QStringList& g, qsizetype at) {
    qsizetype k = at;
    if (k < g.size() && g[k] == QStringLiteral(" ")) ++k;
    if (k < g.size() && g[k] == QStringLiteral("+")) {
        ++k;
        if (k < g.size() && g[k] == QStringLiteral(" ")) ++k;
    }
    return k;
}

// The key written at `at` after modifiers, and where it ends. A letter counts
// only alone ("⌘ and" is Super followed by a word), a word only when it names
// a key.
std::optional<QString> keyAt(const QStringList& g, qsizetype at, qsizetype& end) {
    if (at >= g.size()) return std::nullopt;
    const QString& first = g[at];
    if (isArrow(first)) {
        end = at + 1;
        return first;
    }
    if (const auto named = keyGlyphNames().constFind(first); named != keyGlyphNames().constEnd()) {
        end = at + 1;
        return *named;
    }
    if (isWordCharacter(first)) {
        qsizetype stop = at;
        QString word;
        while (stop < g.size() && isWordCharacter(g[stop])) word += g[stop++];
        if (stop - at == 1) {
            end = stop;
            const QString upper = Text::uppercased(word);
            return Text::graphemeCount(upper) == 1 ? upper : word;
        }
        if (!isKeyWord(word)) return std::nullopt;
        end = stop;
        return word;
    }
    if (Text::isWhitespace(Text::firstScalar(first)) || isModifierGlyph(first)) return std::nullopt;
    end = at + 1;
    return first;
}

bool hasGlyph(const QString& text) {
    static const QString glyphs = QStringLiteral("⌃⌥⇧⌘↩⏎⌤⇥⌫⌦⎋␣⇞⇟↖↘");
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return glyphs.contains(c); });
}

}  // namespace

QString capName(const QString& cap) {
    if (const auto mod = modifierNames().constFind(cap); mod != modifierNames().constEnd()) return mod->name;
    return keyGlyphNames().value(cap, cap);
}

bool isModifier(const QString& cap) { return modifierNames().contains(cap); }

QStringList shownCaps(const QStringList& caps) {
    QStringList out;
    out.reserve(caps.size());
    for (qsizetype i = 0; i < caps.size(); ++i) {
        // "⌃ + ⌥ + K": the pluses join caps, they are no keys.
        const bool joiner = caps[i] == QStringLiteral("+") && !out.isEmpty() && isModifier(out.last()) &&
                            i + 1 < caps.size();
        if (!joiner) out.append(capName(caps[i]));
    }
    const auto firstKey = std::find_if_not(out.begin(), out.end(), [](const QString& cap) { return isModifier(cap); });
    std::stable_sort(out.begin(), firstKey, [](const QString& a, const QString& b) { return rank(a) < rank(b); });
    return out;
}

QStringList onLayout(const QStringList& shownCaps, const KeyLayout& layout) {
    const auto firstKey = std::find_if_not(shownCaps.begin(), shownCaps.end(), isModifier);
    if (firstKey == shownCaps.end() || firstKey + 1 != shownCaps.end()) return shownCaps;
    const QString& key = *firstKey;
    if (Text::graphemeCount(key) != 1 || isWordCharacter(key) || isArrow(key)) return shownCaps;
    // Only a key of the US form: a symbol written as itself ("?" for a key
    // still to be pressed, "⌃+" in a hand-written pack) already says what to
    // type.
    QString symbol = Text::nfc(key);
    const std::optional<QString> shifted = KeyNames::shiftedOnUS(symbol);
    if (!shifted) return shownCaps;
    QStringList mods(shownCaps.begin(), firstKey);
    const QString shift = QStringLiteral("Shift");
    if (mods.contains(shift)) {
        symbol = *shifted;
        mods.removeAll(shift);
    }
    // Before the layout is known the US form stays.
    if (!layout.isLoaded()) return shownCaps;
    const std::optional<KeyStroke> stroke = layout.strokeFor(symbol);
    if (!stroke || stroke->levelShift) {
        // Typed through AltGr, which never counts as a shortcut's key, or
        // not at all: the symbol itself says most.
        mods.append(symbol);
        return mods;
    }
    if (stroke->shift) mods.append(shift);
    sortModifiers(mods);
    const QString upper = Text::uppercased(stroke->key);
    mods.append(Text::graphemeCount(upper) == 1 ? upper : stroke->key);
    return mods;
}

QStringList caps(const QString& keys) { return onLayout(shownCaps(KeyCaps::split(keys)), KeyLayout::shared()); }

QString inlineText(const QString& keys) { return caps(keys).join(u'+'); }

QString inlineText(const Shortcut& shortcut) {
    QStringList parts;
    for (QChar glyph : shortcut.modifiers.symbols()) parts.append(capName(QString(glyph)));
    parts.append(capName(shortcut.key));
    return onLayout(parts, KeyLayout::shared()).join(u'+');
}

QString prose(const QString& text) {
    if (!hasGlyph(text)) return text;
    const QStringList g = Text::graphemes(text);
    QString out;
    out.reserve(text.size() + 16);
    qsizetype i = 0;
    while (i < g.size()) {
        if (!isModifierGlyph(g[i])) {
            out += keyGlyphNames().value(g[i], g[i]);
            ++i;
            continue;
        }
        QStringList parts{capName(g[i])};
        qsizetype next = i + 1;
        for (;;) {
            const qsizetype k = afterSeparator(g, next);
            if (k >= g.size() || !isModifierGlyph(g[k])) break;
            parts.append(capName(g[k]));
            next = k + 1;
        }
        sortModifiers(parts);
        qsizetype end = next;
        if (const std::optional<QString> key = keyAt(g, afterSeparator(g, next), end)) {
            parts.append(*key);
            parts = onLayout(parts, KeyLayout::shared());
            next = end;
        }
        out += parts.join(u'+');
        i = next;
    }
    return out;
}

}  // namespace tipwell::KeyDisplay
