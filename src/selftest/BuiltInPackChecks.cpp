#include "selftest/Blocks.h"

#include "model/DefaultPacks.h"
#include "model/Pack.h"

#include <optional>
#include <vector>

namespace tipwell::SelfTestBlocks {

void builtInPacks(Checker& check) {
    const QList<DefaultPacks::Entry>& packs = DefaultPacks::all();
    std::vector<std::optional<Pack>> decoded;
    decoded.reserve(static_cast<size_t>(packs.size()));
    for (const DefaultPacks::Entry& entry : packs) decoded.push_back(Pack::decode(entry.json.toUtf8()));

    // Every "loads" line comes before the first "has a version" line.
    for (qsizetype i = 0; i < packs.size(); ++i) {
        const std::optional<Pack>& pack = decoded[static_cast<size_t>(i)];
        check(QStringLiteral("bundled pack ") + packs[i].file + QStringLiteral(" loads"),
              pack && !pack->rules.isEmpty());
    }
    for (qsizetype i = 0; i < packs.size(); ++i) {
        const std::optional<Pack>& pack = decoded[static_cast<size_t>(i)];
        check(QStringLiteral("bundled pack ") + packs[i].file + QStringLiteral(" has a version"),
              pack && pack->version && *pack->version > 0);
    }
}

}  // namespace tipwell::SelfTestBlocks
