#include "KeyBinding.h"

#include <QHash>
#include <QStringList>

namespace tipwell::bench {

namespace {

enum Modifier : unsigned { control = 1, option = 2, shift = 4, command = 8 };

// Key names of GTK (X keysyms) and Qt, to the program's.
const QHash<QString, QString>& keyNames() {
    static const QHash<QString, QString> table = {
        {QStringLiteral("return"), QStringLiteral("↩")},    {QStringLiteral("kp_enter"), QStringLiteral("↩")},
        {QStringLiteral("enter"), QStringLiteral("↩")},     {QStringLiteral("escape"), QStringLiteral("Esc")},
        {QStringLiteral("esc"), QStringLiteral("Esc")},     {QStringLiteral("tab"), QStringLiteral("⇥")},
        {QStringLiteral("space"), QStringLiteral("Space")}, {QStringLiteral("backspace"), QStringLiteral("⌫")},
        {QStringLiteral("delete"), QStringLiteral("⌦")},    {QStringLiteral("del"), QStringLiteral("⌦")},
        {QStringLiteral("kp_delete"), QStringLiteral("⌦")}, {QStringLiteral("home"), QStringLiteral("Home")},
        {QStringLiteral("end"), QStringLiteral("End")},     {QStringLiteral("page_up"), QStringLiteral("PgUp")},
        {QStringLiteral("pgup"), QStringLiteral("PgUp")},   {QStringLiteral("prior"), QStringLiteral("PgUp")},
        {QStringLiteral("page_down"), QStringLiteral("PgDn")}, {QStringLiteral("pgdown"), QStringLiteral("PgDn")},
        {QStringLiteral("next"), QStringLiteral("PgDn")},   {QStringLiteral("left"), QStringLiteral("←")},
        {QStringLiteral("right"), QStringLiteral("→")},     {QStringLiteral("up"), QStringLiteral("↑")},
        {QStringLiteral("down"), QStringLiteral("↓")},      {QStringLiteral("plus"), QStringLiteral("+")},
        {QStringLiteral("kp_add"), QStringLiteral("+")},    {QStringLiteral("minus"), QStringLiteral("-")},
        {QStringLiteral("kp_subtract"), QStringLiteral("-")}, {QStringLiteral("equal"), QStringLiteral("=")},
        {QStringLiteral("kp_multiply"), QStringLiteral("*")}, {QStringLiteral("kp_divide"), QStringLiteral("/")},
        {QStringLiteral("comma"), QStringLiteral(",")},     {QStringLiteral("period"), QStringLiteral(".")},
        {QStringLiteral("slash"), QStringLiteral("/")},     {QStringLiteral("backslash"), QStringLiteral("\\")},
        {QStringLiteral("semicolon"), QStringLiteral(";")}, {QStringLiteral("apostrophe"), QStringLiteral("'")},
        {QStringLiteral("quotedbl"), QStringLiteral("\"")}, {QStringLiteral("grave"), QStringLiteral("`")},
        {QStringLiteral("asciitilde"), QStringLiteral("~")}, {QStringLiteral("bracketleft"), QStringLiteral("[")},
        {QStringLiteral("bracketright"), QStringLiteral("]")}, {QStringLiteral("braceleft"), QStringLiteral("{")},
        {QStringLiteral("braceright"), QStringLiteral("}")}, {QStringLiteral("parenleft"), QStringLiteral("(")},
        {QStringLiteral("parenright"), QStringLiteral(")")}, {QStringLiteral("less"), QStringLiteral("<")},
        {QStringLiteral("greater"), QStringLiteral(">")},   {QStringLiteral("question"), QStringLiteral("?")},
        {QStringLiteral("exclam"), QStringLiteral("!")},    {QStringLiteral("at"), QStringLiteral("@")},
        {QStringLiteral("numbersign"), QStringLiteral("#")}, {QStringLiteral("dollar"), QStringLiteral("$")},
        {QStringLiteral("percent"), QStringLiteral("%")},   {QStringLiteral("asciicircum"), QStringLiteral("^")},
        {QStringLiteral("ampersand"), QStringLiteral("&")}, {QStringLiteral("asterisk"), QStringLiteral("*")},
        {QStringLiteral("underscore"), QStringLiteral("_")}, {QStringLiteral("bar"), QStringLiteral("|")},
        {QStringLiteral("colon"), QStringLiteral(":")},
    };
    return table;
}

// A symbol typed with shift on a US keyboard, to the key that carries it.
const QHash<QChar, QChar>& shifted() {
    static const QHash<QChar, QChar> table = {
        {u'?', u'/'}, {u'~', u'`'}, {u'!', u'1'}, {u'@', u'2'},  {u'#', u'3'}, {u'$', u'4'}, {u'%', u'5'},
        {u'^', u'6'}, {u'&', u'7'}, {u'*', u'8'}, {u'(', u'9'},  {u')', u'0'}, {u'_', u'-'}, {u'+', u'='},
        {u'{', u'['}, {u'}', u']'}, {u'|', u'\\'}, {u':', u';'}, {u'"', u'\''}, {u'<', u','}, {u'>', u'.'},
    };
    return table;
}

std::optional<unsigned> modifierNamed(QString name) {
    name = name.toLower();
    if (name == u"primary" || name == u"control" || name == u"ctrl" || name == u"ctl") return control;
    if (name == u"alt" || name == u"mod1" || name == u"option") return option;
    if (name == u"shift" || name == u"shft") return shift;
    if (name == u"super" || name == u"meta" || name == u"mod4" || name == u"hyper") return command;
    return std::nullopt;
}

std::optional<QString> compose(unsigned modifiers, QString key) {
    key = key.trimmed();
    if (key.isEmpty()) return std::nullopt;
    // KP_0 … KP_9 are the digits.
    if (key.size() == 4 && key.startsWith(QLatin1String("KP_")) && key[3].isDigit()) key = key.mid(3);
    const auto named = keyNames().constFind(key.toLower());
    if (key.size() > 1 && named != keyNames().constEnd()) key = *named;
    if (key.size() == 1) {
        const auto base = shifted().constFind(key[0]);
        if (base != shifted().constEnd()) {
            modifiers |= shift;
            key = QString(*base);
        }
        key = key.toUpper();
    } else if (key.size() > 1 && key[0] == u'f' && key.mid(1).toInt() > 0) {
        key[0] = u'F';
    }
    QString out;
    if (modifiers & control) out += u'⌃';
    if (modifiers & option) out += u'⌥';
    if (modifiers & shift) out += u'⇧';
    if (modifiers & command) out += u'⌘';
    return out + key;
}

}  // namespace

std::optional<QString> fromKeyBinding(const QString& binding) {
    QString accelerator = binding.section(u';', -1).trimmed();
    // Qt may list several sequences; the first is the one its menu shows.
    accelerator = accelerator.section(QStringLiteral(", "), 0, 0);
    if (accelerator.isEmpty()) return std::nullopt;
    unsigned modifiers = 0;
    if (accelerator.startsWith(u'<')) {
        // GTK: "<Primary><Shift>s".
        while (accelerator.startsWith(u'<')) {
            const qsizetype end = accelerator.indexOf(u'>');
            if (end < 0) return std::nullopt;
            const auto modifier = modifierNamed(accelerator.mid(1, end - 1));
            if (!modifier) return std::nullopt;
            modifiers |= *modifier;
            accelerator = accelerator.mid(end + 1);
        }
        return compose(modifiers, accelerator);
    }
    // Qt: "Ctrl+Shift+S", "Ctrl++"; a lone "+" is the key itself.
    QString key;
    if (accelerator.endsWith(QLatin1String("++")) || accelerator == u"+") {
        key = QStringLiteral("+");
        accelerator.chop(accelerator.size() == 1 ? 1 : 2);
    } else {
        key = accelerator.section(u'+', -1);
        accelerator.chop(key.size());
        if (accelerator.endsWith(u'+')) accelerator.chop(1);
    }
    for (const QString& part : accelerator.split(u'+', Qt::SkipEmptyParts)) {
        const auto modifier = modifierNamed(part.trimmed());
        if (!modifier) return std::nullopt;
        modifiers |= *modifier;
    }
    return compose(modifiers, key);
}

std::optional<QString> fromHintKeys(const QString& keys) {
    unsigned modifiers = 0;
    qsizetype i = 0;
    for (; i < keys.size(); ++i) {
        const QChar c = keys[i];
        if (c == u'⌃') modifiers |= control;
        else if (c == u'⌥') modifiers |= option;
        else if (c == u'⇧') modifiers |= shift;
        else if (c == u'⌘') modifiers |= command;
        else if (c == u' ') continue;  // a pack's keys: "⌃ ⇧ E"
        else break;
    }
    return compose(modifiers, keys.mid(i));
}

}  // namespace tipwell::bench
