// The teach checks that write taught packs into a throw-away store: files that
// must not be overwritten, site packs, and older copies of a taught element.

#include "model/AXNames.h"
#include "model/Pack.h"
#include "model/Rule.h"
#include "selftest/TeachChecks.h"
#include "teach/Teach.h"

#include <QFile>
#include <QJsonDocument>
#include <QUrl>

namespace tipwell::TeachChecks {
namespace {

const QString chromeId = QStringLiteral("chromium");
const QString chromeName = QStringLiteral("Chromium");

Rule rule(const QString& role, const std::optional<QString>& label, const std::optional<QString>& domId,
          const QString& keys, const QString& text) {
    Rule r;
    r.role = role;
    r.label = label;
    r.domId = domId;
    r.keys = keys;
    r.text = text;
    return r;
}

Rule named(const QString& label, const QString& keys, const QString& text, const QString& role = AXRole::button()) {
    return rule(role, label, std::nullopt, keys, text);
}

Rule byId(const QString& domId, const QString& keys, const QString& text) {
    return rule(AXRole::button(), std::nullopt, domId, keys, text);
}

Rule archiveRule() { return named(QStringLiteral("Archive"), QStringLiteral("⌘ A"), QStringLiteral("Archive")); }

// Errors are ignored: a check that needs the file then fails on its own.
void writeFile(Store* store, const QString& file, const QByteArray& bytes) {
    if (!store) return;
    QFile out(store->packsDir() + QLatin1Char('/') + file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(bytes);
}

void writePack(Store* store, const QString& file, const Pack& pack) {
    if (const auto bytes = Store::json(pack)) writeFile(store, file, *bytes);
}

void setReadable(Store* store, const QString& file, bool readable) {
    if (!store) return;
    const QFileDevice::Permissions mode =
        readable ? QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther
                 : QFileDevice::Permissions();
    QFile::setPermissions(store->packsDir() + QLatin1Char('/') + file, mode);
}

struct Saved {
    bool ok = false;
    QString file;     // of a success
    QString message;  // of a failure
};

Saved save(Store* store, const Rule& taught, const QString& bundleId, const QString& appName,
           const std::optional<QString>& label = std::nullopt, const std::optional<QString>& site = std::nullopt) {
    if (!store) return {false, {}, QStringLiteral("no store")};
    const auto result = store->saveTaught(taught, bundleId, appName, label, site, false);
    if (!result) return {false, {}, result.message()};
    return {true, result.value(), {}};
}

Saved saveForSite(Store* store, const Rule& taught, const QString& site) {
    return save(store, taught, chromeId, chromeName, std::nullopt, site);
}

std::optional<QByteArray> bytesOf(Store* store, const QString& file) {
    return store ? store->packData(file) : std::nullopt;
}

std::optional<Pack> decoded(Store* store, const QString& file) {
    const auto bytes = bytesOf(store, file);
    return bytes ? Pack::decode(*bytes) : std::nullopt;
}

// The first loaded pack of that file name.
std::optional<Pack> loaded(Store* store, const QString& file) {
    if (!store) return std::nullopt;
    for (const Pack& pack : store->loadPacks().first) {
        if (pack.file == file) return pack;
    }
    return std::nullopt;
}

QString typo(const QString& file) {
    return file + QStringLiteral(" has a typo. Fix it or delete it, then teach again");
}

QString packText(const std::optional<Pack>& pack) {
    if (!pack) return QStringLiteral("nil");
    return QString::fromUtf8(QJsonDocument(pack->toJson()).toJson(QJsonDocument::Compact));
}

QString optionalList(const std::optional<QStringList>& list) { return list ? quoted(*list) : QStringLiteral("nil"); }

QString sitesText(const std::optional<Pack>& pack) { return pack && pack->sites ? quoted(*pack->sites) : quoted({}); }

QStringList labels(const Pack& pack) {
    QStringList out;
    for (const Rule& r : pack.rules) out.append(r.label.value_or(QStringLiteral("?")));
    return out;
}

QString got(const QString& text) { return QStringLiteral("got ") + text; }

QString siteFile(const QString& host) { return QStringLiteral("my-site-") + host + QStringLiteral(".json"); }

bool covers(const Pack& pack, const QString& address) { return pack.covers(QUrl(address)); }

// The same host with its first label in capitals and the others capitalised:
// "MAIL.Example.Com".
QString mixedCase(const QString& host) {
    QStringList labels = host.split(u'.');
    for (qsizetype i = 0; i < labels.size(); ++i) {
        QString& label = labels[i];
        if (i == 0)
            label = label.toUpper();
        else if (!label.isEmpty())
            label[0] = label[0].toUpper();
    }
    return labels.join(u'.');
}

}  // namespace

void untouchable(Checker& check, Store* store) {
    const QString broken = QStringLiteral("my-com.example.broken.json");
    writeFile(store, broken, QByteArrayLiteral("{ oops"));
    Saved saved = save(store, archiveRule(), QStringLiteral("com.example.broken"), QStringLiteral("Broken"));
    check(QStringLiteral("teach won't overwrite a taught pack with a typo"), saved.message == typo(broken),
          [&] { return got(saved.message); });
    check(QStringLiteral("teach leaves the file with a typo alone"),
          bytesOf(store, broken) == QByteArrayLiteral("{ oops"), [] { return QStringLiteral("the file changed"); });

    const QString empty = QStringLiteral("my-com.example.empty.json");
    writeFile(store, empty, QByteArray());
    saved = save(store, archiveRule(), QStringLiteral("com.example.empty"), QStringLiteral("Empty"));
    bool ok = saved.message == typo(empty);
    if (ok) ok = bytesOf(store, empty) == QByteArray();
    check(QStringLiteral("teach won't overwrite an empty taught pack"), ok, [&] { return got(saved.message); });

    const QString wrong = QStringLiteral("my-com.example.wrong.json");
    const QByteArray coffee = QByteArrayLiteral("{\"coffee\": true}");
    writeFile(store, wrong, coffee);
    saved = save(store, archiveRule(), QStringLiteral("com.example.wrong"), QStringLiteral("Wrong"));
    ok = saved.message == typo(wrong);
    if (ok) ok = bytesOf(store, wrong) == coffee;
    check(QStringLiteral("teach won't overwrite a taught file of the wrong shape"), ok,
          [&] { return got(saved.message); });

    const QString locked = QStringLiteral("my-com.example.locked.json");
    Pack lockedPack;
    lockedPack.name = QStringLiteral("Locked");
    lockedPack.apps = QStringList{QStringLiteral("com.example.locked")};
    lockedPack.appName = QStringLiteral("Locked");
    lockedPack.version = 2;
    lockedPack.priority = 20;
    writePack(store, locked, lockedPack);
    setReadable(store, locked, false);
    saved = save(store, archiveRule(), QStringLiteral("com.example.locked"), QStringLiteral("Locked"));
    setReadable(store, locked, true);
    ok = saved.message ==
         QStringLiteral("Couldn't read ") + locked + QStringLiteral(". Check its permissions, then teach again");
    if (ok) {
        const auto pack = decoded(store, locked);
        ok = pack && pack->name == QStringLiteral("Locked");
    }
    check(QStringLiteral("teach leaves an unreadable taught pack alone"), ok, [&] { return got(saved.message); });

    const QString meta = QStringLiteral("my-com.example.meta.json");
    Pack metaPack;
    metaPack.name = QStringLiteral("My own shortcuts");
    metaPack.apps = QStringList{QStringLiteral("com.example.meta")};
    metaPack.appName = QStringLiteral("Meta");
    metaPack.version = 9;
    metaPack.note = QStringLiteral("keep me");
    metaPack.priority = 33;
    metaPack.enableWebAccessibility = true;
    metaPack.rules = {named(QStringLiteral("Old"), QStringLiteral("⌘ O"), QStringLiteral("Old"))};
    writePack(store, meta, metaPack);
    saved = save(store, named(QStringLiteral("New"), QStringLiteral("⌘ N"), QStringLiteral("New")),
                 QStringLiteral("com.example.meta"), QStringLiteral("Meta"));
    const auto kept = decoded(store, meta);
    check(QStringLiteral("teach keeps a taught pack's name, app, version and note"),
          saved.ok && saved.file == meta && kept && kept->name == QStringLiteral("My own shortcuts") &&
              kept->apps == QStringList{QStringLiteral("com.example.meta")} &&
              kept->appName == QStringLiteral("Meta") && kept->version == 9 &&
              kept->note == QStringLiteral("keep me") && kept->priority == 33 && kept->enableWebAccessibility == true &&
              labels(*kept) == QStringList({QStringLiteral("Old"), QStringLiteral("New")}),
          [&] { return got(saved.file + QStringLiteral(" / ") + packText(kept)); });
}

void sitePacks(Checker& check, Store* store) {
    const Rule siteArchive = named(QStringLiteral("Archive"), QStringLiteral("⌥ ⌘ 1"), QStringLiteral("Archive"));
    const Rule send = named(QStringLiteral("Send"), QStringLiteral("⌘ ↩"), QStringLiteral("Send"));
    const QString mixedMail = mixedCase(mailHost);
    const QString prefix = QStringLiteral("My shortcuts – ");

    const Saved mail = saveForSite(store, siteArchive, mailHost);
    const QString mailFile = mail.ok ? mail.file : QStringLiteral("failed");
    check(QStringLiteral("teach saves a web page's shortcut for that site only"),
          mail.ok && mail.file == siteFile(mailHost), [&] { return got(mailFile); });
    const auto mailPack = loaded(store, mailFile);
    check(QStringLiteral("a taught site pack covers just its host"),
          mailPack && mailPack->sites == QStringList{mailHost} && !mailPack->apps, [&] {
              return got(sitesText(mailPack) + QStringLiteral(" / ") +
                         optionalList(mailPack ? mailPack->apps : std::nullopt));
          });
    check(QStringLiteral("a taught site pack is named for the host"), mailPack && mailPack->name == prefix + mailHost,
          [&] { return Checker::gotOptional(mailPack ? std::optional(mailPack->name) : std::nullopt); });

    const Saved news = saveForSite(store, siteArchive, newsHost);
    check(QStringLiteral("another site gets its own taught pack"), news.ok && news.file == siteFile(newsHost),
          [&] { return got(news.ok ? news.file : QStringLiteral("failed")); });

    const struct {
        const char* name;
        QString host;
        QString want;
    } files[] = {
        {"teach names a site pack from its host", mailHost, siteFile(mailHost)},
        {"a site pack file name can't add a folder", QStringLiteral("a/b.example.com"),
         QStringLiteral("my-site-a-b.example.com.json")},
        {"a site pack file name folds the host's case", mixedMail, siteFile(mailHost)},
    };
    for (const auto& row : files) {
        const QString file = Store::taughtSiteFile(row.host);
        check(QString::fromUtf8(row.name), file == row.want, [&] { return got(file); });
    }

    const QUrl page(QStringLiteral("https://") + mixedMail + QStringLiteral(":8443/inbox/42?q=1#frag"));
    const struct {
        const char* name;
        bool browser;
        QUrl url;
        std::optional<QString> want;
    } hosts[] = {
        {"teach takes only the lowercased host from a page address", true, page, mailHost},
        {"teach gives no site to a non-browser", false, page, std::nullopt},
        {"teach gives no site to a page without a host", true, QUrl(QStringLiteral("file:///tmp/page.html")),
         std::nullopt},
        {"teach keeps localhost as a site", true, QUrl(QStringLiteral("http://localhost:3000/x")),
         QStringLiteral("localhost")},
    };
    for (const auto& row : hosts) {
        const std::optional<QString> host = Teach::siteHost(row.browser, row.url);
        check(QString::fromUtf8(row.name), host == row.want, [&] { return Checker::gotOptional(host); });
    }

    Pack workPack;
    workPack.name = QStringLiteral("Work mail");
    workPack.sites = QStringList{workHost};
    workPack.appName = QStringLiteral("Work");
    workPack.version = 4;
    workPack.priority = 42;
    workPack.rules = {named(QStringLiteral("Inbox"), QStringLiteral("⌘ I"), QStringLiteral("Inbox"))};
    writePack(store, siteFile(workHost), workPack);
    saveForSite(store, send, workHost);
    const auto work = loaded(store, siteFile(workHost));
    check(QStringLiteral("teach keeps a site pack's name, sites and version"),
          work && work->name == QStringLiteral("Work mail") && work->sites == QStringList{workHost} &&
              work->version == 4 && work->priority == 42 &&
              labels(*work) == QStringList({QStringLiteral("Inbox"), QStringLiteral("Send")}),
          [&] { return got(packText(work)); });

    bool coversJustWork = false;
    if (work) {
        const struct {
            QString address;
            bool want;
        } addresses[] = {
            {QStringLiteral("https://") + workHost + QStringLiteral("/inbox?q=1"), true},
            {QStringLiteral("https://") + workHost.toUpper() + QStringLiteral(":8443/inbox"), true},
            {QStringLiteral("https://") + otherHost + QStringLiteral("/inbox"), false},
            {QStringLiteral("file:///tmp/inbox.html"), false},
        };
        coversJustWork = std::all_of(std::begin(addresses), std::end(addresses),
                                     [&](const auto& row) { return covers(*work, row.address) == row.want; });
    }
    check(QStringLiteral("a taught site pack covers only its host"), coversJustWork,
          [&] { return got(sitesText(work)); });

    saveForSite(store, send, QStringLiteral("localhost"));
    const auto local = loaded(store, siteFile(QStringLiteral("localhost")));
    check(QStringLiteral("a taught localhost pack covers a port"),
          local && covers(*local, QStringLiteral("http://localhost:3000/x")), [&] { return got(sitesText(local)); });

    saveForSite(store, send, mixedCase(upperHost));
    const auto upper = loaded(store, siteFile(upperHost));
    check(
        QStringLiteral("a site taught with an uppercase host is saved and matched in lowercase"),
        upper && upper->sites == QStringList{upperHost} && upper->name == prefix + upperHost &&
            covers(*upper, QStringLiteral("https://") + upperHost + QStringLiteral("/x")),
        [&] { return got(sitesText(upper) + QStringLiteral(" / ") + (upper ? upper->name : QStringLiteral("nil"))); });
}

void replacing(Checker& check, Store* store) {
    const auto idOrLabel = [](const std::optional<Pack>& pack) {
        QStringList out;
        if (pack) {
            for (const Rule& r : pack->rules) out.append(r.domId.value_or(r.label.value_or(QStringLiteral("?"))));
        }
        return quoted(out);
    };
    const auto oneRule = [](const std::optional<Pack>& pack) -> const Rule* {
        return pack && pack->rules.size() == 1 ? &pack->rules.first() : nullptr;
    };
    const QString archive = QStringLiteral("Archive");
    const QString archiveId = QStringLiteral("archive");
    const QString more = QStringLiteral("More");
    const QString link = AXRole::link();

    save(store, archiveRule(), QStringLiteral("com.example.dupes"), QStringLiteral("Dupes"));
    save(store, byId(archiveId, QStringLiteral("⌥ ⌘ A"), archive), QStringLiteral("com.example.dupes"),
         QStringLiteral("Dupes"), archive);
    auto pack = loaded(store, QStringLiteral("my-com.example.dupes.json"));
    const Rule* only = oneRule(pack);
    check(QStringLiteral("teach replaces a button taught once by name and once by id"),
          only && only->domId == archiveId, [&] { return got(idOrLabel(pack)); });

    save(store, byId(archiveId, QStringLiteral("⌘ A"), archive), QStringLiteral("com.example.reverse"),
         QStringLiteral("Reverse"));
    save(store, named(archive, QStringLiteral("⌥ ⌘ A"), archive), QStringLiteral("com.example.reverse"),
         QStringLiteral("Reverse"), archive);
    pack = loaded(store, QStringLiteral("my-com.example.reverse.json"));
    only = oneRule(pack);
    check(QStringLiteral("teach replaces a button taught once by id and once by name"), only && only->label == archive,
          [&] { return got(idOrLabel(pack)); });

    Pack changed;
    changed.name = QStringLiteral("My shortcuts – Changed");
    changed.apps = QStringList{QStringLiteral("com.example.changed")};
    changed.appName = QStringLiteral("Changed");
    changed.version = 1;
    changed.priority = 20;
    changed.rules = {rule(AXRole::button(), QStringLiteral("Old name"), archiveId, QStringLiteral("⌘ A"),
                          QStringLiteral("Old name"))};
    writePack(store, QStringLiteral("my-com.example.changed.json"), changed);
    save(store, byId(archiveId, QStringLiteral("⌥ ⌘ A"), QStringLiteral("New name")),
         QStringLiteral("com.example.changed"), QStringLiteral("Changed"), QStringLiteral("New name"));
    pack = loaded(store, QStringLiteral("my-com.example.changed.json"));
    only = oneRule(pack);
    check(QStringLiteral("teach replaces an older rule for the same page id"), only && only->domId == archiveId,
          [&] { return got(idOrLabel(pack)); });

    const QString many = QStringLiteral("com.example.many");
    save(store, named(QStringLiteral("ARCHIVE"), QStringLiteral("⌘ A"), QStringLiteral("A")), many,
         QStringLiteral("Many"));
    save(store, byId(archiveId, QStringLiteral("⌘ B"), archive), many, QStringLiteral("Many"), archiveId);
    save(store, named(archive, QStringLiteral("⌘ C"), QStringLiteral("C")), many, QStringLiteral("Many"), archive);
    pack = loaded(store, QStringLiteral("my-com.example.many.json"));
    only = oneRule(pack);
    check(QStringLiteral("teach removes every older copy of a button"), only && only->keys == QStringLiteral("⌘ C"),
          [&] { return got(idOrLabel(pack)); });

    save(store, archiveRule(), QStringLiteral("com.example.other"), QStringLiteral("Other"));
    pack = loaded(store, QStringLiteral("my-com.example.other.json"));
    only = oneRule(pack);
    check(QStringLiteral("the same label in another app is kept"), only && only->label == archive,
          [&] { return got(quoted(pack ? labels(*pack) : QStringList())); });

    saveForSite(store, archiveRule(), siteOneHost);
    saveForSite(store, archiveRule(), siteTwoHost);
    const auto one = loaded(store, siteFile(siteOneHost));
    const auto two = loaded(store, siteFile(siteTwoHost));
    const auto count = [](const std::optional<Pack>& p) { return p ? p->rules.size() : qsizetype(-1); };
    check(QStringLiteral("the same label in another site pack is kept"), count(one) == 1 && count(two) == 1,
          [&] { return QStringLiteral("got %1 / %2").arg(count(one)).arg(count(two)); });

    const QString twins = QStringLiteral("com.example.twins");
    const QString twinsFile = QStringLiteral("my-com.example.twins.json");
    save(store, named(more, QStringLiteral("⌘ M"), more, link), twins, QStringLiteral("Twins"));
    save(store, named(more, QStringLiteral("⌥ ⌘ M"), more), twins, QStringLiteral("Twins"), more);
    pack = loaded(store, twinsFile);
    QStringList roles;
    if (pack) {
        for (const Rule& r : pack->rules) roles.append(r.role.value_or(QStringLiteral("?")));
    }
    check(QStringLiteral("teach keeps a same-named element with another role"),
          roles == QStringList({link, AXRole::button()}), [&] { return got(quoted(roles)); });

    save(store, byId(QStringLiteral("more-2"), QStringLiteral("⌘ 2"), more), twins, QStringLiteral("Twins"), more);
    save(store, named(more, QStringLiteral("⌘ L"), more, link), twins, QStringLiteral("Twins"), more);
    pack = loaded(store, twinsFile);
    QStringList roleKeys;
    if (pack) {
        for (const Rule& r : pack->rules) roleKeys.append(r.role.value_or(QStringLiteral("?")) + u' ' + r.keys);
    }
    check(QStringLiteral("teach replaces only the copy with the same role"),
          roleKeys == QStringList({QStringLiteral("AXButton ⌘ 2"), QStringLiteral("AXLink ⌘ L")}),
          [&] { return got(quoted(roleKeys)); });
}

}  // namespace tipwell::TeachChecks
