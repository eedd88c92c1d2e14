#pragma once
// Rules and rule packs: the one pack format of the whole system.

#include "model/ElementInfo.h"
#include "model/OptionalText.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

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

struct Pack {
    QString name{};
    std::optional<QStringList> apps{};
    std::optional<QStringList> sites{};
    std::optional<QString> appName{};
    std::optional<qint64> version{};
    std::optional<QString> note{};
    std::optional<QString> requiresRunning{};
    std::optional<qint64> priority{};
    std::optional<bool> enableWebAccessibility{};
    QList<Rule> rules{};
    QString file{};  // not in JSON; set by the store

    // Serves every application.
    bool isGlobal() const;
    // One of the pack's sites covers the page at this URL.
    bool covers(const QUrl& url) const;
    // Bundle id to the upper-case letters the packs teach without modifiers.
    static QHash<QString, QSet<QString>> bareLetters(const QList<Pack>& packs);

    QJsonObject toJson() const;
    static std::optional<Pack> fromJson(const QJsonObject& object, QString* error = nullptr);
    // Decodes a pack from the bytes of a JSON document.
    static std::optional<Pack> decode(const QByteArray& bytes, QString* error = nullptr);
};

}  // namespace tipwell
