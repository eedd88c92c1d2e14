#include "selftest/PackLookup.h"

#include "model/DefaultPacks.h"
#include "selftest/Checker.h"

namespace tipwell::SelfTestBlocks {

std::optional<Pack> decodeText(const QString& json) { return Pack::decode(json.toUtf8()); }

std::optional<Pack> builtInFile(const QString& file) {
    const QString* json = DefaultPacks::text(file);
    if (!json) return std::nullopt;
    auto pack = decodeText(*json);
    if (pack) pack->file = file;
    return pack;
}

std::optional<Pack> builtInNamed(const QString& name) {
    for (const DefaultPacks::Entry& entry : DefaultPacks::all()) {
        auto pack = decodeText(entry.json);
        if (pack && pack->name == name) {
            pack->file = entry.file;
            return pack;
        }
    }
    return std::nullopt;
}

std::optional<Rule> firstMatch(const std::optional<Pack>& pack, const ElementInfo& info, MouseAction action) {
    if (!pack) return std::nullopt;
    for (const Rule& rule : pack->rules) {
        if (rule.matches(info, action)) return rule;
    }
    return std::nullopt;
}

bool noneMatches(const std::optional<Pack>& pack, const ElementInfo& info, MouseAction action) {
    return pack && !firstMatch(pack, info, action);
}

QList<Rule> allMatches(const std::optional<Pack>& pack, const ElementInfo& info) {
    QList<Rule> out;
    if (!pack) return out;
    for (const Rule& rule : pack->rules) {
        if (rule.matches(info, MouseAction::click)) out.append(rule);
    }
    return out;
}

QString gotKeys(const std::optional<Rule>& rule) {
    return Checker::gotOptional(rule ? std::optional<QString>(rule->keys) : std::nullopt);
}

}  // namespace tipwell::SelfTestBlocks
