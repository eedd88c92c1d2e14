#include "engine/Neru.h"

#include "engine/PropertyList.h"
#include "model/GuardedFile.h"
#include "model/Text.h"
#include "platform/Clock.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringList>

namespace tipwell::Neru {

namespace {

struct Binding {
    QString key;
    QString value;
};

// One trimmed line of the form "key" = "value", optionally followed by a
// comment.
std::optional<Binding> binding(const QString& line) {
    const QStringList pieces = line.split(QLatin1Char('"'), Qt::KeepEmptyParts);
    if (pieces.size() != 5 || !pieces[0].isEmpty()) return std::nullopt;
    if (Text::trimSpacesTabs(pieces[2]) != QLatin1String("=")) return std::nullopt;
    const QString rest = Text::trimSpacesTabs(pieces[4]);
    if (!rest.isEmpty() && !rest.startsWith(QLatin1Char('#'))) return std::nullopt;
    return Binding{pieces[1], Text::trimSpacesTabs(pieces[3])};
}

const QHash<QString, Modifiers>& modifierWords() {
    static const QHash<QString, Modifiers> words = {
        {QStringLiteral("ctrl"), Modifiers::control()},    {QStringLiteral("control"), Modifiers::control()},
        {QStringLiteral("alt"), Modifiers::option()},      {QStringLiteral("option"), Modifiers::option()},
        {QStringLiteral("opt"), Modifiers::option()},      {QStringLiteral("shift"), Modifiers::shift()},
        {QStringLiteral("cmd"), Modifiers::command()},     {QStringLiteral("command"), Modifiers::command()},
        {QStringLiteral("primary"), Modifiers::command()},
    };
    return words;
}

const QHash<QString, QString>& keyWords() {
    static const QHash<QString, QString> words = {
        {QStringLiteral("space"), QStringLiteral("Space")}, {QStringLiteral("enter"), QStringLiteral("↩")},
        {QStringLiteral("return"), QStringLiteral("↩")},    {QStringLiteral("tab"), QStringLiteral("⇥")},
        {QStringLiteral("escape"), QStringLiteral("Esc")},  {QStringLiteral("esc"), QStringLiteral("Esc")},
    };
    return words;
}

// One Neru key text ("Cmd+Shift+Space") as a shortcut.
std::optional<Shortcut> shortcut(const QString& text) {
    Modifiers modifiers;
    std::optional<QString> candidate;
    int candidates = 0;
    for (const QString& raw : text.split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
        const QString piece = Text::trimSpacesTabs(raw);
        // A piece of only blanks would leave an empty key.
        if (piece.isEmpty()) continue;
        const QString lower = Text::lowercased(piece);
        if (auto m = modifierWords().constFind(lower); m != modifierWords().constEnd()) {
            modifiers.insert(*m);
        } else {
            candidate = piece;
            ++candidates;
        }
    }
    if (candidates != 1 || !modifiers.hasCommandLike()) return std::nullopt;

    QString key;
    if (Text::graphemeCount(*candidate) == 1) {
        key = Text::uppercased(*candidate);
    } else if (auto word = keyWords().constFind(Text::lowercased(*candidate)); word != keyWords().constEnd()) {
        key = *word;
    } else {
        key = Text::uppercased(*candidate);
    }
    if (Text::graphemeCount(key) > 1 && !KeyNames::named().contains(key)) return std::nullopt;
    return Shortcut{modifiers, key}.normalized();
}

bool isLeftClick(const QStringList& words) {
    static const QStringList threeWords = {QStringLiteral("hints"), QStringLiteral("--action"),
                                           QStringLiteral("left_click")};
    static const QStringList twoWords = {QStringLiteral("hints"), QStringLiteral("--action=left_click")};
    return words == threeWords || words == twoWords;
}

}  // namespace

std::optional<Shortcut> clickHotkey(const QString& config) {
    static const QString hotkeysSection = QStringLiteral("[hotkeys]");
    QString section;
    std::optional<Shortcut> fallback;
    for (QString line : config.split(QLatin1Char('\n'), Qt::KeepEmptyParts)) {
        // Files written on Windows end their lines in CR LF.
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        line = Text::trimSpacesTabs(line);
        if (line.startsWith(QLatin1Char('['))) {
            section = line;
            continue;
        }
        if (section != hotkeysSection) continue;
        const std::optional<Binding> entry = binding(line);
        if (!entry) continue;
        const QStringList words = entry->value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (isLeftClick(words)) {
            if (std::optional<Shortcut> found = shortcut(entry->key)) return found;
        } else if (!fallback && words.size() == 1 && words[0] == QLatin1String("hints")) {
            fallback = shortcut(entry->key);
        }
    }
    return fallback;
}

QString configPath(const QString& home, const std::optional<QString>& xdgConfigHome) {
    // A relative XDG_CONFIG_HOME is invalid under the XDG base-directory rules and
    // would resolve against whatever the working folder happens to be.
    const QString folder = xdgConfigHome && ToolFiles::isSafeAbsolutePath(*xdgConfigHome)
                               ? *xdgConfigHome
                               : home + QStringLiteral("/.config");
    return folder + QStringLiteral("/neru/config.toml");
}

Reader::Reader(QString home, std::optional<QString> xdgConfigHome, Clock& clock, ReadFile readFile)
    : path_(configPath(home, xdgConfigHome)), clock_(clock), readFile_(std::move(readFile)) {
    if (!readFile_) readFile_ = [](const QString& path) { return GuardedFile::bytes(path, maxConfigBytes); };
}

std::optional<Shortcut> Reader::clickHotkey() {
    const double now = clock_.uptime();
    if (cache_ && now - cache_->read < freshSeconds) return cache_->shortcut;
    std::optional<Shortcut> result;
    if (const std::optional<QByteArray> bytes = readFile_(path_)) {
        QStringDecoder decoder(QStringConverter::Utf8);
        const QString text = decoder.decode(*bytes);
        if (!decoder.hasError()) result = Neru::clickHotkey(Text::nfc(text));
    }
    cache_ = Cached{now, result};
    return result;
}

}  // namespace tipwell::Neru
