#include "engine/Spotlight.h"

#include "engine/Alfred.h"
#include "engine/PropertyList.h"

namespace tipwell::Spotlight {

namespace {

// The character a symbolic hot key stores: 65535 means none.
std::optional<QString> character(qint64 code) {
    if (code == 65535 || code < 0 || code > 0x10FFFF) return std::nullopt;
    if (code >= 0xD800 && code <= 0xDFFF) return std::nullopt;
    const char32_t scalar = static_cast<char32_t>(code);
    return QString::fromUcs4(&scalar, 1);
}

}  // namespace

QString preferencesPath(const QString& home) {
    return home + QStringLiteral("/Library/Preferences/com.apple.symbolichotkeys.plist");
}

std::optional<QString> keys(const PropertyList::Value& symbolicHotKeys) {
    using Type = PropertyList::Value::Type;
    const auto search = symbolicHotKeys.member(QStringLiteral("64"));
    if (!search || search->type() != Type::dictionary) return std::nullopt;
    const auto enabled = search->member(QStringLiteral("enabled"));
    if (!enabled || enabled->boolean() != true) return std::nullopt;
    const auto value = search->member(QStringLiteral("value"));
    if (!value) return std::nullopt;
    const auto parametersValue = value->member(QStringLiteral("parameters"));
    const auto parameters = parametersValue ? parametersValue->items() : std::nullopt;
    if (!parameters || parameters->size() != 3) return std::nullopt;
    qint64 numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        const auto number = (*parameters)[i].integer();
        if (!number) return std::nullopt;
        numbers[i] = *number;
    }
    return Alfred::keys(numbers[1], numbers[2], character(numbers[0]));
}

std::optional<QString> readHotkey(const QString& home) {
    const auto plist = PropertyList::readFile(preferencesPath(home));
    if (!plist) return std::nullopt;
    const auto hotKeys = plist->member(QStringLiteral("AppleSymbolicHotKeys"));
    if (!hotKeys) return std::nullopt;
    return keys(*hotKeys);
}

}  // namespace tipwell::Spotlight
