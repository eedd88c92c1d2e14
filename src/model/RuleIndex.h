#pragma once
// Which rules of a list may describe an element, found without trying every
// rule: a rule with a title can only match an element of that title, one
// with a DOM id only that id, one with roles only those roles. Each rule is
// filed under the first of these it has; the rest are tried for every
// element. The candidates come back in the list's order, so the first of
// them that matches is the first rule of the list that matches.
//
// Built once per list; read-only afterwards, so any thread may ask.

#include "model/ElementInfo.h"

#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

namespace tipwell {

struct Pack;
struct Rule;

class RuleIndex {
public:
    explicit RuleIndex(const QList<Rule>& rules);
    // The same, given up (nothing) as soon as `stop` is seen set: a reload
    // that came meanwhile has made this index useless.
    static std::unique_ptr<const RuleIndex> build(const QList<Rule>& rules, const std::atomic<bool>& stop);

    // The positions of the rules that may match `info`, ascending. Every rule
    // whose matches() holds for `info` is among them.
    std::vector<qsizetype> candidates(const ElementInfo& info) const;

    // Below this many rules a plain scan is as quick.
    static constexpr qsizetype worthFrom = 64;

    // Indexes built ahead, each by the address of the rules it files (the
    // list's data, which its copies share).
    using Built = QHash<const Rule*, std::shared_ptr<const RuleIndex>>;
    // The index of every pack worth one, `stop` as for build().
    static Built forPacks(const QList<Pack>& packs, const std::atomic<bool>& stop);

private:
    RuleIndex() = default;
    // Files the rules; false once `stop` is seen set.
    bool add(const QList<Rule>& rules, const std::atomic<bool>* stop);

    QHash<QString, std::vector<qsizetype>> byTitle_;  // lower-cased title
    QHash<QString, std::vector<qsizetype>> byDomId_;
    QHash<QString, std::vector<qsizetype>> byRole_;   // one entry per role piece
    std::vector<qsizetype> always_;
};

}  // namespace tipwell
