// Self-test blocks of the store: pack updates, store preparation, import
// validation, taught packs, overrides and pack-page rows.

#include "model/AXNames.h"
#include "model/DefaultPacks.h"
#include "model/Json.h"
#include "model/Pack.h"
#include "model/Rule.h"
#include "model/Shortcut.h"
#include "selftest/Blocks.h"
#include "selftest/MacPacks.h"
#include "selftest/PackLookup.h"
#include "selftest/ThrowAwayStore.h"
#include "store/AppGroup.h"
#include "store/PackOverrides.h"
#include "store/Store.h"

#include <QFile>

#include <optional>

namespace tipwell::SelfTestBlocks {
namespace {

const QString& slackText() {
    static const QString empty;
    const QString* text = DefaultPacks::text(QStringLiteral("slack.json"));
    return text ? *text : empty;
}

bool validates(const QString& json) { return Store::validate(json.toUtf8()).ok(); }

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

std::optional<QByteArray> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

QStringList labels(const Pack& pack) {
    QStringList out;
    for (const Rule& rule : pack.rules) out.append(rule.label.value_or(QStringLiteral("?")));
    return out;
}

QString gotBytes(const std::optional<QByteArray>& bytes) {
    return Checker::gotOptional(bytes ? std::optional<QString>(QString::fromUtf8(*bytes)) : std::nullopt);
}

}  // namespace

void updateRule(Checker& check) {
    const QByteArray old = QStringLiteral("{ \"name\": \"Slack\", \"rules\": [{ \"keys\": \"⌘ G\", \"text\": \"Old\" }] }").toUtf8();
    const QByteArray newer = QStringLiteral("{ \"name\": \"Slack\", \"version\": 99, \"rules\": [] }").toUtf8();
    const QByteArray broken = QByteArrayLiteral("{ oops");
    const QString& slack = slackText();

    check(QStringLiteral("unversioned built-in pack gets updated"), Store::needsUpdate(old, slack));
    check(QStringLiteral("same version is left alone"), !Store::needsUpdate(slack.toUtf8(), slack));
    check(QStringLiteral("a newer file on disk is left alone"), !Store::needsUpdate(newer, slack));
    check(QStringLiteral("a file that doesn't parse is left alone"), !Store::needsUpdate(broken, slack));
}

void storePreparation(Checker& check) {
    const QByteArray old = QStringLiteral("{ \"name\": \"Slack\", \"rules\": [{ \"keys\": \"⌘ G\", \"text\": \"Old\" }] }").toUtf8();
    const QByteArray broken = QByteArrayLiteral("{ oops");
    // The macOS edition's window-button pack, which this edition takes out.
    const QByteArray retired = macOSText(QStringLiteral("macos.json")).toUtf8();
    ThrowAwayStore temp(QStringLiteral("Tipwell-prepare-"));
    std::optional<Store>& store = temp.store;
    // Without a store: a list neither Vimium check accepts.
    const auto disabledPacks = [&] { return store ? store->loadSettings().disabledPacks : QStringList{QStringLiteral("?")}; };
    if (store) {
        writeFile(store->packsDir() + QStringLiteral("/slack.json"), old);
        writeFile(store->packsDir() + QStringLiteral("/discord.json"), broken);
        writeFile(store->packsDir() + QStringLiteral("/macos.json"), retired);
        store->prepare();
    }

    const auto slack = store ? store->packData(QStringLiteral("slack.json")) : std::nullopt;
    check(QStringLiteral("prepare rewrites an outdated built-in pack"), slack && *slack == slackText().toUtf8(),
          [&] { return gotBytes(slack); });
    const auto copy = store ? readFile(store->stateDir() + QStringLiteral("/replaced-packs/slack.json")) : std::nullopt;
    check(QStringLiteral("prepare keeps a copy of the replaced file"), copy && *copy == old,
          [&] { return gotBytes(copy); });
    const auto discord = store ? store->packData(QStringLiteral("discord.json")) : std::nullopt;
    check(QStringLiteral("prepare leaves a broken pack file alone"), discord && *discord == broken,
          [&] { return gotBytes(discord); });
    const auto macos = store ? store->packData(QStringLiteral("macos.json")) : std::nullopt;
    const auto macosCopy =
        store ? readFile(store->stateDir() + QStringLiteral("/replaced-packs/macos.json")) : std::nullopt;
    check(QStringLiteral("prepare takes out a macOS-only pack and keeps a copy"),
          store && !retired.isEmpty() && !macos && macosCopy && *macosCopy == retired, [&] { return gotBytes(macos); });
    const QStringList firstRun = disabledPacks();
    check(QStringLiteral("a new install starts with Vimium off"),
          firstRun == QStringList{QStringLiteral("browser-vimium.json")},
          [&] { return QStringLiteral("got ") + Checker::list(firstRun); });

    if (store) {
        writeFile(store->settingsURL(), QByteArrayLiteral("{ \"mode\": \"strict\" }"));
        store->prepare();
    }
    const QStringList existing = disabledPacks();
    check(QStringLiteral("an existing install keeps Vimium on"), existing.isEmpty(),
          [&] { return QStringLiteral("got ") + Checker::list(existing); });
}

void importValidation(Checker& check) {
    const auto alias = Pack::decode(QByteArrayLiteral(R"({ "name": "X", "appBundleId": "com.x", "rules": [] })"));
    check(QStringLiteral("pack reads appBundleId as its one app"),
          alias && alias->apps && *alias->apps == QStringList{QStringLiteral("com.x")});
    check(QStringLiteral("import accepts a shared pack"),
          validates(QStringLiteral(R"({ "name": "X", "appBundleId": "com.x", "appName": "X", "version": 1, )"
                                   R"("rules": [{ "label": "Go", "keys": "⌘ G", "text": "Go" }] })")));
    check(QStringLiteral("import refuses a pack without rules"), !validates(QStringLiteral(R"({ "name": "X", "rules": [] })")));
    check(QStringLiteral("import refuses a rule without keys"),
          !validates(QStringLiteral(R"({ "name": "X", "rules": [{ "keys": "", "text": "Go" }] })")));
    check(QStringLiteral("import refuses other JSON"), !validates(QStringLiteral(R"({ "cooldownSeconds": 300 })")));
}

void taughtPacks(Checker& check) {
    ThrowAwayStore temp(QStringLiteral("Tipwell-selftest-"));
    std::optional<Store>& store = temp.store;
    const auto loadPacks = [&] { return store ? store->loadPacks().first : QList<Pack>(); };

    Rule explorer;
    explorer.role = AXRole::radioButton();
    explorer.label = QStringLiteral("Explorer");
    explorer.keys = Shortcut{Modifiers::shift() | Modifiers::command(), QStringLiteral("E")}.spaced();
    explorer.text = QStringLiteral("Explorer");
    Rule search;
    search.role = AXRole::radioButton();
    search.label = QStringLiteral("Search");
    search.keys = QStringLiteral("⇧ ⌘ F");
    search.text = QStringLiteral("Search");

    const QString vscodeId = QStringLiteral("code");
    const QString vscodeName = QStringLiteral("VS Code");
    for (const Rule* rule : {&explorer, &explorer, &search}) {
        if (store) store->saveTaught(*rule, vscodeId, vscodeName, std::nullopt, std::nullopt, false);
    }

    auto packs = loadPacks();
    QStringList files;
    for (const Pack& pack : packs) files.append(pack.file);
    check(QStringLiteral("teach saves one pack per app"),
          files == QStringList{QStringLiteral("my-code.json")},
          [&] { return QStringLiteral("got ") + Checker::list(files); });
    const QStringList first = packs.isEmpty() ? QStringList() : labels(packs.first());
    check(QStringLiteral("teach replaces a rule for the same button"), !packs.isEmpty() &&
          first == QStringList({QStringLiteral("Explorer"), QStringLiteral("Search")}),
          [&] { return QStringLiteral("got ") + Checker::list(first); });
    const std::optional<QString> name = packs.isEmpty() ? std::nullopt : std::optional<QString>(packs.first().name);
    check(QStringLiteral("taught pack is named for the app"), name == QStringLiteral("My shortcuts \u2013 VS Code"),
          [&] { return Checker::gotOptional(name); });
    const QString keys = !packs.isEmpty() && !packs.first().rules.isEmpty() ? packs.first().rules.first().keys : QString();
    const auto parsed = Shortcut::parse(keys);
    check(QStringLiteral("taught keys parse back for graduation"),
          parsed && parsed->modifiers == (Modifiers::shift() | Modifiers::command()) &&
              parsed->key == QStringLiteral("E"),
          [&] { return QStringLiteral("got ") + keys; });

    // With the id of the rule the packs just loaded show at that position.
    const QString firstId = !packs.isEmpty() && !packs.first().rules.isEmpty() ? packs.first().rules.first().id() : QString();
    if (store) store->deleteTaught(QStringLiteral("my-code.json"), 0, firstId);
    packs = loadPacks();
    const QStringList left = packs.isEmpty() ? QStringList() : labels(packs.first());
    check(QStringLiteral("deleting a taught rule keeps the others"),
          !packs.isEmpty() && left == QStringList{QStringLiteral("Search")},
          [&] { return QStringLiteral("got ") + Checker::list(left); });
}

void overridesAndRows(Checker& check) {
    auto vscode = Pack::decode(DefaultPacks::vscode().toUtf8());
    if (vscode) vscode->file = QStringLiteral("vscode.json");
    // A global pack: the macOS window-button pack the self-test keeps.
    const auto macos = macOSPack(QStringLiteral("macos.json"));
    const QString vscodeFile = QStringLiteral("vscode.json");
    const bool haveVscode = vscode && vscode->rules.size() >= 3;

    const QString id0 = haveVscode ? vscode->rules.at(0).id() : QString();
    const QString id1 = haveVscode ? vscode->rules.at(1).id() : QString();
    const qsizetype ruleCount = vscode ? vscode->rules.size() : -1;
    const auto applied = [&](const PackOverrides& o) { return vscode ? o.apply(*vscode) : Pack(); };
    const auto gotCount = [&](const Pack& p) { return QStringLiteral("got %1 of %2 rules").arg(p.rules.size()).arg(ruleCount); };

    PackOverrides o;
    o.edit(vscodeFile, [&](PackOverride& e) {
        e.keys.insert(id0, QStringLiteral("⌥ ⌘ E"));
        e.off.insert(id1);
    });
    Pack now = applied(o);
    check(QStringLiteral("override changes a built-in shortcut's keys"),
          haveVscode && !now.rules.isEmpty() && now.rules.first().keys == QStringLiteral("⌥ ⌘ E"),
          [&] { return Checker::gotOptional(now.rules.isEmpty() ? std::nullopt : std::optional(now.rules.first().keys)); });
    check(QStringLiteral("override switches a shortcut off"), haveVscode && ruleCount == now.rules.size() + 1,
          [&] { return gotCount(now); });
    check(QStringLiteral("override leaves the pack file's rules alone"),
          haveVscode && vscode->rules.first().keys == QStringLiteral("⌃ ⇧ E"));

    o.edit(vscodeFile, [&](PackOverride& e) {
        if (haveVscode) e.deleted.insert(vscode->rules.at(2).id());
    });
    now = applied(o);
    check(QStringLiteral("deleted shortcut is gone"), haveVscode && ruleCount == now.rules.size() + 2,
          [&] { return gotCount(now); });
    check(QStringLiteral("edited pack is marked edited"), o.isEdited(vscodeFile));

    o.reset(vscodeFile);
    now = applied(o);
    check(QStringLiteral("reset to default restores every shortcut"), haveVscode && now.rules == vscode->rules,
          [&] { return gotCount(now); });

    o.edit(vscodeFile, [&](PackOverride& e) { e.off.insert(id1); });
    o.edit(vscodeFile, [&](PackOverride& e) { e.off.remove(id1); });
    check(QStringLiteral("undoing the only edit clears the entry"), o.packs.isEmpty(),
          [&] { return QStringLiteral("got %1 entries").arg(o.packs.size()); });

    PackOverrides saved;
    saved.packs.insert(QStringLiteral("a.json"), PackOverride{{QStringLiteral("x")}, {}, {}});
    std::optional<PackOverrides> decoded;
    if (const auto object = Json::parseObject(Json::write(saved.toJson()))) decoded = PackOverrides::fromJson(*object);
    check(QStringLiteral("overrides survive saving"),
          decoded && decoded->packs.contains(QStringLiteral("a.json")) &&
              decoded->packs.value(QStringLiteral("a.json")).off == QSet<QString>{QStringLiteral("x")});

    // The rows: Cursor names one application, so what the user taught there
    // joins its row.
    auto cursor = Pack::decode(DefaultPacks::cursor().toUtf8());
    if (cursor) cursor->file = QStringLiteral("cursor.json");
    const qsizetype cursorCount = cursor ? cursor->rules.size() : -1;
    Pack taught;
    taught.name = QStringLiteral("My shortcuts \u2013 Cursor");
    taught.apps = QStringList{QStringLiteral("cursor")};
    taught.appName = QStringLiteral("Cursor");
    taught.file = QStringLiteral("my-cursor.json");
    Rule outline;
    outline.label = QStringLiteral("Outline");
    outline.keys = QStringLiteral("⌃ ⌥ O");
    outline.text = QStringLiteral("Outline");
    taught.rules = {outline};

    PackOverrides o2;
    o2.edit(QStringLiteral("cursor.json"), [&](PackOverride& e) {
        if (cursor && !cursor->rules.isEmpty()) e.off.insert(cursor->rules.first().id());
    });
    QList<Pack> packs;
    if (macos) packs.append(*macos);
    if (cursor) packs.append(*cursor);
    packs.append(taught);
    const QList<AppGroup> groups = AppGroup::build(packs, {QStringLiteral("macos.json")}, o2);

    QStringList names;
    for (const AppGroup& group : groups) names.append(group.name);
    check(QStringLiteral("one row per app, every-app packs last"),
          names == QStringList({QStringLiteral("Cursor"), QStringLiteral("macOS")}),
          [&] { return QStringLiteral("got ") + Checker::list(names); });
    const AppGroup* first = groups.isEmpty() ? nullptr : &groups.first();
    check(QStringLiteral("app row holds built-in and taught shortcuts"),
          first && cursor && first->shortcuts.size() == cursorCount + 1 &&
              first->shortcuts.last().source() == QStringLiteral("Yours"),
          [&] { return QStringLiteral("got %1 rows").arg(first ? first->shortcuts.size() : -1); });
    check(QStringLiteral("switched-off shortcut is listed but not counted"),
          first && cursor && first->activeCount() == cursorCount && first->isEdited(),
          [&] { return QStringLiteral("got %1 active").arg(first ? first->activeCount() : -1); });
    const AppGroup* last = groups.isEmpty() ? nullptr : &groups.last();
    check(QStringLiteral("switched-off pack shows as off"), last && !last->enabled() && last->activeCount() == 0);
}

void toolLettersOverride(Checker& check) {
    const auto figma = builtInFile(QStringLiteral("figma.json"));
    bool ok = false;
    if (figma && !figma->rules.isEmpty()) {
        PackOverrides overrides;
        overrides.packs.insert(figma->file, PackOverride{{figma->rules.first().id()}, {}, {}});
        const auto letters = Pack::bareLetters({overrides.apply(*figma)});
        const auto entry = letters.constFind(QStringLiteral("firefox"));
        ok = entry != letters.constEnd() && !entry->contains(QStringLiteral("V"));
    }
    check(QStringLiteral("a switched-off tool letter is not collected"), ok);
}

void sitePacksImport(Checker& check) {
    check(QStringLiteral("import refuses an empty sites list"),
          !validates(QStringLiteral(R"({ "name": "X", "sites": [], "rules": [{ "keys": "⌘ G", "text": "Go" }] })")));
}

}  // namespace tipwell::SelfTestBlocks
