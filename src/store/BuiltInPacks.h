#pragma once
// The copies of the built-in packs in Packs/: installed when missing, updated
// when the program carries a newer version (the user's copy kept in
// State/replaced-packs, the user's edits moved to the new rules), and taken
// out once retired.

#include "model/Pack.h"
#include "model/Rule.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace tipwell {

class PackFiles;
class StateFiles;

class BuiltInPacks {
public:
    BuiltInPacks(PackFiles& packs, StateFiles& state) : packs_(packs), state_(state) {}

    // What installing every built-in pack did.
    struct Installed {
        QStringList written;      // paths
        QStringList failedPaths;  // with the error of each
        QStringList errors;
        QStringList failedPacks;  // pack file names
    };
    // Installs and updates every built-in pack and retires the old ones. A
    // pack that cannot be written now stays missing (or old).
    Installed install();

    // Whether a stored built-in pack is older than the one the program carries.
    static bool needsUpdate(const QByteArray& existing, const QString& bundled);

private:
    // What installing one built-in pack did.
    enum class Install { untouched, written, failed };

    // Installs or updates one built-in pack; `replaced` gets the stored copy
    // an update replaced.
    Install installOne(const QString& file, const QString& text, QString* error, std::optional<Pack>* replaced);
    void retire(const QString& file, qint64 lastVersion);
    bool keepReplacedCopy(const QString& file, const QByteArray& bytes);
    // Moves the user's edits of replaced built-in packs to their new rules.
    void carryOverrides(const QList<std::pair<QString, Pack>>& replaced);

    PackFiles& packs_;
    StateFiles& state_;
};

}  // namespace tipwell
