#include "platform/linux/AtspiKeyBinding.h"

#include <QHash>
#include <QStringList>

#include <xkbcommon/xkbcommon.h>

namespace tipwell::AtspiKeyBinding {

namespace {

enum class Mod { none, shift, option, control, command, ignored };

Mod modifierNamed(const QString& word) {
    static const QHash<QString, Mod> table = {
        {QStringLiteral("ctrl"), Mod::control},    {QStringLiteral("control"), Mod::control},
        {QStringLiteral("primary"), Mod::control}, {QStringLiteral("shift"), Mod::shift},
        {QStringLiteral("alt"), Mod::option},      {QStringLiteral("mod1"), Mod::option},
        {QStringLiteral("meta"), Mod::command},    {QStringLiteral("super"), Mod::command},
        {QStringLiteral("hyper"), Mod::command},   {QStringLiteral("mod4"), Mod::command},
        // Qt marks keypad keys with "Num"; the key is the same.
        {QStringLiteral("num"), Mod::ignored},
    };
    return table.value(word.toLower(), Mod::none);
}

// Key names of both toolkits (Qt's portable names, X keysym names) that the
// menu interface writes as a function-key character.
const QHash<QString, QChar>& namedKeys() {
    static const QHash<QString, QChar> table = [] {
        QHash<QString, QChar> t = {
            {QStringLiteral("return"), QChar(0x0D)},    {QStringLiteral("enter"), QChar(0x0D)},
            {QStringLiteral("kp_enter"), QChar(0x0D)},  {QStringLiteral("tab"), QChar(0x09)},
            {QStringLiteral("iso_left_tab"), QChar(0x09)}, {QStringLiteral("backtab"), QChar(0x09)},
            {QStringLiteral("esc"), QChar(0x1B)},       {QStringLiteral("escape"), QChar(0x1B)},
            {QStringLiteral("space"), QChar(0x20)},     {QStringLiteral("backspace"), QChar(0x08)},
            {QStringLiteral("del"), QChar(0xF728)},     {QStringLiteral("delete"), QChar(0xF728)},
            {QStringLiteral("kp_delete"), QChar(0xF728)}, {QStringLiteral("up"), QChar(0xF700)},
            {QStringLiteral("down"), QChar(0xF701)},    {QStringLiteral("left"), QChar(0xF702)},
            {QStringLiteral("right"), QChar(0xF703)},   {QStringLiteral("kp_up"), QChar(0xF700)},
            {QStringLiteral("kp_down"), QChar(0xF701)}, {QStringLiteral("kp_left"), QChar(0xF702)},
            {QStringLiteral("kp_right"), QChar(0xF703)}, {QStringLiteral("home"), QChar(0xF729)},
            {QStringLiteral("kp_home"), QChar(0xF729)}, {QStringLiteral("end"), QChar(0xF72B)},
            {QStringLiteral("kp_end"), QChar(0xF72B)},  {QStringLiteral("pgup"), QChar(0xF72C)},
            {QStringLiteral("page_up"), QChar(0xF72C)}, {QStringLiteral("prior"), QChar(0xF72C)},
            {QStringLiteral("pgdown"), QChar(0xF72D)},  {QStringLiteral("page_down"), QChar(0xF72D)},
            {QStringLiteral("next"), QChar(0xF72D)},
        };
        // F1 to F35 follow each other from U+F704.
        for (int n = 1; n <= 35; ++n) t.insert(QStringLiteral("f%1").arg(n), QChar(0xF703 + n));
        return t;
    }();
    return table;
}

// The character of a key word: a single character as it is, a named key, or
// an X keysym name ("plus", "comma") that types one printable character.
std::optional<QString> keyCharacter(const QString& word) {
    if (word.isEmpty()) return std::nullopt;
    if (word.size() == 1 || (word.size() == 2 && word.at(0).isHighSurrogate())) {
        if (word.at(0).unicode() < 0x20 || word.at(0).unicode() == 0x7F) return std::nullopt;
        return word;
    }
    const auto named = namedKeys().constFind(word.toLower());
    if (named != namedKeys().constEnd()) return QString(*named);
    const QByteArray name = word.toLatin1();
    xkb_keysym_t sym = xkb_keysym_from_name(name.constData(), XKB_KEYSYM_NO_FLAGS);
    if (sym == XKB_KEY_NoSymbol) sym = xkb_keysym_from_name(name.constData(), XKB_KEYSYM_CASE_INSENSITIVE);
    if (sym == XKB_KEY_NoSymbol) return std::nullopt;
    const char32_t cp = xkb_keysym_to_utf32(sym);
    if (cp < 0x20 || cp == 0x7F) return std::nullopt;
    return QString::fromUcs4(&cp, 1);
}

std::optional<MenuKey> make(const QStringList& modifierWords, const QString& keyWord) {
    int bits = menuNoCommand;
    for (const QString& w : modifierWords) {
        switch (modifierNamed(w)) {
        case Mod::shift: bits |= menuShift; break;
        case Mod::option: bits |= menuOption; break;
        case Mod::control: bits |= menuControl; break;
        case Mod::command: bits &= ~menuNoCommand; break;
        case Mod::ignored: break;
        case Mod::none: return std::nullopt;
        }
    }
    auto character = keyCharacter(keyWord);
    if (!character) return std::nullopt;
    return MenuKey{*character, bits};
}

}  // namespace

std::optional<MenuKey> parseAccelerator(const QString& accelerator) {
    const QString text = accelerator.trimmed();
    if (text.isEmpty()) return std::nullopt;

    if (text.startsWith(u'<')) {
        // X style: "<Control><Shift>s".
        QStringList mods;
        qsizetype i = 0;
        while (i < text.size() && text.at(i) == u'<') {
            const qsizetype close = text.indexOf(u'>', i);
            if (close < 0) return std::nullopt;
            mods.append(text.mid(i + 1, close - i - 1));
            i = close + 1;
        }
        const QString key = text.mid(i);
        // GTK's menu path form ("<Alt>f:s") names a mnemonic walk, not a key.
        if (key.contains(u':') && key.size() > 1) return std::nullopt;
        return make(mods, key);
    }

    // Qt style: "Ctrl+Shift+S", "Ctrl++", "F5". A sequence of chords
    // ("Ctrl+K, Ctrl+C") is no single shortcut.
    if (text.size() > 1 && text.contains(QStringLiteral(", "))) return std::nullopt;
    QString key;
    QString mods;
    if (text == QStringLiteral("+")) {
        key = text;
    } else if (text.endsWith(QStringLiteral("++"))) {
        key = QStringLiteral("+");
        mods = text.left(text.size() - 2);
    } else {
        const qsizetype plus = text.lastIndexOf(u'+');
        key = plus < 0 ? text : text.mid(plus + 1);
        mods = plus < 0 ? QString() : text.left(plus);
    }
    QStringList words;
    if (!mods.isEmpty()) words = mods.split(u'+');
    for (const QString& w : words) {
        if (w.isEmpty()) return std::nullopt;
    }
    return make(words, key);
}

bool isMnemonic(const QString& binding, const QString& label) {
    if (binding.contains(u';')) return false;
    const auto key = parseAccelerator(binding);
    if (!key || key->menuModifiers != (menuNoCommand | menuOption) || key->commandCharacter.size() != 1) return false;
    const QChar c = key->commandCharacter.at(0);
    if (!c.isLetterOrNumber()) return false;
    if (binding.trimmed().startsWith(u'<')) return true;
    return label.contains(c, Qt::CaseInsensitive);
}

std::optional<MenuKey> parse(const QString& binding) {
    // Qt joins its bindings with ';', which is also a key ("Ctrl+;"): the
    // whole text first.
    if (binding.contains(u';')) {
        if (auto whole = parseAccelerator(binding)) return whole;
    }
    const QStringList parts = binding.split(u';');
    if (parts.size() == 1) return parseAccelerator(binding);
    // GTK, LibreOffice and the Java wrapper publish "access key;access path;
    // accelerator", Firefox "access key;accelerator" outside a submenu. The
    // access key works only while its menu is open, so only the last part
    // can be the shortcut, empty when the item has none ("T;").
    const std::optional<MenuKey> first = parseAccelerator(parts.front());
    const bool firstIsAccessKey = !first || (first->menuModifiers & ~(menuOption | menuShift)) == menuNoCommand;
    if (parts.size() <= 3 && firstIsAccessKey) return parseAccelerator(parts.back());
    // Otherwise Qt's list of bindings: the first real shortcut in it.
    for (const QString& part : parts) {
        const auto key = parseAccelerator(part);
        if (key && (key->menuModifiers & ~(menuOption | menuShift)) != menuNoCommand) return key;
    }
    return std::nullopt;
}

}  // namespace tipwell::AtspiKeyBinding
