#pragma once
// Rules and rule packs: the one pack format of the whole system.

#include "model/ElementInfo.h"
#include "model/OptionalText.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tipwell {

// The rule's texts in the forms matching compares; built by Rule::matches.
struct RuleMatchForms;

struct Rule {
    std::optional<MouseAction> on{};
    OptionalText role{};
    OptionalText subrole{};
    OptionalText title{};
    OptionalText titleContains{};
    OptionalText label{};
    OptionalText labelContains{};
    OptionalText domId{};
    OptionalText inside{};
    OptionalText outside{};
    OptionalText insideId{};
    OptionalText insideSubrole{};
    OptionalText domClass{};
    OptionalText nearButton{};
    OptionalText needs{};
    OptionalText requiresRunning{};
    OptionalText liveKeys{};
    OptionalText menu{};
    OptionalText menuApp{};
    QString keys{};
    QString text{};

    // Filled by matches() so that the rule's texts are normalised once, not
    // on every click. Never set by hand; not part of the rule's value.
    DerivedCache<RuleMatchForms> matchCache{};

    // Whether the rule describes this element for this gesture.
    bool matches(const ElementInfo& info, MouseAction action) const;

    // The identity text by which overrides and pack-page rows refer to a rule.
    QString id() const;

    // Whether a DOM id may be written into a rule.
    static bool isStableId(const std::optional<QString>& id);

    // The most characters of a text compared with an element's labels
    // (title, titleContains, label, labelContains, nearButton). A label is a
    // name: the built-in packs' longest is 28 and a taught one at most 60, so
    // 200 leaves room for any real one, while every such text is searched for
    // a shortcut and folded once per rule.
    static constexpr qsizetype maxLabelLength = 200;

    QJsonObject toJson() const;
    static std::optional<Rule> fromJson(const QJsonValue& value, QString* error = nullptr);
    // The same into a rule made in place (a pack's list: no copy of the
    // rule); false, with the rule partly filled, when the value is no rule.
    static bool readInto(Rule& rule, const QJsonValue& value, QString* error = nullptr);
    // Decodes one rule from the bytes of a JSON object.
    static std::optional<Rule> decode(const QByteArray& bytes, QString* error = nullptr);

    friend bool operator==(const Rule& a, const Rule& b) = default;
};

}  // namespace tipwell
