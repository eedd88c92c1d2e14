#include "selftest/Blocks.h"

#include "app/GlobalHotKey.h"
#include "app/ModeKey.h"
#include "model/Json.h"
#include "model/Settings.h"

namespace tipwell::SelfTestBlocks {

namespace {

std::optional<Settings> decodeSettings(const QByteArray& text) {
    const std::optional<QJsonObject> object = Json::parseObject(text);
    return object ? std::optional<Settings>(Settings::fromJson(*object)) : std::nullopt;
}

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString boolList(const QList<bool>& values) {
    QStringList texts;
    for (bool v : values) texts << boolText(v);
    return Checker::list(texts);
}

QList<bool> presses(const QList<double>& offsets) {
    TriplePress triple;
    QList<bool> reports;
    for (double offset : offsets) {
        reports << triple.press(offset);
    }
    return reports;
}

struct ModeRun {
    bool enabled;
    bool strict;
    QList<ModeKeyAction> actions;
};

ModeRun run(bool enabled, bool strict, const QList<double>& offsets) {
    ModeKey key;
    ModeRun result{enabled, strict, {}};
    for (double offset : offsets) {
        const ModeKeyAction action = key.press(result.enabled, offset);
        result.actions << action;
        switch (action) {
        case ModeKeyAction::switchMode: result.strict = !result.strict; break;
        case ModeKeyAction::turnOff: result.enabled = false; break;
        case ModeKeyAction::turnOn: result.enabled = true; break;
        case ModeKeyAction::remindOff: break;
        }
    }
    return result;
}

QString actionName(ModeKeyAction action) {
    switch (action) {
    case ModeKeyAction::switchMode: return QStringLiteral("switchMode");
    case ModeKeyAction::turnOff: return QStringLiteral("turnOff");
    case ModeKeyAction::turnOn: return QStringLiteral("turnOn");
    case ModeKeyAction::remindOff: return QStringLiteral("remindOff");
    }
    return {};
}

QString runText(const ModeRun& r) {
    QStringList actions;
    for (ModeKeyAction a : r.actions) actions << actionName(a);
    return QStringLiteral("enabled %1, strict %2, actions %3")
        .arg(boolText(r.enabled), boolText(r.strict), Checker::list(actions));
}

}  // namespace

void hotKeyRegistry(Checker& check) {
    HotKeyRegistry registry;
    QStringList heard;
    registry.set(1, HotKeyRegistry::Handler([&] { heard << QStringLiteral("mode"); }));
    registry.set(2, HotKeyRegistry::Handler([&] { heard << QStringLiteral("teach"); }));
    registry.dispatch(2);
    registry.dispatch(1);
    check(QStringLiteral("hot key ids run their own action"),
          heard == QStringList{QStringLiteral("teach"), QStringLiteral("mode")},
          [&] { return QStringLiteral("got ") + Checker::list(heard); });
    const bool unknown = registry.dispatch(9);
    check(QStringLiteral("unknown hot key id is not handled"), !unknown, [&] { return QStringLiteral("got true"); });
    registry.set(2, std::nullopt);
    const bool removed = registry.dispatch(2);
    check(QStringLiteral("a removed hot key is not handled"), !removed && heard.size() == 2,
          [&] { return QStringLiteral("got ") + boolText(removed) + QStringLiteral(", ") + Checker::list(heard); });
}

void enabledSetting(Checker& check) {
    const std::optional<Settings> strict = decodeSettings(R"({"mode":"strict"})");
    check(QStringLiteral("settings without 'enabled' start on"), strict && strict->enabled,
          [&] { return strict ? QStringLiteral("got false") : QStringLiteral("got nil"); });
    const std::optional<Settings> off = decodeSettings(R"({"enabled":false})");
    check(QStringLiteral("a saved 'enabled: false' starts off"), off && !off->enabled,
          [&] { return off ? QStringLiteral("got true") : QStringLiteral("got nil"); });
    Settings offSettings;
    offSettings.enabled = false;
    const std::optional<Settings> again = decodeSettings(Json::write(offSettings.toJson()));
    check(QStringLiteral("off survives a save and reload"), again && !again->enabled,
          [&] { return again ? QStringLiteral("got true") : QStringLiteral("got nil"); });
}

void triplePress(Checker& check) {
    struct Row {
        const char* name;
        QList<double> offsets;
        QList<bool> expected;
    };
    const Row rows[] = {
        {"one press is not a triple", {0}, {false}},
        {"two quick presses are not a triple", {0, 0.2}, {false, false}},
        {"three quick presses fire on the third", {0, 0.2, 0.4}, {false, false, true}},
        {"three slow presses never fire", {0, 1.5, 3.0}, {false, false, false}},
        {"a third press after the window starts fresh", {0, 0.3, 1.2, 1.4, 1.6}, {false, false, false, false, true}},
        {"a fourth press after a triple starts fresh", {0, 0.2, 0.4, 0.5, 0.6}, {false, false, true, false, false}},
    };
    for (const Row& row : rows) {
        const QList<bool> got = presses(row.offsets);
        check(QString::fromUtf8(row.name), got == row.expected,
              [&] { return Checker::gotWant(boolList(got), boolList(row.expected)); });
    }
}

void modeKey(Checker& check) {
    using A = ModeKeyAction;
    enum class Mode { flipped, kept };
    struct Row {
        bool startOn;
        QList<double> offsets;
        QString suffix;  // "%1" stands for the mode's name
        std::optional<QList<A>> actions;
        Mode mode;
        bool endOn;
    };
    const QList<Row> rows{
        {true, {0}, QStringLiteral(", 1 press: switches mode"), QList<A>{A::switchMode}, Mode::flipped, true},
        {true, {0, 0.2}, QStringLiteral(", 2 quick presses: back to %1"), std::nullopt, Mode::kept, true},
        {true, {0, 0.2, 0.4}, QStringLiteral(", 3 quick presses: off, still %1"),
         QList<A>{A::switchMode, A::switchMode, A::turnOff}, Mode::kept, false},
        {true, {0, 1.5, 3.0}, QStringLiteral(", 3 slow presses: 3 mode switches, still on"),
         QList<A>{A::switchMode, A::switchMode, A::switchMode}, Mode::flipped, true},
        {false, {0}, QStringLiteral(", 1 press: only a reminder"), QList<A>{A::remindOff}, Mode::kept, false},
        {false, {0, 0.2}, QStringLiteral(", 2 quick presses: still off, still %1"),
         QList<A>{A::remindOff, A::remindOff}, Mode::kept, false},
        {false, {0, 0.2, 0.4}, QStringLiteral(", 3 quick presses: on, still %1"),
         QList<A>{A::remindOff, A::remindOff, A::turnOn}, Mode::kept, true},
        {false, {0, 1.5, 3.0}, QStringLiteral(", 3 slow presses: still off, still %1"),
         QList<A>{A::remindOff, A::remindOff, A::remindOff}, Mode::kept, false},
    };
    for (bool strict : {false, true}) {
        const QString modeName = strict ? QStringLiteral("Strict") : QStringLiteral("Relaxed");
        for (const Row& row : rows) {
            QString suffix = row.suffix;
            suffix.replace(QStringLiteral("%1"), modeName);
            const QString name = (row.startOn ? QStringLiteral("on + ") : QStringLiteral("off + ")) + modeName + suffix;
            const ModeRun got = run(row.startOn, strict, row.offsets);
            const bool modeOk = row.mode == Mode::flipped ? got.strict != strict : got.strict == strict;
            const bool ok = modeOk && got.enabled == row.endOn && (!row.actions || got.actions == *row.actions);
            check(name, ok, [&] { return QStringLiteral("got ") + runText(got); });
        }
    }
}

}  // namespace tipwell::SelfTestBlocks
