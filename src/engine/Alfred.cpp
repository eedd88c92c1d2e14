#include "engine/Alfred.h"

#include "engine/PropertyList.h"
#include "model/GuardedFile.h"
#include "model/Json.h"
#include "model/Shortcut.h"
#include "model/Text.h"
#include "platform/Clock.h"

#include <limits>

namespace tipwell::Alfred {

namespace {

constexpr qint64 kShiftFlag = 0x20000;
constexpr qint64 kControlFlag = 0x40000;
constexpr qint64 kOptionFlag = 0x80000;
constexpr qint64 kCommandFlag = 0x100000;

// Space separators and the tab; line breaks are not blank here.
bool isBlankKey(const QString& name) {
    for (const char32_t c : name.toUcs4()) {
        if (c != U'\t' && QChar::category(c) != QChar::Separator_Space) return false;
    }
    return true;
}

std::optional<qint64> integerMember(const PropertyList::Value& dictionary, const QString& key) {
    const auto value = dictionary.member(key);
    return value ? value->integer() : std::nullopt;
}

}  // namespace

std::optional<QString> keys(qint64 keyCode, qint64 modifiers, const std::optional<QString>& string) {
    Modifiers mods;
    if (modifiers & kControlFlag) mods.insert(Modifiers::control());
    if (modifiers & kOptionFlag) mods.insert(Modifiers::option());
    if (modifiers & kShiftFlag) mods.insert(Modifiers::shift());
    if (modifiers & kCommandFlag) mods.insert(Modifiers::command());

    QString name;
    const auto& byKeyCode = KeyNames::byKeyCode();
    const bool codeFits = keyCode >= std::numeric_limits<int>::min() && keyCode <= std::numeric_limits<int>::max();
    if (const auto it = codeFits ? byKeyCode.constFind(static_cast<int>(keyCode)) : byKeyCode.cend();
        it != byKeyCode.cend()) {
        name = *it;
    } else if (string) {
        name = Text::uppercased(*string);
    } else {
        return std::nullopt;
    }
    if (name.isEmpty() || isBlankKey(name)) return std::nullopt;
    return Shortcut{mods, name}.normalized().spaced();
}

std::optional<QString> readHotkey(const QString& home) {
    const auto prefsBytes =
        GuardedFile::bytes(home + QStringLiteral("/Library/Application Support/Alfred/prefs.json"),
                          ToolFiles::maxBytes);
    if (!prefsBytes) return std::nullopt;
    const auto prefs = Json::parseObject(*prefsBytes);
    if (!prefs) return std::nullopt;
    const auto current = Json::toString(prefs->value(QStringLiteral("current")));
    const auto localhash = Json::toString(prefs->value(QStringLiteral("localhash")));
    if (!current || !localhash) return std::nullopt;
    // Both come from another program's file: the folder must be absolute and
    // the hash one plain folder name, so the path cannot wander elsewhere.
    if (!ToolFiles::isSafeAbsolutePath(*current) || !ToolFiles::isSafeComponent(*localhash)) return std::nullopt;

    QString path = *current;
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    path += QStringLiteral("preferences/local/") + *localhash + QStringLiteral("/hotkey/prefs.plist");
    const auto plist = PropertyList::readFile(path);
    if (!plist) return std::nullopt;
    const auto hotkey = plist->member(QStringLiteral("default"));
    if (!hotkey || hotkey->type() != PropertyList::Value::Type::dictionary) return std::nullopt;
    const auto key = integerMember(*hotkey, QStringLiteral("key"));
    const auto mod = integerMember(*hotkey, QStringLiteral("mod"));
    if (!key || !mod) return std::nullopt;
    const auto stringValue = hotkey->member(QStringLiteral("string"));
    const std::optional<QString> string = stringValue ? stringValue->string() : std::nullopt;
    return keys(*key, *mod, string);
}

}  // namespace tipwell::Alfred

namespace tipwell {

std::optional<QString> HotkeyCache::hotkey() {
    const double now = clock_.uptime();
    if (cache_ && now - cache_->read < freshSeconds) return cache_->keys;
    auto result = read_(home_);
    cache_ = Cached{now, result};
    return result;
}

}  // namespace tipwell
