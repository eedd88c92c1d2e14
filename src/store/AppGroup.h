#pragma once
// The rows of the pack pages: one group per application (or per pack that
// stands alone), its packs, and its shortcut lines with the user's edits.

#include "model/Pack.h"
#include "store/PackOverrides.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tipwell {

struct PackRow {
    enum class Kind { builtIn, imported, taught };

    QString file;  // also the row's identity
    QString name;
    bool enabled = true;
    bool isEdited = false;
    Kind kind = Kind::imported;

    PackRow() = default;
    PackRow(const Pack& pack, bool enabled, bool edited);

    friend bool operator==(const PackRow&, const PackRow&) = default;
};

struct ShortcutRow {
    PackRow pack;
    QList<int> indices;   // positions in the pack file's rules; ascending, never empty
    QStringList ruleIds;  // distinct ids of those rules, in order of first appearance
    QString text;
    QString keys;         // the keys in force, the user's when rebound
    bool enabled = true;  // at least one of its rules is not switched off
    bool edited = false;  // at least one of its rules is rebound

    // The pack file, "#" and the first index: the capture key of the row.
    QString id() const;
    // None for a built-in pack, the pack's name for an imported one, "Yours"
    // for a taught one.
    std::optional<QString> source() const;

    friend bool operator==(const ShortcutRow&, const ShortcutRow&) = default;
};

struct AppGroup {
    QString id;  // bundle id, or "pack:" + file for a pack standing alone
    QString name;
    std::optional<QString> bundleId;
    // Every id the application goes by (its distribution, Flatpak and Snap
    // names), bundleId first; empty for a pack standing alone.
    QStringList bundleIds;
    bool isGlobal = false;
    std::optional<QString> note;
    QList<PackRow> packs;
    QList<ShortcutRow> shortcuts;

    // At least one of its packs is enabled.
    bool enabled() const;
    // At least one of its packs is edited.
    bool isEdited() const;
    // Lines that are enabled and whose pack is enabled.
    qsizetype activeCount() const;

    // The groups of the loaded packs, application groups first, then by name.
    static QList<AppGroup> build(const QList<Pack>& packs, const QStringList& disabled,
                                 const PackOverrides& overrides);

    friend bool operator==(const AppGroup&, const AppGroup&) = default;
};

}  // namespace tipwell
