#pragma once
// What the engine's readers of accessibility elements share: the attribute
// and role names they ask for and the small readers built on AX's. Only the
// engine's AX files include it.

#include "engine/AX.h"

#include "model/AXNames.h"
#include "model/Text.h"
#include "platform/Platform.h"

namespace tipwell::AX::Detail {

inline Accessibility& ax() { return *Platform::current().accessibility; }

// A string cut to the cap without splitting a surrogate pair.
inline QString capped(const QString& s) {
    if (s.size() <= maxStringLength) return s;
    qsizetype cut = maxStringLength;
    if (s.at(cut - 1).isHighSurrogate()) --cut;
    return s.left(cut);
}

// The attribute when it is a string with something left after trimming
// spaces and tabs; as read otherwise (untrimmed), in NFC.
inline std::optional<QString> nonBlank(const AXElement& e, const QString& attribute) {
    std::optional<QString> s = string(e, attribute);
    if (!s || Text::isBlank(*s)) return std::nullopt;
    return Text::nfc(*s);
}

inline std::optional<AXElement> parentOf(const AXElement& e) { return element(e, AXAttribute::parent()); }

}  // namespace tipwell::AX::Detail
