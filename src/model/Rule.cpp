#include "model/Rule.h"

#include "model/AXNames.h"
#include "model/Json.h"
#include "model/ShortcutText.h"
#include "model/Text.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace tipwell {

// ---------------------------------------------------------------------------
// Forms derived once per rule and once per element.

namespace {

// The text without a shortcut written into it (unless nothing else is left),
// lower-cased.
QString normalForm(const QString& text) {
    const auto match = ShortcutText::find(text);
    return Text::lowercased(match && !match->label.isEmpty() ? match->label : text);
}

// The second chance for labels such as "Back, go to the previous page": the
// part before the first ", ", when something is left of it.
QString beforeComma(const QString& normal) {
    const qsizetype comma = normal.indexOf(QStringLiteral(", "));
    if (comma < 0) return normal;
    QString head = Text::trimSpacesTabs(normal.left(comma));
    return head.isEmpty() ? normal : head;
}

QString foldedForm(const QString& text) { return Text::nfc(Text::folded(text)); }

// Exact search in texts that are folded already. Labels and needles are
// short, so a plain scan for the first unit beats any prepared search.
bool containsExactly(QStringView haystack, QStringView needle) {
    const qsizetype n = needle.size();
    if (n == 0) return true;
    const char16_t* h = haystack.utf16();
    const char16_t* w = needle.utf16();
    const char16_t first = w[0];
    const size_t restBytes = size_t(n - 1) * sizeof(char16_t);
    for (qsizetype at = 0, last = haystack.size() - n; at <= last; ++at) {
        if (h[at] == first && std::memcmp(h + at + 1, w + 1, restBytes) == 0) return true;
    }
    return false;
}

// One bit per pair of neighbouring units. A text can only contain a needle
// whose bits it has all of, which settles most searches without a scan.
quint64 pairBits(QStringView text) {
    quint64 bits = 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        bits |= quint64(1) << ((text[i - 1].unicode() * 31u + text[i].unicode()) & 63u);
    }
    return bits;
}

// A text folded for "contains, ignoring case".
struct Folded {
    QString text;
    quint64 pairs = 0;

    Folded() = default;
    explicit Folded(const QString& raw) : text(foldedForm(raw)), pairs(pairBits(text)) {}

    bool contains(const Folded& needle) const {
        return (pairs & needle.pairs) == needle.pairs && containsExactly(text, needle.text);
    }
};

// Equality that answers at once for copies of the same text, which is what
// the prepared forms are checked against. Texts that share their data hold
// the same characters: Qt never changes shared data in place.
inline bool same(const QString& a, const QString& b) { return a.isSharedWith(b) || a == b; }
template <class Optional>
    requires(!std::same_as<Optional, QString> && !std::same_as<Optional, QStringList>)
inline bool same(const Optional& a, const Optional& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || same(*a, *b);
}
inline bool same(const QStringList& a, const QStringList& b) { return a.isSharedWith(b) || a == b; }

struct LabelForm {
    QString normal;
    QString cut;    // beforeComma(normal)
    Folded folded;  // for "contains, ignoring case"

    explicit LabelForm(const QString& text) : normal(normalForm(text)), cut(beforeComma(normal)), folded(text) {}
};

// A needle for "contains, ignoring case"; an empty one matches nothing.
struct Needle {
    Folded folded;
    bool empty = true;

    Needle() = default;
    explicit Needle(const std::optional<QString>& text)
        : folded(text.value_or(QString())), empty(!text || text->isEmpty()) {}

    bool foundIn(const Folded& haystack) const { return !empty && haystack.contains(folded); }
};

}  // namespace

struct RuleMatchForms {
    // What the forms were built from.
    OptionalText title, titleContains, label, labelContains, nearButton;

    QString lowerTitle;
    Needle titleNeedle;
    QString labelNormal, labelCut;
    Needle labelNeedle;
    QString lowerNearButton;

    explicit RuleMatchForms(const Rule& rule)
        : title(rule.title), titleContains(rule.titleContains), label(rule.label),
          labelContains(rule.labelContains), nearButton(rule.nearButton) {
        if (title) lowerTitle = Text::lowercased(*title);
        titleNeedle = Needle(titleContains);
        if (label) {
            labelNormal = normalForm(*label);
            labelCut = beforeComma(labelNormal);
        }
        labelNeedle = Needle(labelContains);
        if (nearButton) lowerNearButton = Text::lowercased(*nearButton);
    }

    bool fits(const Rule& rule) const {
        return same(title, rule.title) && same(titleContains, rule.titleContains) && same(label, rule.label) &&
               same(labelContains, rule.labelContains) && same(nearButton, rule.nearButton);
    }
};

struct ElementMatchForms {
    // What the forms were built from.
    std::optional<QString> title, detail, help, textValue;
    QStringList parentLabels, nearbyButtons;

    QString lowerTitle;   // an absent title counts as empty
    Folded foldedTitle;
    std::vector<LabelForm> labels;    // ElementInfo::labels(), in order
    std::optional<LabelForm> value;   // the static text's value
    std::vector<QString> buttonNormals;

    explicit ElementMatchForms(const ElementInfo& info)
        : title(info.title), detail(info.detail), help(info.help), textValue(info.textValue),
          parentLabels(info.parentLabels), nearbyButtons(info.nearbyButtons) {
        if (title) {
            lowerTitle = Text::lowercased(*title);
            foldedTitle = Folded(*title);
        }
        const QStringList all = info.labels();
        labels.reserve(size_t(all.size()));
        for (const QString& text : all) labels.emplace_back(text);
        if (textValue) value.emplace(*textValue);
        buttonNormals.reserve(size_t(nearbyButtons.size()));
        for (const QString& button : nearbyButtons) buttonNormals.push_back(normalForm(button));
    }

    bool fits(const ElementInfo& info) const {
        return same(title, info.title) && same(detail, info.detail) && same(help, info.help) &&
               same(textValue, info.textValue) && same(parentLabels, info.parentLabels) &&
               same(nearbyButtons, info.nearbyButtons);
    }
};

namespace {

// Whether `hit` holds for one of the non-empty, vertical-bar separated pieces.
// Walked by hand: most lists are one name, and this runs for every rule.
template <class Hit>
bool anyPiece(QStringView list, Hit hit) {
    qsizetype start = 0;
    for (qsizetype i = 0; i <= list.size(); ++i) {
        if (i < list.size() && list[i] != u'|') continue;
        if (i > start && hit(list.sliced(start, i - start))) return true;
        start = i + 1;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Matching

bool Rule::matches(const ElementInfo& info, MouseAction action) const {
    // Every condition must hold and none has side effects, so the cheap
    // comparisons go first: a rule that fails there touches no text.
    if (on.value_or(MouseAction::click) != action) return false;
    if (role && !anyPiece(*role, [&](QStringView piece) { return piece == info.role; })) return false;
    if (subrole && !(info.subrole && *info.subrole == *subrole)) return false;
    if (domId && !(info.domId && *info.domId == *domId)) return false;
    if (inside && !info.ancestorRoles.contains(*inside)) return false;
    if (outside && anyPiece(*outside, [&](QStringView piece) { return info.ancestorRoles.contains(piece); }))
        return false;
    if (insideId && !info.ancestorIds.contains(*insideId)) return false;
    if (insideSubrole && !info.ancestorSubroles.contains(*insideSubrole)) return false;
    if (domClass && !info.domClasses.contains(*domClass)) return false;
    if (!title && !titleContains && !label && !labelContains && !nearButton) return true;

    // The texts, compared in the forms prepared once per rule and per element.
    const RuleMatchForms& mine = matchCache.of(*this);
    const ElementMatchForms& its = info.matchCache.of(info);

    if (title && mine.lowerTitle != its.lowerTitle) return false;
    if (titleContains && !mine.titleNeedle.foundIn(its.foldedTitle)) return false;

    // The text of a static text element is its value.
    static const QString staticText = AXRole::staticText();
    const LabelForm* extra = (its.value && role && *role == staticText) ? &*its.value : nullptr;

    if (label) {
        auto agrees = [&](const LabelForm& entry) {
            return entry.normal == mine.labelNormal || entry.cut == mine.labelCut;
        };
        bool found = false;
        for (const LabelForm& entry : its.labels) {
            if (agrees(entry)) { found = true; break; }
        }
        if (!found && !(extra && agrees(*extra))) return false;
    }

    if (labelContains) {
        bool found = false;
        for (const LabelForm& entry : its.labels) {
            if (mine.labelNeedle.foundIn(entry.folded)) { found = true; break; }
        }
        if (!found && !(extra && mine.labelNeedle.foundIn(extra->folded))) return false;
    }

    if (nearButton) {
        // Only for an element without labels of its own.
        if (!its.labels.empty() || its.buttonNormals.empty()) return false;
        bool found = false;
        for (const QString& button : its.buttonNormals) {
            if (button == mine.lowerNearButton) { found = true; break; }
        }
        if (!found) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Stable DOM ids

bool Rule::isStableId(const std::optional<QString>& id) {
    if (!id || id->isEmpty()) return false;
    if (Text::graphemeCount(*id) > 60) return false;
    if (Text::containsNumeric(*id)) return false;
    // Ids that web frameworks generate afresh on every render.
    static const QRegularExpression reactId(
        QStringLiteral("(:[rR][0-9a-z]*:|«[rR][0-9a-z]*»|_[rR]_[0-9a-z]+_)"));
    return !reactId.match(*id).hasMatch();
}

// ---------------------------------------------------------------------------
// JSON

namespace {

// The optional text fields in declaration order, after `on`.
struct TextField {
    const char16_t* key;
    OptionalText Rule::*member;
};

const std::array<TextField, 18>& textFields() {
    static const std::array<TextField, 18> fields = {{
        {u"role", &Rule::role},
        {u"subrole", &Rule::subrole},
        {u"title", &Rule::title},
        {u"titleContains", &Rule::titleContains},
        {u"label", &Rule::label},
        {u"labelContains", &Rule::labelContains},
        {u"domId", &Rule::domId},
        {u"inside", &Rule::inside},
        {u"outside", &Rule::outside},
        {u"insideId", &Rule::insideId},
        {u"insideSubrole", &Rule::insideSubrole},
        {u"domClass", &Rule::domClass},
        {u"nearButton", &Rule::nearButton},
        {u"needs", &Rule::needs},
        {u"requiresRunning", &Rule::requiresRunning},
        {u"liveKeys", &Rule::liveKeys},
        {u"menu", &Rule::menu},
        {u"menuApp", &Rule::menuApp},
    }};
    return fields;
}

bool fail(QString* error, const QString& message) {
    if (error) *error = message;
    return false;
}

}  // namespace

QJsonObject Rule::toJson() const {
    QJsonObject object;
    if (on) object.insert(QStringLiteral("on"), MouseActions::name(*on));
    for (const TextField& field : textFields()) {
        if (const auto& value = this->*field.member) object.insert(QString::fromUtf16(field.key), *value);
    }
    object.insert(QStringLiteral("keys"), keys);
    object.insert(QStringLiteral("text"), text);
    return object;
}

std::optional<Rule> Rule::fromJson(const QJsonValue& value, QString* error) {
    Rule rule;
    if (!readInto(rule, value, error)) return std::nullopt;
    return rule;
}

bool Rule::readInto(Rule& rule, const QJsonValue& value, QString* error) {
    if (!value.isObject()) return fail(error, QStringLiteral("a rule must be a JSON object"));
    Json::Reader reader(value.toObject());
    if (const auto name = reader.optString(u"on")) {
        rule.on = MouseActions::fromName(*name);
        if (!rule.on) {
            reader.fail(QStringLiteral("\"on\" must be one of click, doubleClick, rightClick, drag, "
                                       "focusWindow, focusMonitor, focusText"));
        }
    }
    for (const TextField& field : textFields()) {
        if (!reader.ok()) break;
        rule.*field.member = reader.optString(field.key);
    }
    for (const auto member : {&Rule::title, &Rule::titleContains, &Rule::label, &Rule::labelContains,
                              &Rule::nearButton}) {
        if (!reader.ok()) break;
        const OptionalText& text = rule.*member;
        // A character is at least one code unit, so only long texts are counted.
        if (text && text->size() > maxLabelLength && Text::graphemeCount(*text) > maxLabelLength) {
            const auto field = std::find_if(textFields().begin(), textFields().end(),
                                             [&](const TextField& f) { return f.member == member; });
            reader.fail(QStringLiteral("\"%1\" is longer than %2 characters")
                            .arg(QString::fromUtf16(field->key))
                            .arg(maxLabelLength));
        }
    }
    for (const auto& [key, member] : {std::pair{u"keys", &Rule::keys}, std::pair{u"text", &Rule::text}}) {
        if (!reader.ok()) break;
        // The loader and the import check name the missing key in this form.
        if (!reader.has(key)) return fail(error, QStringLiteral("missing \"%1\"").arg(QStringView(key)));
        rule.*member = reader.string(key);
    }
    // Every key cap is drawn in the bubble: thousands of them made a window
    // wider than any screen. A few chords of a few modifiers and a key fit.
    constexpr int maxKeyCaps = 16;
    constexpr qsizetype maxKeysLength = 64;
    if (reader.ok() && rule.keys.size() > maxKeysLength && Text::graphemeCount(rule.keys) > maxKeysLength) {
        reader.fail(QStringLiteral("\"keys\" is longer than %1 characters").arg(maxKeysLength));
    } else if (reader.ok() && KeyCaps::split(rule.keys).size() > maxKeyCaps) {
        reader.fail(QStringLiteral("\"keys\" holds more than %1 keys").arg(maxKeyCaps));
    }
    if (!reader.ok()) return fail(error, reader.error());
    return true;
}

std::optional<Rule> Rule::decode(const QByteArray& bytes, QString* error) {
    const auto object = Json::parseObject(bytes, error);
    if (!object) return std::nullopt;
    return fromJson(QJsonValue(*object), error);
}

}  // namespace tipwell
