#include "model/ShortcutText.h"

#include "model/Text.h"

#include <QHash>
#include <QStringView>

#include <algorithm>
#include <array>
#include <vector>

namespace tipwell::ShortcutText {

namespace {

// ⌘ ⌥ ⌃ ⇧ as text, to their modifier.
std::optional<Modifiers> glyphModifier(QStringView ch) {
    if (ch.size() != 1) return std::nullopt;
    switch (ch[0].unicode()) {
    case u'⌘': return Modifiers::command();
    case u'⌥': return Modifiers::option();
    case u'⌃': return Modifiers::control();
    case u'⇧': return Modifiers::shift();
    default: return std::nullopt;
    }
}

struct Word {
    QLatin1StringView name;
    Modifiers modifier;
};

const std::array<Word, 9>& words() {
    static const std::array<Word, 9> table = {{
        {QLatin1StringView("cmd"), Modifiers::command()},    {QLatin1StringView("command"), Modifiers::command()},
        {QLatin1StringView("ctrl"), Modifiers::control()},   {QLatin1StringView("control"), Modifiers::control()},
        {QLatin1StringView("ctl"), Modifiers::control()},    {QLatin1StringView("alt"), Modifiers::option()},
        {QLatin1StringView("option"), Modifiers::option()},  {QLatin1StringView("opt"), Modifiers::option()},
        {QLatin1StringView("shift"), Modifiers::shift()},
    }};
    return table;
}

// The longest modifier word, in characters.
constexpr qsizetype kLongestWord = 7;

const QHash<QString, QString>& namedKeys() {
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t = {
            {QStringLiteral("return"), QStringLiteral("↩")},
            {QStringLiteral("enter"), QStringLiteral("↩")},
            {QStringLiteral("tab"), QStringLiteral("⇥")},
            {QStringLiteral("space"), QStringLiteral("Space")},
            {QStringLiteral("esc"), QStringLiteral("Esc")},
            {QStringLiteral("escape"), QStringLiteral("Esc")},
            {QStringLiteral("backspace"), QStringLiteral("⌫")},
            {QStringLiteral("delete"), QStringLiteral("⌫")},
            {QStringLiteral("del"), QStringLiteral("⌦")},
            {QStringLiteral("forwarddelete"), QStringLiteral("⌦")},
            {QStringLiteral("up"), QStringLiteral("↑")},
            {QStringLiteral("down"), QStringLiteral("↓")},
            {QStringLiteral("left"), QStringLiteral("←")},
            {QStringLiteral("right"), QStringLiteral("→")},
            {QStringLiteral("home"), QStringLiteral("Home")},
            {QStringLiteral("end"), QStringLiteral("End")},
            {QStringLiteral("pageup"), QStringLiteral("PgUp")},
            {QStringLiteral("pgup"), QStringLiteral("PgUp")},
            {QStringLiteral("pagedown"), QStringLiteral("PgDn")},
            {QStringLiteral("pgdn"), QStringLiteral("PgDn")},
        };
        for (int n = 1; n <= 12; ++n) t.insert(QStringLiteral("f%1").arg(n), QStringLiteral("F%1").arg(n));
        return t;
    }();
    return table;
}

const QHash<char16_t, QString>& glyphKeys() {
    static const QHash<char16_t, QString> table = {
        {u'↩', QStringLiteral("↩")}, {u'⏎', QStringLiteral("↩")},    {u'⌤', QStringLiteral("↩")},
        {u'⇥', QStringLiteral("⇥")}, {u'⌫', QStringLiteral("⌫")},    {u'⌦', QStringLiteral("⌦")},
        {u'⎋', QStringLiteral("Esc")}, {u'␣', QStringLiteral("Space")}, {u'←', QStringLiteral("←")},
        {u'→', QStringLiteral("→")}, {u'↑', QStringLiteral("↑")},    {u'↓', QStringLiteral("↓")},
        {u'⇞', QStringLiteral("PgUp")}, {u'⇟', QStringLiteral("PgDn")}, {u'↖', QStringLiteral("Home")},
        {u'↘', QStringLiteral("End")},
    };
    return table;
}

// A text can only hold a shortcut when it has ⌘, ⌥ or ⌃ or a modifier word
// other than shift; one pass over the code units, no allocation. Every word
// is ASCII and no other letter lower-cases to one of them.
bool mayHoldShortcut(const QString& text) {
    const QStringView view(text);
    const qsizetype n = view.size();
    const auto at = [&](qsizetype i, QLatin1StringView word) {
        return view.sliced(i).startsWith(word, Qt::CaseInsensitive);
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = view[i].unicode();
        switch (c) {
        case u'⌘':
        case u'⌥':
        case u'⌃': return true;
        case u'c':
        case u'C':
            if (at(i, QLatin1StringView("cmd")) || at(i, QLatin1StringView("ctl")) ||
                at(i, QLatin1StringView("ctrl")) || at(i, QLatin1StringView("command")) ||
                at(i, QLatin1StringView("control")))
                return true;
            break;
        case u'a':
        case u'A':
            if (at(i, QLatin1StringView("alt"))) return true;
            break;
        case u'o':
        case u'O':
            if (at(i, QLatin1StringView("opt"))) return true;
            break;
        default: break;
        }
    }
    return false;
}

// One user-perceived character with the properties the reader asks about.
struct Char {
    qsizetype offset = 0;
    qsizetype length = 0;
    char16_t unit = 0;  // the only code unit of a one-unit character, else 0
    bool letter = false;
    bool number = false;
    bool whitespace = false;
    bool ascii = false;
};

class Reader {
public:
    explicit Reader(const QString& text) : text_(text) {
        const std::vector<qsizetype> ends = Text::graphemeEnds(text);
        chars_.reserve(ends.size());
        qsizetype offset = 0;
        for (const qsizetype end : ends) {
            Char ch;
            ch.offset = offset;
            ch.length = end - offset;
            const QStringView part = QStringView(text).sliced(offset, ch.length);
            ch.unit = part.size() == 1 ? part[0].unicode() : 0;
            const char32_t first = Text::firstScalar(part);
            ch.letter = Text::isLetter(first);
            ch.number = Text::isNumber(first);
            ch.whitespace = Text::isWhitespace(first);
            ch.ascii = true;
            for (QChar u : part) {
                if (u.unicode() >= 0x80) { ch.ascii = false; break; }
            }
            chars_.push_back(ch);
            offset = end;
        }
    }

    qsizetype size() const { return static_cast<qsizetype>(chars_.size()); }
    const Char& at(qsizetype i) const { return chars_[static_cast<size_t>(i)]; }
    QStringView view(qsizetype i) const { return QStringView(text_).sliced(at(i).offset, at(i).length); }
    // Code-unit offset of character i (the end of the text for i == size()).
    qsizetype offset(qsizetype i) const { return i < size() ? at(i).offset : text_.size(); }
    QStringView range(qsizetype from, qsizetype to) const {
        return QStringView(text_).sliced(offset(from), offset(to) - offset(from));
    }

    bool isSpace(qsizetype i) const { return at(i).unit == u' '; }

    qsizetype skipSpaces(qsizetype i) const {
        while (i < size() && isSpace(i)) ++i;
        return i;
    }

    // Spaces, then one "+" or "-" with a usable character behind it.
    std::optional<qsizetype> skipSeparator(qsizetype i, bool optional) const {
        const qsizetype j = skipSpaces(i);
        if (j < size() && (at(j).unit == u'+' || at(j).unit == u'-') && j + 1 < size()) {
            const qsizetype k = skipSpaces(j + 1);
            if (k < size() && !at(k).whitespace && at(k).unit != u')' && at(k).unit != u']') return k;
        }
        if (optional) return j;
        return std::nullopt;
    }

    // End of the run of letters starting at i.
    qsizetype letters(qsizetype i) const {
        while (i < size() && at(i).letter) ++i;
        return i;
    }

    std::optional<Modifiers> word(qsizetype from, qsizetype to) const {
        if (to - from < 3 || to - from > kLongestWord) return std::nullopt;
        // Every word is ASCII, and lower-casing a run with any other letter
        // never yields one, so an ASCII comparison settles it.
        const QStringView run = range(from, to);
        for (QChar c : run) {
            if (c.unicode() >= 0x80) return std::nullopt;
        }
        for (const auto& [name, modifier] : words()) {
            if (run.size() == name.size() && run.compare(name, Qt::CaseInsensitive) == 0) return modifier;
        }
        return std::nullopt;
    }

    struct Key {
        QString name;
        qsizetype end = 0;
    };

    std::optional<Key> readKey(qsizetype i) const {
        if (i >= size()) return std::nullopt;
        const Char& c = at(i);
        if (c.letter || c.number) {
            qsizetype j = i;
            while (j < size() && isAsciiAlnum(at(j).unit)) ++j;
            if (j - i == 1) return Key{view(i).toString(), j};
            if (j == i) return std::nullopt;
            const auto& table = namedKeys();
            const auto it = table.constFind(range(i, j).toString().toLower());
            if (it == table.constEnd()) return std::nullopt;
            return Key{*it, j};
        }
        if (c.unit != 0) {
            const auto& table = glyphKeys();
            const auto it = table.constFind(c.unit);
            if (it != table.constEnd()) return Key{*it, i + 1};
        }
        if (!c.whitespace && c.unit != u')' && c.unit != u']' && c.ascii) return Key{view(i).toString(), i + 1};
        return std::nullopt;
    }

    struct Parsed {
        std::optional<Shortcut> shortcut;
        qsizetype end = 0;  // after the key; where the modifiers ended when there is no shortcut
    };

    // Modifiers, then a key, from `start`. Without a shortcut, `end` is where
    // the run of modifiers stopped: a start inside that run reads the same
    // rest of it with fewer modifiers and the same key, so it fails too.
    Parsed parse(qsizetype start) const {
        Modifiers mods;
        qsizetype a = start;
        qsizetype b = start;
        while (true) {
            b = skipSpaces(a);
            if (b < size()) {
                if (const auto glyph = glyphModifier(view(b))) {
                    mods.insert(*glyph);
                    a = skipSeparator(b + 1, true).value_or(b + 1);
                    continue;
                }
            }
            const qsizetype runEnd = letters(b);
            const auto mod = word(b, runEnd);
            if (!mod) break;
            const auto next = skipSeparator(runEnd, false);
            // A modifier word needs "+" or "-"; without one it may still be the key.
            if (!next) break;
            mods.insert(*mod);
            a = *next;
        }
        if (!mods.hasCommandLike()) return Parsed{std::nullopt, b};
        const auto key = readKey(b);
        if (!key) return Parsed{std::nullopt, b};
        return Parsed{Shortcut{mods, key->name}.normalized(), key->end};
    }

private:
    static bool isAsciiAlnum(char16_t u) {
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
    }

    const QString& text_;
    std::vector<Char> chars_;
};

QString cleanLabel(QString label) {
    const QString doubleSpace = QStringLiteral("  ");
    const QString oneSpace = QStringLiteral(" ");
    while (label.contains(doubleSpace)) label.replace(doubleSpace, oneSpace);
    if (label.contains(u'(') || label.contains(u'[')) {
        for (const char* empty : {"( )", "()", "[ ]", "[]"}) label.remove(QLatin1StringView(empty));
    }
    const auto trimmed = [](QChar c) {
        switch (c.unicode()) {
        case u' ':
        case u'-':
        case u'–':
        case u'—':
        case u'·':
        case u':':
        case u'|':
        case u',': return true;
        default: return false;
        }
    };
    qsizetype begin = 0;
    qsizetype end = label.size();
    while (begin < end && trimmed(label[begin])) ++begin;
    while (end > begin && trimmed(label[end - 1])) --end;
    return label.mid(begin, end - begin);
}

}  // namespace

std::optional<Match> find(const QString& text) {
    if (text.isEmpty() || !mayHoldShortcut(text)) return std::nullopt;
    const Reader reader(text);
    for (qsizetype start = 0; start < reader.size(); ++start) {
        const Char& c = reader.at(start);
        const bool candidate = glyphModifier(reader.view(start)).has_value() ||
                               (c.letter && (start == 0 || !reader.at(start - 1).letter));
        if (!candidate) continue;
        const Reader::Parsed parsed = reader.parse(start);
        if (!parsed.shortcut) {
            // Every start up to where the modifiers stopped fails alike, so
            // each character is read by one parse only.
            start = std::max(start, parsed.end);
            continue;
        }
        QString label = reader.range(0, start).toString();
        label += u' ';
        label += reader.range(parsed.end, reader.size());
        return Match{*parsed.shortcut, cleanLabel(std::move(label))};
    }
    return std::nullopt;
}

std::optional<Match> findBracketedKey(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.size() > 200 || !trimmed.endsWith(u']')) return std::nullopt;
    const qsizetype open = trimmed.lastIndexOf(u'[', trimmed.size() - 2);
    if (open < 1 || !trimmed.at(open - 1).isSpace()) return std::nullopt;
    const QString inner = trimmed.mid(open + 1, trimmed.size() - open - 2);
    const QString label = trimmed.left(open).trimmed();
    if (label.isEmpty() || inner.isEmpty()) return std::nullopt;
    QString key;
    if (inner.size() == 1) {
        const char16_t c = inner.at(0).unicode();
        // One printable ASCII character; a modifier glyph alone is no key.
        if (c > u' ' && c < 0x7F) key = inner;
        else if (const auto it = glyphKeys().constFind(c); it != glyphKeys().constEnd()) key = *it;
    } else if (std::all_of(inner.cbegin(), inner.cend(),
                           [](QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); })) {
        const QString word = inner.toLower();
        // These applications name keys as GTK does: Delete is the key
        // beside Insert, not the one above Return.
        if (word == u"delete") key = QStringLiteral("⌦");
        else if (const auto it = namedKeys().constFind(word); it != namedKeys().constEnd()) key = *it;
    }
    if (key.isEmpty()) return std::nullopt;
    return Match{Shortcut{Modifiers(), key}.normalized(), label};
}

}  // namespace tipwell::ShortcutText
