#include "engine/AeroSpace.h"

#include "model/Json.h"
#include "model/Text.h"
#include "platform/Clock.h"
#include "platform/ProcessRunner.h"

#include <algorithm>
#include <array>

namespace tipwell::AeroSpace {

namespace {

const QHash<QString, Modifiers>& modifierWords() {
    static const QHash<QString, Modifiers> table = {
        {QStringLiteral("alt"), Modifiers::option()},
        {QStringLiteral("cmd"), Modifiers::command()},
        {QStringLiteral("ctrl"), Modifiers::control()},
        {QStringLiteral("shift"), Modifiers::shift()},
    };
    return table;
}

const QHash<QString, QString>& keyWords() {
    static const QHash<QString, QString> table = {
        {QStringLiteral("left"), QStringLiteral("←")},
        {QStringLiteral("right"), QStringLiteral("→")},
        {QStringLiteral("up"), QStringLiteral("↑")},
        {QStringLiteral("down"), QStringLiteral("↓")},
        {QStringLiteral("tab"), QStringLiteral("⇥")},
        {QStringLiteral("enter"), QStringLiteral("↩")},
        {QStringLiteral("space"), QStringLiteral("Space")},
        {QStringLiteral("esc"), QStringLiteral("Esc")},
        {QStringLiteral("backspace"), QStringLiteral("⌫")},
        {QStringLiteral("comma"), QStringLiteral(",")},
        {QStringLiteral("period"), QStringLiteral(".")},
        {QStringLiteral("slash"), QStringLiteral("/")},
        {QStringLiteral("semicolon"), QStringLiteral(";")},
        {QStringLiteral("minus"), QStringLiteral("-")},
        {QStringLiteral("equal"), QStringLiteral("=")},
        {QStringLiteral("backtick"), QStringLiteral("`")},
        {QStringLiteral("quote"), QStringLiteral("'")},
        {QStringLiteral("backslash"), QStringLiteral("\\")},
        {QStringLiteral("leftSquareBracket"), QStringLiteral("[")},
        {QStringLiteral("rightSquareBracket"), QStringLiteral("]")},
    };
    return table;
}

// Among the bound commands that pass the test, the shortcut of the one whose
// text sorts first, so that the answer never depends on hash order.
template <typename Pred>
std::optional<Shortcut> firstBound(const Commands& commands, Pred pred) {
    const QString* best = nullptr;
    const Shortcut* bestShortcut = nullptr;
    for (auto it = commands.cbegin(); it != commands.cend(); ++it) {
        if (!pred(it.key())) continue;
        if (best == nullptr || Text::codePointLess(it.key(), *best)) {
            best = &it.key();
            bestShortcut = &it.value();
        }
    }
    if (bestShortcut == nullptr) return std::nullopt;
    return *bestShortcut;
}

std::optional<QString> directionKeys(const Commands& commands, const QString& verb) {
    static const std::array<QString, 4> directions = {
        QStringLiteral("left"), QStringLiteral("down"), QStringLiteral("up"), QStringLiteral("right")};
    QStringList found;
    std::optional<Modifiers> modifiers;
    for (const QString& direction : directions) {
        auto bound = firstBound(commands, [&](const QString& command) {
            const QStringList w = words(command);
            return !w.isEmpty() && w.first() == verb && w.last() == direction;
        });
        if (!bound) return std::nullopt;
        if (modifiers && !(*modifiers == bound->modifiers)) return std::nullopt;
        modifiers = bound->modifiers;
        found.append(bound->key);
    }
    QStringList items;
    for (QChar glyph : modifiers->symbols()) items.append(QString(glyph));
    items.append(found.join(QLatin1Char('/')));
    return items.join(QLatin1Char(' '));
}

std::optional<QString> exactly(const Commands& commands, const QString& command) {
    const auto it = commands.constFind(command);
    if (it == commands.cend()) return std::nullopt;
    return it->spaced();
}

}  // namespace

const QStringList& paths() {
    static const QStringList list = {QStringLiteral("/opt/homebrew/bin/aerospace"),
                                     QStringLiteral("/usr/local/bin/aerospace")};
    return list;
}

std::optional<QString> run(ProcessRunner& runner, const QStringList& arguments) {
    for (const QString& path : paths()) {
        if (!runner.isExecutable(path)) continue;
        // Output past the cap is more than any real answer: the runner stops
        // the tool and the run fails.
        const ProcessResult result = runner.run(ProcessRequest{path, arguments, deadlineSeconds, maxOutputBytes});
        if (!result.succeeded()) return std::nullopt;
        return QString::fromUtf8(result.standardOutput);
    }
    return std::nullopt;
}

QHash<QString, QString> parseWorkspaces(const QString& output) {
    QHash<QString, QString> result;
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        // Split once at the first "|" that follows a non-empty piece; leading
        // bars give empty pieces, which are dropped.
        qsizetype start = 0;
        while (start < line.size() && line[start] == QLatin1Char('|')) ++start;
        const qsizetype bar = line.indexOf(QLatin1Char('|'), start);
        if (bar < 0 || bar + 1 >= line.size()) continue;
        const QString bundle = Text::nfc(line.mid(start, bar - start));
        if (result.contains(bundle)) continue;
        result.insert(bundle, Text::nfc(line.mid(bar + 1)));
    }
    return result;
}

Commands parseCommands(const QString& output) {
    Commands result;
    const auto object = Json::parseObject(output.toUtf8());
    if (!object) return result;
    QStringList bindings = object->keys();
    std::sort(bindings.begin(), bindings.end(), Text::codePointLess);
    for (const QString& binding : bindings) {
        const QJsonValue value = object->value(binding);
        QString command;
        if (auto text = Json::toString(value)) {
            command = *text;
        } else if (auto list = Json::toStringList(value)) {
            command = list->join(QStringLiteral("; "));
        } else {
            continue;
        }
        const auto bound = shortcut(binding);
        if (!bound || result.contains(command)) continue;
        result.insert(command, *bound);
    }
    return result;
}

std::optional<Shortcut> shortcut(const QString& binding) {
    const QStringList pieces = binding.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return std::nullopt;
    Modifiers modifiers;
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        const auto it = modifierWords().constFind(pieces[i]);
        if (it == modifierWords().cend()) return std::nullopt;
        modifiers.insert(*it);
    }
    const QString& word = pieces.last();
    QString key;
    if (Text::graphemeCount(word) == 1) {
        key = Text::uppercased(word);
    } else if (const auto it = keyWords().constFind(word); it != keyWords().cend()) {
        key = *it;
    } else if (const QString upper = Text::uppercased(word); KeyNames::named().contains(upper)) {
        key = upper;
    } else {
        return std::nullopt;
    }
    if (!modifiers.hasCommandLike()) return std::nullopt;
    return Shortcut{modifiers, key}.normalized();
}

QStringList words(const QString& command) {
    return command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

std::optional<QString> keys(const Commands& commands, const QString& verb,
                            const std::optional<QString>& workspace) {
    if (verb == QLatin1String("focus") || verb == QLatin1String("move")) return directionKeys(commands, verb);
    if (verb == QLatin1String("monitor")) {
        const auto bound = firstBound(commands, [](const QString& command) {
            const QStringList w = words(command);
            return !w.isEmpty() && w.first() == QLatin1String("focus-monitor") &&
                   (w.last() == QLatin1String("next") || w.last() == QLatin1String("prev"));
        });
        if (!bound) return std::nullopt;
        return bound->spaced();
    }
    if (verb == QLatin1String("fullscreen")) return exactly(commands, QStringLiteral("fullscreen"));
    if (verb == QLatin1String("workspace")) {
        if (!workspace) return std::nullopt;
        return exactly(commands, QStringLiteral("workspace ") + *workspace);
    }
    return std::nullopt;
}

QHash<QString, QString> Reader::workspaces() {
    const auto output = run(runner_, {QStringLiteral("list-windows"), QStringLiteral("--all"),
                                      QStringLiteral("--format"), QStringLiteral("%{app-bundle-id}|%{workspace}")});
    if (!output) return {};
    return parseWorkspaces(*output);
}

Commands Reader::commands() {
    const double now = clock_.uptime();
    if (bindingCache_ && now - bindingCache_->read < bindingSeconds) {
        return bindingCache_->commands;
    }
    const auto output = run(runner_, {QStringLiteral("config"), QStringLiteral("--get"),
                                      QStringLiteral("mode.main.binding"), QStringLiteral("--json")});
    Commands result = output ? parseCommands(*output) : Commands{};
    bindingCache_ = Cached{now, result};
    return result;
}

std::optional<QString> Reader::keys(const QString& verb, const std::optional<QString>& workspace) {
    // No run of the tool for a question that has no answer anyway.
    static const QStringList verbs = {QStringLiteral("focus"), QStringLiteral("move"), QStringLiteral("monitor"),
                                      QStringLiteral("fullscreen"), QStringLiteral("workspace")};
    if (!verbs.contains(verb) || (verb == QLatin1String("workspace") && !workspace)) return std::nullopt;
    return AeroSpace::keys(commands(), verb, workspace);
}

}  // namespace tipwell::AeroSpace
