// Block 19's bubble placement, element identity and page-text lines.

#include "model/AXNames.h"
#include "selftest/Blocks.h"

#include "hint/BubblePlacement.h"
#include "model/ElementInfo.h"
#include "model/Rule.h"

#include <optional>

namespace tipwell::SelfTestBlocks {

namespace {

// The panel: a 200 x 50 card inside a margin of 32 on every side.
constexpr double margin = 32;
const QSizeF panel(264, 114);

QRectF card(QPointF cursor, QRectF visible) {
    const QPointF origin = BubblePlacement::origin(panel, cursor, visible, margin);
    return {origin + QPointF(margin, margin), QSizeF(200, 50)};
}

QString rectText(const QRectF& r) {
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

std::optional<Rule> rule(const char* json) { return Rule::decode(QByteArray(json)); }

bool matches(const std::optional<Rule>& r, const ElementInfo& info) {
    return r && r->matches(info, MouseAction::click);
}

}  // namespace

void bubblePlacement(Checker& check) {
    const QRectF screen(0, 0, 1000, 800);
    struct Case {
        const char* name;
        QPointF cursor;
        QRectF visible;
        std::function<bool(const QRectF&)> ok;
    };
    const Case cases[] = {
        {"bubble starts 16 pt right of and below the cursor", {500, 400}, screen,
         [](const QRectF& c) { return c.left() == 516 && c.bottom() == 384; }},
        {"bubble flips left near the right edge", {950, 400}, screen,
         [](const QRectF& c) { return c.right() == 934 && c.bottom() == 384; }},
        {"bubble flips above near the bottom edge", {500, 20}, screen,
         [](const QRectF& c) { return c.top() == 36 && c.left() == 516; }},
        {"bubble stays on the monitor under the cursor", {1790, 590}, QRectF(1000, 0, 800, 600),
         [](const QRectF& c) { return QRectF(1000, 0, 800, 600).contains(c); }},
    };
    for (const Case& c : cases) {
        // Y-up rectangles: "top" is the smaller y here, "bottom" the larger.
        const QRectF got = card(c.cursor, c.visible);
        check(QString::fromUtf8(c.name), c.ok(got), [&] { return rectText(got); });
    }
}

void elementIdentity(Checker& check) {
    const ElementInfo accounts{.role = AXRole::popUpButton(), .title = "Accounts", .parentLabels = {"Manage"}};
    const ElementInfo chatText{.role = AXRole::staticText(), .parentLabels = {"Open Chat"}};
    const ElementInfo problems{.role = AXRole::button(), .title = "2 errors, 1 warning", .domId = "status.problems"};
    const ElementInfo position{.role = AXRole::button(), .title = "Ln 1, Col 1", .domId = "status.editor.selection"};

    const auto manage = rule(R"({ "role": "AXPopUpButton", "label": "Manage", "keys": "⌘ ,", "text": "Manage" })");
    const auto openChat = rule(R"({ "label": "Open Chat", "keys": "⌃ ⌘ I", "text": "Open Chat" })");
    const auto problemsRule =
        rule(R"({ "role": "AXButton", "domId": "status.problems", "keys": "⇧ ⌘ M", "text": "Problems" })");

    check(QStringLiteral("a button isn't taken for the toolbar it sits in"), manage && !matches(manage, accounts));
    check(QStringLiteral("text with no name of its own uses its parent's"), matches(openChat, chatText));
    check(QStringLiteral("id rule survives a name change"), matches(problemsRule, problems));
    check(QStringLiteral("id rule ignores other ids"), problemsRule && !matches(problemsRule, position));
    check(QStringLiteral("named ids are stable"), Rule::isStableId(QStringLiteral("status.problems")) &&
                                                      Rule::isStableId(QStringLiteral("workbench.parts.sidebar")));
    check(QStringLiteral("made-up ids are not"), !Rule::isStableId(QStringLiteral("list_id_3_0")) &&
                                                     !Rule::isStableId(QStringLiteral("ember42")) &&
                                                     !Rule::isStableId(std::nullopt));
    Rule old;
    old.label = QStringLiteral("Explorer");
    old.keys = QStringLiteral("⇧ ⌘ E");
    old.text = QStringLiteral("Explorer");
    check(QStringLiteral("old rules keep their override id"), old.id() == QStringLiteral("|||||Explorer||||Explorer"));
}

void pageText(Checker& check) {
    const ElementInfo page{.role = AXRole::staticText(), .textValue = "Send later"};
    const auto later = rule(R"({ "labelContains": "later", "keys": "⌃ ⌥ 3", "text": "Later" })");
    check(QStringLiteral("page text never trips other rules"), later && !matches(later, page));
}

}  // namespace tipwell::SelfTestBlocks
