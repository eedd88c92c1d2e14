#include "platform/linux/AtspiNameKey.h"

#include <QRegularExpression>

namespace tipwell::AtspiNameKey {

std::optional<Split> split(const QString& name) {
    // The label, a space, the modifiers each followed by "+", and one key:
    // a character or a word (Chromium writes arrows as "Left Arrow" and the
    // page keys as "Page Up").
    static const QRegularExpression shape(QStringLiteral(
        "^(.*\\S)\\s+((?:(?:Ctrl|Alt|Shift|Super|Meta)\\+)+)(\\S|[A-Za-z][A-Za-z0-9]*(?: Arrow| Up| Down)?)$"));
    if (name.size() > 200) return std::nullopt;
    const auto m = shape.match(name);
    if (!m.hasMatch()) return std::nullopt;
    // "Ctrl+K, Ctrl+C" is a sequence of two keys, none of them the item's.
    if (m.captured(1).endsWith(u',')) return std::nullopt;
    const QString modifiers = m.captured(2);
    // Shift and a key types a character; it is no shortcut of its own.
    if (!modifiers.contains(QLatin1String("Ctrl+")) && !modifiers.contains(QLatin1String("Alt+")) &&
        !modifiers.contains(QLatin1String("Super+")) && !modifiers.contains(QLatin1String("Meta+")))
        return std::nullopt;
    QString key = m.captured(3);
    if (key.endsWith(QLatin1String(" Arrow"))) key.chop(6);
    else if (key.contains(u' ')) key.replace(u' ', u'_');
    const auto parsed = AtspiKeyBinding::parseAccelerator(modifiers + key);
    if (!parsed) return std::nullopt;
    return Split{m.captured(1).trimmed(), *parsed};
}

}  // namespace tipwell::AtspiNameKey
