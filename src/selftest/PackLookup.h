#pragma once
// What several self-test blocks ask of the built-in packs: a pack decoded from
// its text, and the rules that match an element.

#include "model/ElementInfo.h"
#include "model/Pack.h"
#include "model/Rule.h"

#include <QList>
#include <QString>

#include <optional>

namespace tipwell::SelfTestBlocks {

// A pack decoded from the UTF-8 bytes of a JSON text.
std::optional<Pack> decodeText(const QString& json);
// The built-in pack stored under this file name, with its file set.
std::optional<Pack> builtInFile(const QString& file);
// The built-in pack with this name, with its file set.
std::optional<Pack> builtInNamed(const QString& name);

// The first rule of the pack, in pack order, that matches the element.
std::optional<Rule> firstMatch(const std::optional<Pack>& pack, const ElementInfo& info,
                               MouseAction action = MouseAction::click);
// The pack decoded and none of its rules matches.
bool noneMatches(const std::optional<Pack>& pack, const ElementInfo& info, MouseAction action = MouseAction::click);
// Every rule that matches a click, in pack order.
QList<Rule> allMatches(const std::optional<Pack>& pack, const ElementInfo& info);
// "got <keys>" or "got nil".
QString gotKeys(const std::optional<Rule>& rule);

}  // namespace tipwell::SelfTestBlocks
