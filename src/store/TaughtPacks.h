#pragma once
// Packs of the user's own, one per application or web site: the rules taught
// by clicking, added and taken out.

#include "model/Rule.h"
#include "store/PackError.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tipwell {

class PackFiles;

class TaughtPacks {
public:
    explicit TaughtPacks(PackFiles& packs) : packs_(packs) {}

    PackResult<QString> save(const Rule& rule, const QString& bundleId, const QString& appName,
                             const std::optional<QString>& label, const std::optional<QString>& siteHost,
                             bool describeUI);
    static QString siteFile(const QString& host);
    // Removes the rules at the positions, but only when each of them still has
    // an id among `ruleIds` (the ids of the row the user saw). Writes the pack
    // back, or moves the file to the Trash when no rule is left.
    bool remove(const QString& file, const QList<int>& indices, const QStringList& ruleIds);
    // The single-position form; `ruleId` is the id the caller saw there.
    bool remove(const QString& file, int index, const QString& ruleId);

private:
    PackFiles& packs_;
};

}  // namespace tipwell
