// Rule matching as the engine does it on a click: every rule of every
// built-in pack against one element.

#include "model/DefaultPacks.h"
#include "model/ElementInfo.h"
#include "model/Pack.h"
#include "model/Rule.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace tipwell;

// Every rule of the 23 built-in packs, decoded once.
const std::vector<Rule>& builtInRules() {
    static const std::vector<Rule> rules = [] {
        std::vector<Rule> out;
        for (const DefaultPacks::Entry& entry : DefaultPacks::all()) {
            const auto pack = Pack::decode(entry.json.toUtf8());
            if (!pack) std::abort();  // a built-in pack that does not decode is a fault elsewhere
            for (const Rule& rule : pack->rules) out.push_back(rule);
        }
        return out;
    }();
    return rules;
}

// A browser's toolbar Back button with a tooltip.
ElementInfo backButton() {
    return ElementInfo{.role = "AXButton",
                       .title = "Back",
                       .help = "Go back to the previous page (⌘[)",
                       .bundleId = "com.apple.Safari",
                       .appName = "Safari",
                       .pid = 4242,
                       .ancestorRoles = {"AXGroup", "AXToolbar", "AXWindow"},
                       .ancestorSubroles = {"", "", "AXStandardWindow"}};
}

int matchAll(const std::vector<Rule>& rules, const ElementInfo& info) {
    int hits = 0;
    for (const Rule& rule : rules) hits += rule.matches(info, MouseAction::click) ? 1 : 0;
    return hits;
}

// One click: a new element, rules loaded (and prepared) long before.
void BM_RuleMatchPerClick(benchmark::State& state) {
    const std::vector<Rule>& rules = builtInRules();
    ElementInfo info = backButton();
    matchAll(rules, info);
    for (auto _ : state) {
        info.matchCache.clear();  // as a freshly read element
        benchmark::DoNotOptimize(matchAll(rules, info));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(rules.size()));
    state.counters["rules"] = double(rules.size());
}
BENCHMARK(BM_RuleMatchPerClick);

// The same element again: only the comparisons themselves.
void BM_RuleMatchSameElement(benchmark::State& state) {
    const std::vector<Rule>& rules = builtInRules();
    const ElementInfo info = backButton();
    matchAll(rules, info);
    for (auto _ : state) benchmark::DoNotOptimize(matchAll(rules, info));
    state.SetItemsProcessed(state.iterations() * int64_t(rules.size()));
}
BENCHMARK(BM_RuleMatchSameElement);

// Nothing prepared on either side: what every click would cost without the
// prepared forms (and what the first click after loading the packs costs).
void BM_RuleMatchNothingPrepared(benchmark::State& state) {
    std::vector<Rule> rules = builtInRules();
    ElementInfo info = backButton();
    for (auto _ : state) {
        state.PauseTiming();
        for (Rule& rule : rules) rule.matchCache.clear();
        info.matchCache.clear();
        state.ResumeTiming();
        benchmark::DoNotOptimize(matchAll(rules, info));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(rules.size()));
}
BENCHMARK(BM_RuleMatchNothingPrepared);

}  // namespace
