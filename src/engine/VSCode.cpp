#include "engine/VSCode.h"

#include "engine/PropertyList.h"
#include "model/GuardedFile.h"
#include "model/Json.h"
#include "model/Text.h"
#include "platform/Clock.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>
#include <QStringDecoder>

namespace tipwell::VSCode {

namespace {

const QHash<QString, Modifiers>& modifierWords() {
    static const QHash<QString, Modifiers> table = {
        {QStringLiteral("cmd"), Modifiers::command()},  {QStringLiteral("meta"), Modifiers::command()},
        {QStringLiteral("ctrl"), Modifiers::control()}, {QStringLiteral("alt"), Modifiers::option()},
        {QStringLiteral("shift"), Modifiers::shift()},
    };
    return table;
}

const QHash<QString, QString>& keyWords() {
    static const QHash<QString, QString> table = {
        {QStringLiteral("escape"), QStringLiteral("Esc")},  {QStringLiteral("enter"), QStringLiteral("↩")},
        {QStringLiteral("tab"), QStringLiteral("⇥")},       {QStringLiteral("space"), QStringLiteral("Space")},
        {QStringLiteral("backspace"), QStringLiteral("⌫")}, {QStringLiteral("delete"), QStringLiteral("⌦")},
        {QStringLiteral("home"), QStringLiteral("Home")},   {QStringLiteral("left"), QStringLiteral("←")},
        {QStringLiteral("right"), QStringLiteral("→")},     {QStringLiteral("up"), QStringLiteral("↑")},
        {QStringLiteral("down"), QStringLiteral("↓")},      {QStringLiteral("pageup"), QStringLiteral("PgUp")},
        {QStringLiteral("pagedown"), QStringLiteral("PgDn")}, {QStringLiteral("end"), QStringLiteral("End")},
    };
    return table;
}

bool isWhite(QChar c) { return Text::isWhitespace(c.unicode()); }

// Strict UTF-8; a byte-order mark at the start is skipped.
std::optional<QString> decodeUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// The file's bindings: missing is no file, anything else unreadable fails.
enum class ReadState { missing, read, failed };
ReadState readCandidate(const QString& path, QList<BindingFile>& into) {
    if (!QFileInfo::exists(path)) return ReadState::missing;
    const auto bytes = GuardedFile::bytes(path, ToolFiles::maxBytes);
    if (!bytes) return ReadState::failed;
    const auto text = decodeUtf8(*bytes);
    if (!text) return ReadState::failed;
    auto file = parseFile(*text);
    if (!file) return ReadState::failed;
    into.append(std::move(*file));
    return ReadState::read;
}

// The profile folders named in globalStorage/storage.json that keep their
// own key bindings.
QStringList profileLocations(const QString& userFolder) {
    QStringList locations;
    const auto bytes = GuardedFile::bytes(userFolder + QStringLiteral("/globalStorage/storage.json"), ToolFiles::maxBytes);
    if (!bytes) return locations;
    const auto storage = Json::parseObject(*bytes);
    if (!storage) return locations;
    const QJsonValue profilesValue = storage->value(QStringLiteral("userDataProfiles"));
    if (!profilesValue.isArray()) return locations;
    const QJsonArray profiles = profilesValue.toArray();
    for (const QJsonValue& profile : profiles) {
        if (!profile.isObject()) return {};
    }
    for (const QJsonValue& profileValue : profiles) {
        const QJsonObject profile = profileValue.toObject();
        const QJsonValue flags = profile.value(QStringLiteral("useDefaultFlags"));
        if (flags.isObject() && Json::toBool(flags.toObject().value(QStringLiteral("keybindings"))) == true) continue;
        const auto location = Json::toString(profile.value(QStringLiteral("location")));
        // The location comes from the editor's file: only a plain folder name
        // under profiles/ is followed.
        if (!location || !ToolFiles::isSafeComponent(*location)) continue;
        locations.append(*location);
    }
    return locations;
}

}  // namespace

const QHash<QString, QString>& folders() {
    static const QHash<QString, QString> table = {
        // The ids the VS Code and Cursor packs name.
        {QStringLiteral("code"), QStringLiteral("Code")},
        {QStringLiteral("com.visualstudio.code"), QStringLiteral("Code")},
        {QStringLiteral("code_code"), QStringLiteral("Code")},
        {QStringLiteral("code-oss"), QStringLiteral("Code - OSS")},
        {QStringLiteral("cursor"), QStringLiteral("Cursor")},
    };
    return table;
}

QString stripJSONC(const QString& text) {
    QString out;
    out.reserve(text.size());
    // Index in `out` of its last character that is not white space, so that a
    // trailing comma is found without scanning back.
    qsizetype lastSignificant = -1;
    bool inString = false;
    const qsizetype n = text.size();
    auto copy = [&](QChar c) {
        out.append(c);
        if (!isWhite(c)) lastSignificant = out.size() - 1;
    };
    // Code units, not user-perceived characters: every delimiter is ASCII, and
    // a "\r\n" pair or a quote followed by a combining mark must still be seen
    // as its parts.
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (inString) {
            copy(c);
            if (c == QLatin1Char('\\') && i + 1 < n) {
                copy(text[i + 1]);
                i += 2;
                continue;
            }
            if (c == QLatin1Char('"')) inString = false;
            ++i;
            continue;
        }
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        if (c == QLatin1Char('"')) {
            copy(c);
            inString = true;
            ++i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'), i + 2);
            if (lineFeed < 0) break;
            i = lineFeed;  // the line feed itself is copied
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype close = text.indexOf(QLatin1String("*/"), i + 2);
            if (close < 0) break;
            i = close + 2;
        } else if (c == QLatin1Char(']') || c == QLatin1Char('}')) {
            if (lastSignificant >= 0 && out[lastSignificant] == QLatin1Char(',')) out.remove(lastSignificant, 1);
            copy(c);
            ++i;
        } else {
            copy(c);
            ++i;
        }
    }
    return out;
}

std::optional<BindingFile> parseFile(const QString& text) {
    const QString json = stripJSONC(text);
    // VS Code reads an empty or comment-only file as no bindings.
    bool blank = true;
    for (QChar c : json) {
        if (!isWhite(c)) {
            blank = false;
            break;
        }
    }
    if (blank) return BindingFile{};

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
    const QJsonArray array = document.array();
    BindingFile file;
    file.reserve(array.size());
    for (const QJsonValue& value : array) {
        if (!value.isObject()) return std::nullopt;
        const QJsonObject object = value.toObject();
        auto command = Json::toString(object.value(QStringLiteral("command")));
        if (!command) continue;
        file.append(Binding{std::move(*command), Json::toString(object.value(QStringLiteral("key"))),
                            Json::toString(object.value(QStringLiteral("when")))});
    }
    return file;
}

std::optional<Shortcut> shortcut(const QString& keyText) {
    const QString text = Text::trimSpacesTabs(Text::lowercased(keyText));
    if (text.contains(QLatin1Char(' '))) return std::nullopt;
    QStringList pieces = text.split(QLatin1Char('+'));
    if (text.endsWith(QLatin1String("++"))) {
        pieces.removeLast();
        pieces.last() = QStringLiteral("+");
    }
    const QString key = pieces.last();
    if (key.isEmpty()) return std::nullopt;
    Modifiers modifiers;
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        const auto it = modifierWords().constFind(pieces[i]);
        if (it == modifierWords().cend()) return std::nullopt;
        modifiers.insert(*it);
    }
    QString name;
    if (Text::graphemeCount(key) == 1) {
        name = Text::uppercased(key);
    } else if (const auto it = keyWords().constFind(key); it != keyWords().cend()) {
        name = *it;
    } else if (const QString upper = Text::uppercased(key); KeyNames::named().contains(upper)) {
        name = upper;
    } else {
        return std::nullopt;
    }
    if (!modifiers.hasCommandLike()) return std::nullopt;
    return Shortcut{modifiers, name}.normalized();
}

Outcome resolve(const BindingFile& file, const QString& command, const std::optional<Shortcut>& defaultShortcut) {
    const QString removal = QLatin1Char('-') + command;
    QList<const Binding*> additions;
    QSet<QString> removalWhens;
    bool anyRemoval = false;
    for (const Binding& binding : file) {
        if (binding.command == command) {
            additions.append(&binding);
        } else if (binding.command == removal) {
            if (binding.key) {
                const auto removed = shortcut(*binding.key);
                if (!removed || !defaultShortcut || !(*removed == *defaultShortcut)) continue;
            }
            anyRemoval = true;
            removalWhens.insert(Text::trimSpacesTabs(binding.when.value_or(QString())));
        }
    }
    if (additions.isEmpty()) {
        if (anyRemoval || !defaultShortcut) return Outcome::unbound();
        return Outcome::bound(*defaultShortcut);
    }
    QSet<QString> whens;
    for (const Binding* addition : additions) whens.insert(Text::trimSpacesTabs(addition->when.value_or(QString())));
    if (whens.size() > 1) return Outcome::undecided();
    const QString& when = *whens.cbegin();
    if (!when.isEmpty() && removalWhens != QSet<QString>{when}) return Outcome::undecided();
    const Binding* last = additions.last();
    if (!last->key) return Outcome::undecided();
    const auto bound = shortcut(*last->key);
    if (!bound) return Outcome::undecided();
    return Outcome::bound(*bound);
}

std::optional<QList<BindingFile>> readFiles(const QString& home, const QString& folder) {
    // Where the Linux builds keep their settings (~/.config/Code/User).
    const QString userFolder = home + QStringLiteral("/.config/") + folder + QStringLiteral("/User");
    QList<BindingFile> files;
    if (readCandidate(userFolder + QStringLiteral("/keybindings.json"), files) == ReadState::failed) {
        return std::nullopt;
    }
    for (const QString& location : profileLocations(userFolder)) {
        const QString path = userFolder + QStringLiteral("/profiles/") + location + QStringLiteral("/keybindings.json");
        if (readCandidate(path, files) == ReadState::failed) return std::nullopt;
    }
    return files;
}

std::optional<QString> keys(const std::optional<QList<BindingFile>>& files, const QString& command,
                            const QString& defaultKeys) {
    if (!files) return std::nullopt;
    const auto defaultShortcut = Shortcut::parse(defaultKeys);
    if (!defaultShortcut) return std::nullopt;
    if (files->isEmpty()) return defaultKeys;
    std::optional<Outcome> common;
    for (const BindingFile& file : *files) {
        const Outcome outcome = resolve(file, command, defaultShortcut);
        if (common && !(*common == outcome)) return std::nullopt;
        common = outcome;
    }
    if (common->kind != Outcome::Kind::bound) return std::nullopt;
    if (common->shortcut == *defaultShortcut) return defaultKeys;
    return common->shortcut.spaced();
}

std::optional<QString> Reader::keys(const QString& folder, const QString& command, const QString& defaultKeys) {
    const double now = clock_.uptime();
    auto it = cache_.find(folder);
    if (it == cache_.end() || now - it->read > freshSeconds) {
        it = cache_.insert(folder, Cached{now, readFiles(home_, folder)});
    }
    return VSCode::keys(it->files, command, defaultKeys);
}

}  // namespace tipwell::VSCode
