#include "model/Shortcut.h"

#include "model/Json.h"
#include "model/Text.h"

namespace tipwell {

namespace {

// A key combination is at most four modifiers and one key: a keys text of
// more caps than this, or more code units, is no shortcut anybody presses
// and is refused before it costs anything.
constexpr int maxShortcutCaps = 8;
constexpr qsizetype maxKeysTextLength = 256;

constexpr char16_t kControlGlyph = u'⌃';
constexpr char16_t kOptionGlyph = u'⌥';
constexpr char16_t kShiftGlyph = u'⇧';
constexpr char16_t kCommandGlyph = u'⌘';

// The symbol a US keyboard types with shift, to the key that carries it.
const QHash<QString, QString>& shiftedSymbols() {
    static const QHash<QString, QString> table = {
        {QStringLiteral("?"), QStringLiteral("/")},  {QStringLiteral("~"), QStringLiteral("`")},
        {QStringLiteral("!"), QStringLiteral("1")},  {QStringLiteral("@"), QStringLiteral("2")},
        {QStringLiteral("#"), QStringLiteral("3")},  {QStringLiteral("$"), QStringLiteral("4")},
        {QStringLiteral("%"), QStringLiteral("5")},  {QStringLiteral("^"), QStringLiteral("6")},
        {QStringLiteral("&"), QStringLiteral("7")},  {QStringLiteral("*"), QStringLiteral("8")},
        {QStringLiteral("("), QStringLiteral("9")},  {QStringLiteral(")"), QStringLiteral("0")},
        {QStringLiteral("_"), QStringLiteral("-")},  {QStringLiteral("+"), QStringLiteral("=")},
        {QStringLiteral("{"), QStringLiteral("[")},  {QStringLiteral("}"), QStringLiteral("]")},
        {QStringLiteral("|"), QStringLiteral("\\")}, {QStringLiteral(":"), QStringLiteral(";")},
        {QStringLiteral("\""), QStringLiteral("'")}, {QStringLiteral("<"), QStringLiteral(",")},
        {QStringLiteral(">"), QStringLiteral(".")},
    };
    return table;
}

// One user-perceived character.
bool isOneCharacter(const QString& text) { return text.size() == 1 || Text::graphemeCount(text) == 1; }

bool isModifierGlyph(const QString& cap) {
    if (cap.size() != 1) return false;
    const char16_t c = cap[0].unicode();
    return c == kCommandGlyph || c == kOptionGlyph || c == kControlGlyph || c == kShiftGlyph;
}

QString joined(const Shortcut& s, const QString& separator) {
    const QString glyphs = s.modifiers.symbols();
    QString out;
    out.reserve(glyphs.size() * (1 + separator.size()) + s.key.size());
    // Every glyph is a single UTF-16 unit.
    for (QChar g : glyphs) {
        out += g;
        out += separator;
    }
    out += s.key;
    return out;
}

}  // namespace

QString Modifiers::symbols() const {
    QString out;
    if (rawValue & controlBit) out += QChar(kControlGlyph);
    if (rawValue & optionBit) out += QChar(kOptionGlyph);
    if (rawValue & shiftBit) out += QChar(kShiftGlyph);
    if (rawValue & commandBit) out += QChar(kCommandGlyph);
    return out;
}

QString Shortcut::compact() const { return modifiers.symbols() + key; }

QString Shortcut::spaced() const { return joined(*this, QStringLiteral(" ")); }

QString Shortcut::plussed() const { return joined(*this, QStringLiteral(" + ")); }

Shortcut Shortcut::normalized() const {
    const auto& shifted = shiftedSymbols();
    if (key.size() == 1) {
        const auto it = shifted.constFind(key);
        if (it != shifted.constEnd()) return {modifiers | Modifiers::shift(), *it};
    }
    if (isOneCharacter(key)) {
        const QString composed = Text::nfc(key);
        // Full upper-casing can give several characters ("ß" gives "SS"),
        // which would read back as two keys; such a key stays as it is.
        QString upper = Text::nfc(Text::uppercased(composed));
        return {modifiers, isOneCharacter(upper) ? std::move(upper) : composed};
    }
    return *this;
}

std::optional<Shortcut> Shortcut::parse(const QString& text) {
    Modifiers mods;
    const QString* candidate = nullptr;
    int candidates = 0;
    if (text.size() > maxKeysTextLength) return std::nullopt;
    const QStringList caps = KeyCaps::split(text);
    if (caps.size() > maxShortcutCaps) return std::nullopt;
    for (const QString& cap : caps) {
        if (isModifierGlyph(cap)) {
            switch (cap[0].unicode()) {
            case kCommandGlyph: mods.insert(Modifiers::command()); break;
            case kOptionGlyph: mods.insert(Modifiers::option()); break;
            case kControlGlyph: mods.insert(Modifiers::control()); break;
            default: mods.insert(Modifiers::shift()); break;
            }
        } else {
            candidate = &cap;
            ++candidates;
        }
    }
    if (candidates != 1) return std::nullopt;
    if (!isOneCharacter(*candidate) && !KeyNames::named().contains(*candidate)) return std::nullopt;
    if (!mods.hasCommandLike()) return std::nullopt;
    return Shortcut{mods, *candidate}.normalized();
}

std::optional<Shortcut> Shortcut::parseBareLetter(const QString& text) {
    if (text.size() > maxKeysTextLength) return std::nullopt;
    const QStringList caps = KeyCaps::split(text);
    if (caps.size() != 1) return std::nullopt;
    // A decomposed letter with a mark is the same character as the composed one.
    const QString cap = Text::nfc(caps.front());
    if (cap.size() != 1) return std::nullopt;
    const char16_t c = cap[0].unicode();
    const bool asciiLetter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (!asciiLetter) return std::nullopt;
    return Shortcut{Modifiers{}, Text::uppercased(cap)};
}

QJsonObject Shortcut::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("modifiers"), QJsonValue(modifiers.rawValue));
    object.insert(QStringLiteral("key"), key);
    return object;
}

std::optional<Shortcut> Shortcut::fromJson(const QJsonValue& value, QString* error) {
    if (!value.isObject()) {
        if (error) *error = QStringLiteral("shortcut must be an object");
        return std::nullopt;
    }
    Json::Reader reader(value.toObject(), QStringLiteral("shortcut"));
    Shortcut out;
    out.modifiers.rawValue = reader.integer(QStringLiteral("modifiers"));
    out.key = reader.string(QStringLiteral("key"));
    if (!reader.ok()) {
        if (error) *error = reader.error();
        return std::nullopt;
    }
    return out;
}

namespace KeyNames {

const QSet<QString>& named() {
    static const QSet<QString> names = {
        QStringLiteral("←"),    QStringLiteral("→"),   QStringLiteral("↑"),    QStringLiteral("↓"),
        QStringLiteral("↩"),    QStringLiteral("⇥"),   QStringLiteral("Space"), QStringLiteral("⌫"),
        QStringLiteral("⌦"),    QStringLiteral("Esc"), QStringLiteral("Home"), QStringLiteral("End"),
        QStringLiteral("PgUp"), QStringLiteral("PgDn"), QStringLiteral("F1"),  QStringLiteral("F2"),
        QStringLiteral("F3"),   QStringLiteral("F4"),  QStringLiteral("F5"),   QStringLiteral("F6"),
        QStringLiteral("F7"),   QStringLiteral("F8"),  QStringLiteral("F9"),   QStringLiteral("F10"),
        QStringLiteral("F11"),  QStringLiteral("F12"),
    };
    return names;
}

const QHash<int, QString>& byKeyCode() {
    static const QHash<int, QString> table = {
        {123, QStringLiteral("←")},    {124, QStringLiteral("→")},   {125, QStringLiteral("↓")},
        {126, QStringLiteral("↑")},    {36, QStringLiteral("↩")},    {76, QStringLiteral("↩")},
        {48, QStringLiteral("⇥")},     {49, QStringLiteral("Space")}, {51, QStringLiteral("⌫")},
        {117, QStringLiteral("⌦")},    {53, QStringLiteral("Esc")},  {115, QStringLiteral("Home")},
        {119, QStringLiteral("End")},  {116, QStringLiteral("PgUp")}, {121, QStringLiteral("PgDn")},
        {122, QStringLiteral("F1")},   {120, QStringLiteral("F2")},  {99, QStringLiteral("F3")},
        {118, QStringLiteral("F4")},   {96, QStringLiteral("F5")},   {97, QStringLiteral("F6")},
        {98, QStringLiteral("F7")},    {100, QStringLiteral("F8")},  {101, QStringLiteral("F9")},
        {109, QStringLiteral("F10")},  {103, QStringLiteral("F11")}, {111, QStringLiteral("F12")},
    };
    return table;
}

const QHash<int, QString>& byGlyph() {
    static const QHash<int, QString> table = {
        {2, QStringLiteral("⇥")},     {4, QStringLiteral("↩")},     {9, QStringLiteral("Space")},
        {10, QStringLiteral("⌦")},    {11, QStringLiteral("↩")},    {23, QStringLiteral("⌫")},
        {27, QStringLiteral("Esc")},  {98, QStringLiteral("PgUp")}, {100, QStringLiteral("←")},
        {101, QStringLiteral("→")},   {102, QStringLiteral("Home")}, {104, QStringLiteral("↑")},
        {105, QStringLiteral("End")}, {106, QStringLiteral("↓")},   {107, QStringLiteral("PgDn")},
        {111, QStringLiteral("F1")},  {112, QStringLiteral("F2")},  {113, QStringLiteral("F3")},
        {114, QStringLiteral("F4")},  {115, QStringLiteral("F5")},  {116, QStringLiteral("F6")},
        {117, QStringLiteral("F7")},  {118, QStringLiteral("F8")},  {119, QStringLiteral("F9")},
        {120, QStringLiteral("F10")}, {121, QStringLiteral("F11")}, {122, QStringLiteral("F12")},
    };
    return table;
}

std::optional<QString> shiftedOnUS(const QString& key) {
    static const QHash<QString, QString> reverse = [] {
        QHash<QString, QString> out;
        const auto& table = shiftedSymbols();
        for (auto it = table.constBegin(); it != table.constEnd(); ++it) out.insert(it.value(), it.key());
        return out;
    }();
    const auto it = reverse.constFind(key);
    if (it == reverse.constEnd()) return std::nullopt;
    return *it;
}

std::optional<QString> fromMenuChar(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    const char32_t c = Text::firstScalar(text);
    switch (c) {
    case 0x03:
    case 0x0D: return QStringLiteral("↩");
    case 0x08:
    case 0x7F: return QStringLiteral("⌫");
    case 0x09: return QStringLiteral("⇥");
    case 0x1B: return QStringLiteral("Esc");
    case 0x20: return QStringLiteral("Space");
    case 0xF700: return QStringLiteral("↑");
    case 0xF701: return QStringLiteral("↓");
    case 0xF702: return QStringLiteral("←");
    case 0xF703: return QStringLiteral("→");
    case 0xF728: return QStringLiteral("⌦");
    case 0xF729: return QStringLiteral("Home");
    case 0xF72B: return QStringLiteral("End");
    case 0xF72C: return QStringLiteral("PgUp");
    case 0xF72D: return QStringLiteral("PgDn");
    default: break;
    }
    if (c >= 0xF704 && c <= 0xF70F) return QStringLiteral("F%1").arg(uint(c - 0xF703));
    if (c < 0x20) return std::nullopt;
    return text;
}

}  // namespace KeyNames

namespace KeyCaps {

QStringList split(const QString& text) {
    QStringList caps;
    QString pending;
    const auto flush = [&] {
        if (!pending.isEmpty()) {
            caps.append(pending);
            pending.clear();
        }
    };
    // A space joined to a combining mark is not a separator, so walk by
    // user-perceived characters rather than by code units.
    const QStringList chars = Text::graphemes(text);
    for (const QString& ch : chars) {
        if (ch.size() == 1 && ch[0] == u' ') {
            flush();
        } else if (pending.isEmpty() && isModifierGlyph(ch)) {
            caps.append(ch);
        } else {
            pending += ch;
        }
    }
    flush();
    return caps;
}

}  // namespace KeyCaps

}  // namespace tipwell
