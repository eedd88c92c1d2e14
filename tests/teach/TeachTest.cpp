// The pure decisions of teaching: what a click names, which keys are taken,
// the texts the user reads, menu clashes, the saved rule and the hot key.

#include "teach/Teach.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tipwell {
namespace {

const QString mail = QStringLiteral("com.example.mail");

// One readable line per pick: the kind, and for a target every field.
std::string describe(const Teach::Pick& pick) {
    switch (pick.kind) {
    case Teach::Pick::Kind::askToDescribe:
        return "ask";
    case Teach::Pick::Kind::unnamed:
        return "unnamed";
    case Teach::Pick::Kind::tooLong:
        return "tooLong";
    case Teach::Pick::Kind::ignore:
        return "ignore";
    case Teach::Pick::Kind::target:
        break;
    }
    if (!pick.target) return "target without a value";
    const TeachTarget& t = *pick.target;
    const auto opt = [](const std::optional<QString>& s) { return s ? *s : QStringLiteral("-"); };
    return QStringLiteral("role=%1 label=%2 id=%3 text=%4 textBox=%5")
        .arg(opt(t.role), t.label, opt(t.domId), t.text, t.isTextBox ? QStringLiteral("yes") : QStringLiteral("no"))
        .toStdString();
}

}  // namespace

void PrintTo(const TeachTarget& t, std::ostream* out) {
    *out << describe(Teach::Pick::of(t)) << " bundle=" << t.bundleId.toStdString() << " app=" << t.appName.toStdString()
         << " site=" << t.siteHost.value_or(QStringLiteral("-")).toStdString() << " pid=" << t.pid;
}

namespace {

ElementInfo named(const QString& role, const QString& title) {
    return {.role = role, .title = title, .bundleId = mail, .pid = 7};
}

TEST(TeachPick, OnlyAClickOrAFocusIntoATextBoxIsTaught) {
    for (MouseAction action : {MouseAction::doubleClick, MouseAction::rightClick, MouseAction::drag,
                               MouseAction::focusWindow, MouseAction::focusMonitor}) {
        SCOPED_TRACE(MouseActions::name(action).toStdString());
        EXPECT_EQ(Teach::pick(named(QStringLiteral("AXButton"), QStringLiteral("Archive")), action,
                              QStringLiteral("Mail"), std::nullopt, true),
                  Teach::Pick::ignore());
    }
    for (MouseAction action : {MouseAction::click, MouseAction::focusText}) {
        EXPECT_EQ(describe(Teach::pick(named(QStringLiteral("AXButton"), QStringLiteral("Archive")), action,
                                       QStringLiteral("Mail"), std::nullopt, false)),
                  "role=AXButton label=Archive id=- text=Archive textBox=no");
    }
}

TEST(TeachPick, TargetCarriesTheCallersNameSiteAndTheElementsProcess) {
    ElementInfo info = named(QStringLiteral("AXTextField"), QStringLiteral("To"));
    info.subrole = QStringLiteral("AXSearchField");
    info.appName = QStringLiteral("Mail.app as read");
    const Teach::Pick pick =
        Teach::pick(info, MouseAction::focusText, QStringLiteral("Mail"), QStringLiteral("mail.example.com"), false);
    ASSERT_TRUE(pick.target);
    EXPECT_EQ(*pick.target,
              (TeachTarget{mail, QStringLiteral("Mail"), QStringLiteral("AXTextField"), QStringLiteral("To"),
                           std::nullopt, QStringLiteral("To"), QStringLiteral("mail.example.com"), 7, true}));
}

TEST(TeachPick, NamesAndRoles) {
    const QString sixty = QStringLiteral("x").repeated(60);
    const QString grin = QString::fromUcs4(U"\U0001F600", 1);
    struct Row {
        const char* what;
        ElementInfo info;
        bool askable;
        std::string want;
    };
    const std::vector<Row> rows = {
        {"icon borrows its button's label",
         {.role = "AXImage", .parentLabels = {"Open Chat", "Toolbar"}, .bundleId = mail},
         false,
         "role=- label=Open Chat id=- text=Open Chat textBox=no"},
        {"a vague role is not kept", named("AXGroup", "Sidebar"), false,
         "role=- label=Sidebar id=- text=Sidebar textBox=no"},
        {"static text with a title loses its role", named("AXStaticText", "Drafts"), false,
         "role=- label=Drafts id=- text=Drafts textBox=no"},
        {"static text named by its words keeps its role",
         {.role = "AXStaticText", .textValue = "Send later", .bundleId = mail},
         false,
         "role=AXStaticText label=Send later id=- text=Send later textBox=no"},
        {"a button does not borrow its parent's label",
         {.role = "AXButton", .parentLabels = {"Toolbar"}, .bundleId = mail},
         false,
         "unnamed"},
        {"detail names when there is no title",
         {.role = "AXButton", .title = " \t", .detail = "Reply", .bundleId = mail},
         false,
         "role=AXButton label=Reply id=- text=Reply textBox=no"},
        {"stable id names an unnamed element",
         {.role = "AXButton", .domId = "status.problems", .bundleId = mail},
         false,
         "role=AXButton label=status.problems id=status.problems text=status.problems textBox=no"},
        {"a generated id is not kept",
         {.role = "AXButton", .title = "Go", .domId = "ember42", .bundleId = mail},
         false,
         "role=AXButton label=Go id=- text=Go textBox=no"},
        {"a generated id names nothing", {.role = "AXButton", .domId = "list_id_3_0", .bundleId = mail}, true, "ask"},
        {"nothing readable, may ask", {.role = "AXButton", .bundleId = mail}, true, "ask"},
        {"nothing readable, may not ask", {.role = "AXButton", .bundleId = mail}, false, "unnamed"},
        {"nothing readable is asked before the bundle id counts", {.role = "AXButton"}, true, "ask"},
        {"long text without a name", {.role = "AXStaticText", .textIsLong = true, .bundleId = mail}, true, "tooLong"},
        {"no bundle id", {.role = "AXButton", .title = "Archive"}, false, "unnamed"},
        {"blank bundle id", {.role = "AXButton", .title = "Archive", .bundleId = " "}, false, "unnamed"},
        {"own shortcut cut from the name", named("AXButton", "Bold (⌘B)"), false,
         "role=AXButton label=Bold id=- text=Bold textBox=no"},
        {"a name that is only a shortcut stays", named("AXButton", "⌘K"), false,
         "role=AXButton label=⌘K id=- text=⌘K textBox=no"},
        {"cut at the first comma", named("AXButton", "Inbox , 3 unread, 1 flagged"), false,
         "role=AXButton label=Inbox id=- text=Inbox textBox=no"},
        {"nothing before the comma keeps the whole name", named("AXButton", "  , Inbox"), false,
         "role=AXButton label=  , Inbox id=- text=  , Inbox textBox=no"},
        {"61 characters", named("AXButton", sixty + "x"), false, "tooLong"},
        {"61 characters before the cut", named("AXButton", sixty + "x, y"), false, "tooLong"},
        {"60 emoji", named("AXButton", grin.repeated(60)), false,
         "role=AXButton label=" + grin.repeated(60).toStdString() + " id=- text=" + grin.repeated(60).toStdString() +
             " textBox=no"},
        {"61 emoji", named("AXButton", grin.repeated(61)), false, "tooLong"},
        {"short tooltip becomes the hint",
         {.role = "AXButton", .title = "B", .help = "Bold text (⌘B)", .bundleId = mail},
         false,
         "role=AXButton label=B id=- text=Bold text textBox=no"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(
            describe(Teach::pick(row.info, MouseAction::click, QStringLiteral("Mail"), std::nullopt, row.askable)),
            row.want);
    }
    // Exactly 60 characters is taken.
    EXPECT_EQ(Teach::pick(named("AXButton", sixty), MouseAction::click, {}, std::nullopt, false).target->label, sixty);
}

TEST(TeachPickReason, OneTextPerRefusedPick) {
    const QString chrome = QStringLiteral("Google Chrome");
    EXPECT_EQ(Teach::pickReason(Teach::Pick::askToDescribe(), chrome),
              "Google Chrome shows Tipwell nothing yet. Restart it now that accessibility is on, or start it with "
              "--force-renderer-accessibility");
    EXPECT_EQ(Teach::pickReason(Teach::Pick::unnamed(), chrome),
              "This app doesn't tell the desktop what that is, so Tipwell can't learn it. Try a named button, or Esc");
    EXPECT_EQ(Teach::pickReason(Teach::Pick::tooLong(), chrome),
              "That text is too long to recognise. Click a button or a short label");
    EXPECT_EQ(Teach::pickReason(Teach::Pick::ignore(), chrome),
              "Click the button you want a shortcut for. Esc cancels.");
    EXPECT_EQ(Teach::pickReason(Teach::Pick::of({}), chrome), "");
}

TEST(TeachHintText, TooltipOrName) {
    struct Row {
        const char* label;
        std::optional<QString> help;
        const char* want;
    };
    const std::vector<Row> rows = {
        {"Run", std::nullopt, "Run"},
        {"bold", QStringLiteral("Bold text"), "Bold text"},
        {"Bold", QStringLiteral("bold"), "Bold"},                 // only repeats the name
        {"Bold", QStringLiteral("Bold text (⌘B)"), "Bold text"},  // its own shortcut removed
        {"B", QStringLiteral("⌘B"), "⌘B"},                        // nothing left: the whole tooltip
        {"Run", QStringLiteral("x").repeated(40), "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        {"Run", QStringLiteral("x").repeated(41), "Run"},
        {"Run", QStringLiteral(" \t"), "Run"},  // a blank tooltip says nothing
        {"Run", QStringLiteral(""), "Run"},
        {"Café", QStringLiteral("Cafe\u0301"), "Café"},  // the same name in another form
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(Teach::hintText(QString::fromUtf8(row.label), row.help), QString::fromUtf8(row.want));
    }
}

QStringList compact(const QList<Shortcut>& shortcuts) {
    QStringList out;
    for (const Shortcut& s : shortcuts) out.append(s.compact());
    return out;
}

TEST(TeachReserved, ModeTextThenTeachKey) {
    const Shortcut teach{Modifiers::control(), QStringLiteral("T")};
    EXPECT_EQ(compact(Teach::reserved(QStringLiteral("⌘⌥⌃k"), teach)), QStringList({"⌃⌥⌘K", "⌃T"}));
    EXPECT_EQ(compact(Teach::reserved(QString(), teach)), QStringList({"⌃T"}));
    EXPECT_EQ(compact(Teach::reserved(QStringLiteral("K"), std::nullopt)), QStringList());
    EXPECT_EQ(compact(Teach::reserved(QStringLiteral("⌥⌘J"), std::nullopt)), QStringList({"⌥⌘J"}));
}

TEST(TeachJudge, Verdicts) {
    const Modifiers none;
    const Modifiers command = Modifiers::command();
    const Modifiers shift = Modifiers::shift();
    const auto own = Teach::KeyVerdict::refuse(Teach::ownShortcutMessage());
    const auto letter = Teach::KeyVerdict::refuse(Teach::singleLetterMessage());
    const auto accept = Teach::KeyVerdict::accept();
    const QList<Shortcut> mode = {{Modifiers::control() | Modifiers::option() | command, QStringLiteral("K")},
                                  {shift | command, QStringLiteral("1")}};
    struct Row {
        const char* what;
        Shortcut pressed;
        bool textBox;
        Teach::KeyVerdict want;
    };
    const std::vector<Row> rows = {
        {"Esc cancels, even for a text box", {none, "Esc"}, true, Teach::KeyVerdict::cancel()},
        {"shift-Esc is a key like any other", {shift, "Esc"}, false, accept},
        {"shift-Esc in a text box types", {shift, "Esc"}, true, letter},
        {"lower-case key of a reserved one", {Modifiers::control() | Modifiers::option() | command, "k"}, false, own},
        {"a shifted symbol is its base key plus shift", {command, "!"}, false, own},
        {"the symbol with shift held too", {shift | command, "!"}, false, own},
        {"shift added to the mode key",
         {Modifiers::control() | Modifiers::option() | shift | command, "K"},
         false,
         accept},
        {"a reserved key is refused before the text-box test", {shift | command, "1"}, true, own},
        {"⌥ counts for a text box", {Modifiers::option(), "A"}, true, accept},
        {"⌃ counts for a text box", {Modifiers::control(), "A"}, true, accept},
        {"a plain letter on a button", {none, "A"}, false, accept},
        {"a plain letter in a text box", {none, "A"}, true, letter},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Teach::judge(row.pressed, mode, row.textBox), row.want);
    }
    EXPECT_EQ(own.message, "That's Tipwell's own shortcut. Press another one");
    EXPECT_EQ(letter.message, "A single letter would just type. Use Ctrl, Alt or Super");
}

TEST(TeachSiteHost, OnlyTheLowerCasedHostOfABrowsersPage) {
    struct Row {
        bool browser;
        std::optional<QUrl> url;
        std::optional<QString> want;
    };
    const std::vector<Row> rows = {
        {true, QUrl("https://Mail.EXAMPLE.com:8443/inbox/42?q=1#frag"), QStringLiteral("mail.example.com")},
        {true, QUrl("http://user:secret@Docs.Example.org/x"), QStringLiteral("docs.example.org")},
        {true, QUrl("http://localhost:3000/x"), QStringLiteral("localhost")},
        {false, QUrl("https://mail.example.com/"), std::nullopt},
        {true, QUrl("file:///tmp/page.html"), std::nullopt},
        {true, QUrl("about:blank"), std::nullopt},
        {true, std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url ? row.url->toString().toStdString() : "no address");
        EXPECT_EQ(Teach::siteHost(row.browser, row.url), row.want);
    }
}

TEST(TeachMenuClash, OtherCommandsWithTheSameKeys) {
    const Shortcut commandW{Modifiers::command(), QStringLiteral("W")};
    const Shortcut shiftCommandW{Modifiers::shift() | Modifiers::command(), QStringLiteral("W")};
    using Items = QList<Teach::MenuItem>;
    struct Row {
        const char* what;
        Items items;
        Shortcut taught;
        const char* label;
        std::optional<QString> want;
    };
    const std::vector<Row> rows = {
        {"no menus", {}, commandW, "Explorer", std::nullopt},
        {"another key", {{"Close Editor", commandW}}, shiftCommandW, "Explorer", std::nullopt},
        {"the taught command itself, ignoring case and dots",
         {{"Close Editor…", commandW}, {"close editor...", commandW}},
         commandW,
         " CLOSE EDITOR ",
         std::nullopt},
        {"the key whose title sorts first",
         {{"Zoom", commandW}, {"Close Window", commandW}, {"close Tab", commandW}},
         commandW,
         "Explorer",
         QStringLiteral("close Tab")},
        {"equal titles keep the menu order",
         {{"Close…", commandW}, {"CLOSE", commandW}},
         commandW,
         "Explorer",
         QStringLiteral("Close…")},
        {"a menu key read unnormalised",
         {{"Zoom In", {Modifiers::command(), "+"}}},
         {Modifiers::shift() | Modifiers::command(), "="},
         "Bigger",
         QStringLiteral("Zoom In")},
        {"a lower-case menu key",
         {{"Close Editor", {Modifiers::command(), "w"}}},
         commandW,
         "Explorer",
         QStringLiteral("Close Editor")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Teach::menuClash(row.items, row.taught, QString::fromUtf8(row.label)), row.want);
    }
    const QMap<QString, Shortcut> menus = {{"Close Window", commandW}, {"Close Editor", commandW}};
    EXPECT_EQ(Teach::menuClash(menus, commandW, QStringLiteral("Explorer")), QStringLiteral("Close Editor"));
}

TeachTarget archive() {
    return {mail,
            QStringLiteral("Mail"),
            QStringLiteral("AXButton"),
            QStringLiteral("Archive"),
            std::nullopt,
            QStringLiteral("Archive"),
            std::nullopt,
            7,
            false};
}

TEST(TeachTexts, ConfirmAndSavedNotice) {
    const Shortcut optionCommandB{Modifiers::option() | Modifiers::command(), QStringLiteral("B")};
    EXPECT_EQ(Teach::confirmText(archive(), optionCommandB, std::nullopt), "Click “Archive” in Mail → Alt+Super+B");
    EXPECT_EQ(Teach::confirmText(archive(), optionCommandB, QStringLiteral("Bold")),
              "Click “Archive” in Mail → Alt+Super+B\n\nHeads up: Alt+Super+B is “Bold” in Mail's menus.");

    EXPECT_EQ(Teach::savedNotice(archive(), optionCommandB), "Saved Alt+Super+B for “Archive” in Mail");
    TeachTarget onPage = archive();
    onPage.siteHost = QStringLiteral("mail.example.com");
    EXPECT_EQ(Teach::savedNotice(onPage, optionCommandB), "Saved Alt+Super+B for “Archive” in mail.example.com");
}

TEST(TeachRule, ByStableIdWithoutTheNameElseByName) {
    const Shortcut optionCommandB{Modifiers::option() | Modifiers::command(), QStringLiteral("B")};
    Rule byName;
    byName.role = QStringLiteral("AXButton");
    byName.label = QStringLiteral("Archive");
    byName.keys = QStringLiteral("⌥ ⌘ B");
    byName.text = QStringLiteral("Archive");
    EXPECT_EQ(Teach::taughtRule(archive(), optionCommandB), byName);

    TeachTarget problems = archive();
    problems.role.reset();
    problems.label = QStringLiteral("2 errors");
    problems.domId = QStringLiteral("status.problems");
    problems.text = QStringLiteral("Problems");
    Rule byId;
    byId.domId = QStringLiteral("status.problems");
    byId.keys = QStringLiteral("⌥ ⌘ B");
    byId.text = QStringLiteral("Problems");
    EXPECT_EQ(Teach::taughtRule(problems, optionCommandB), byId);

    // What is saved matches the element it was taught on, whatever its name
    // says by then.
    const ElementInfo later{.role = "AXButton", .title = "3 errors", .domId = "status.problems", .bundleId = mail};
    EXPECT_TRUE(Teach::taughtRule(problems, optionCommandB).matches(later, MouseAction::click));
}

TEST(TeachToggle, DialogFirstThenTeaching) {
    EXPECT_EQ(Teach::toggle(false, false), Teach::Toggle::start);
    EXPECT_EQ(Teach::toggle(true, false), Teach::Toggle::cancel);
    EXPECT_EQ(Teach::toggle(true, true), Teach::Toggle::none);
    EXPECT_EQ(Teach::toggle(false, true), Teach::Toggle::none);
}

TEST(TeachForgetEdits, OnlyTheTaughtRulesEditsGo) {
    PackOverride entry;
    entry.off = {"taught", "other"};
    entry.deleted = {"taught", "gone"};
    entry.keys = {{"taught", "⌘ X"}, {"other", "⌘ Y"}};
    Teach::forgetEdits(entry, QStringLiteral("taught"));
    EXPECT_EQ(entry.off, QSet<QString>({"other"}));
    EXPECT_EQ(entry.deleted, QSet<QString>({"gone"}));
    EXPECT_EQ(entry.keys, (QMap<QString, QString>{{"other", "⌘ Y"}}));
}

TEST(TeachStep, StartsIdleAndCarriesTheTargetOnlyWhileWaitingForKeys) {
    EXPECT_EQ(TeachStep{}, TeachStep::idle());
    EXPECT_EQ(TeachStep::keys(archive()).target, archive());
    EXPECT_NE(TeachStep::keys(archive()), TeachStep::click());
}

}  // namespace
}  // namespace tipwell
