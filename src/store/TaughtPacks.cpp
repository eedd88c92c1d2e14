#include "store/TaughtPacks.h"

#include "model/GuardedFile.h"
#include "model/Text.h"
#include "store/PackFiles.h"
#include "store/StoreFiles.h"

#include <algorithm>

namespace tipwell {
namespace {

using ReadResult = GuardedFile::Result;

// Whether two labels name the same thing: lower-cased, and cut at the first
// ", " when something is left before it.
QString labelKey(const QString& label) {
    const QString lower = Text::lowercased(label);
    const qsizetype comma = lower.indexOf(QStringLiteral(", "));
    if (comma >= 0) {
        const QString head = Text::trimSpacesTabs(lower.left(comma));
        if (!head.isEmpty()) return head;
    }
    return lower;
}

// Whether the new rule takes the place of an older rule for the same element.
bool replaces(const Rule& old, const Rule& taught, const std::optional<QString>& key) {
    if (old.role != taught.role) return false;
    if (taught.domId && old.domId == taught.domId) return true;
    if (old.domId == taught.domId) {
        if (!old.label && !taught.label) return true;
        if (old.label && taught.label && labelKey(*old.label) == labelKey(*taught.label)) return true;
    }
    if (key && old.label && labelKey(*old.label) == *key) return true;
    if (key && old.domId && labelKey(old.text) == *key) return true;
    return false;
}

const QString& namePrefix() {
    static const QString prefix = QStringLiteral("My shortcuts \u2013 ");
    return prefix;
}

}  // namespace

QString TaughtPacks::siteFile(const QString& host) {
    return QStringLiteral("my-site-") + StoreFiles::namePart(Text::lowercased(host)) + QStringLiteral(".json");
}

PackResult<QString> TaughtPacks::save(const Rule& rule, const QString& bundleId, const QString& appName,
                                      const std::optional<QString>& label,
                                      const std::optional<QString>& siteHost, bool describeUI) {
    const QString file = siteHost ? siteFile(*siteHost)
                                  : QStringLiteral("my-") + StoreFiles::namePart(bundleId) + QStringLiteral(".json");
    const PackError cantSave{QStringLiteral("Couldn't save ") + file};
    // A blank id or host would name a pack for nothing in particular.
    if (Text::isBlank(siteHost ? *siteHost : bundleId)) return cantSave;
    const auto path = packs_.packPath(file);
    if (!path) return cantSave;

    Pack pack;
    const ReadResult stored = GuardedFile::read(*path, StoreFiles::maxFileBytes);
    if (stored.status == ReadResult::Status::missing) {
        if (siteHost) {
            const QString host = Text::lowercased(*siteHost);
            pack.name = namePrefix() + host;
            pack.sites = QStringList{host};
            pack.appName = host;
        } else {
            pack.name = namePrefix() + appName;
            pack.apps = QStringList{bundleId};
            pack.appName = appName;
        }
        pack.version = 1;
        pack.priority = 20;
    } else if (!stored.ok()) {
        return PackError{QStringLiteral("Couldn't read ") + file + QStringLiteral(". Check its permissions, then teach again")};
    } else {
        // A file the user cannot have meant to lose is never overwritten.
        auto decoded = Pack::decode(stored.bytes);
        if (!decoded) return PackError{file + QStringLiteral(" has a typo. Fix it or delete it, then teach again")};
        pack = std::move(*decoded);
    }

    std::optional<QString> key;
    if (label && !label->isEmpty()) key = labelKey(*label);
    pack.rules.erase(std::remove_if(pack.rules.begin(), pack.rules.end(),
                                    [&](const Rule& old) { return replaces(old, rule, key); }),
                     pack.rules.end());
    pack.rules.append(rule);
    if (describeUI && !siteHost) pack.enableWebAccessibility = true;

    if (!packs_.write(pack, file)) return cantSave;
    return file;
}

bool TaughtPacks::remove(const QString& file, const QList<int>& indices, const QStringList& ruleIds) {
    const auto path = packs_.packPath(file);
    if (!path || indices.isEmpty()) return false;
    const ReadResult stored = GuardedFile::read(*path, StoreFiles::maxFileBytes);
    if (!stored.ok()) return false;
    auto pack = Pack::decode(stored.bytes);
    if (!pack) return false;

    for (int index : indices) {
        if (index < 0 || index >= pack->rules.size()) return false;
        // The file may have changed since the row was built: never take a rule
        // the user did not see.
        if (!ruleIds.contains(pack->rules.at(index).id())) return false;
    }
    QList<int> order = indices;
    std::sort(order.begin(), order.end(), std::greater<int>());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    for (int index : order) pack->rules.removeAt(index);

    if (!pack->rules.isEmpty()) return packs_.write(*pack, file);
    return packs_.removePack(file);
}

bool TaughtPacks::remove(const QString& file, int index, const QString& ruleId) {
    return remove(file, QList<int>{index}, QStringList{ruleId});
}

}  // namespace tipwell
