#include "model/RuleIndex.h"

#include "model/Pack.h"
#include "model/Rule.h"
#include "model/Text.h"

#include <algorithm>

namespace tipwell {

RuleIndex::RuleIndex(const QList<Rule>& rules) { add(rules, nullptr); }

std::unique_ptr<const RuleIndex> RuleIndex::build(const QList<Rule>& rules, const std::atomic<bool>& stop) {
    std::unique_ptr<RuleIndex> index(new RuleIndex());
    if (!index->add(rules, &stop)) return nullptr;
    return index;
}

RuleIndex::Built RuleIndex::forPacks(const QList<Pack>& packs, const std::atomic<bool>& stop) {
    Built built;
    for (const Pack& pack : packs) {
        const Rule* key = pack.rules.constData();
        if (pack.rules.size() < worthFrom || built.contains(key)) continue;
        std::shared_ptr<const RuleIndex> index = build(pack.rules, stop);
        if (!index) return {};
        built.insert(key, std::move(index));
    }
    return built;
}

bool RuleIndex::add(const QList<Rule>& rules, const std::atomic<bool>* stop) {
    // Looked at every few thousand rules: often enough that a build of
    // 100,000 stops within a millisecond or two.
    constexpr qsizetype stopCheckEvery = 2048;
    for (qsizetype i = 0; i < rules.size(); ++i) {
        if (stop && i % stopCheckEvery == 0 && stop->load(std::memory_order_relaxed)) return false;
        const Rule& rule = rules[i];
        if (rule.title) {
            // matches() compares the lower-cased titles; an absent element
            // title counts as empty.
            byTitle_[Text::lowercased(*rule.title)].push_back(i);
        } else if (rule.domId) {
            byDomId_[*rule.domId].push_back(i);
        } else if (rule.role) {
            // The element's role must equal one of the non-empty pieces; a
            // rule with none can never match and is filed nowhere.
            const QString& list = *rule.role;
            for (const QString& piece : list.split(u'|', Qt::SkipEmptyParts)) {
                std::vector<qsizetype>& bucket = byRole_[piece];
                if (bucket.empty() || bucket.back() != i) bucket.push_back(i);
            }
        } else {
            always_.push_back(i);
        }
    }
    return !(stop && stop->load(std::memory_order_relaxed));
}

std::vector<qsizetype> RuleIndex::candidates(const ElementInfo& info) const {
    static const std::vector<qsizetype> none;
    auto find = [](const QHash<QString, std::vector<qsizetype>>& map, const QString& key) -> const std::vector<qsizetype>& {
        auto it = map.constFind(key);
        return it == map.constEnd() ? none : *it;
    };
    const std::vector<qsizetype>& titled =
        byTitle_.isEmpty() ? none : find(byTitle_, info.title ? Text::lowercased(*info.title) : QString());
    const std::vector<qsizetype>& withId = info.domId ? find(byDomId_, *info.domId) : none;
    const std::vector<qsizetype>& withRole = find(byRole_, info.role);

    // Each rule sits in one list (a rule with several roles in several
    // lists, of which one element's role picks one), so merging keeps each once.
    std::vector<qsizetype> out;
    out.reserve(titled.size() + withId.size() + withRole.size() + always_.size());
    std::vector<qsizetype> two;
    two.reserve(titled.size() + withId.size());
    std::merge(titled.begin(), titled.end(), withId.begin(), withId.end(), std::back_inserter(two));
    std::vector<qsizetype> three;
    three.reserve(withRole.size() + always_.size());
    std::merge(withRole.begin(), withRole.end(), always_.begin(), always_.end(), std::back_inserter(three));
    std::merge(two.begin(), two.end(), three.begin(), three.end(), std::back_inserter(out));
    return out;
}

}  // namespace tipwell
