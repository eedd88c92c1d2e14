// The teach checks: what a teach click names, which keys are taken, what the
// confirm dialog says, menu clashes, the teach hot key, and (with a
// throw-away store) how taught packs are written.

#include "selftest/TeachChecks.h"
#include "model/AXNames.h"

#include "model/Pack.h"
#include "model/Rule.h"
#include "model/Shortcut.h"
#include "selftest/Blocks.h"
#include "selftest/ThrowAwayStore.h"
#include "teach/Teach.h"

#include <algorithm>

namespace tipwell {

namespace SelfTestBlocks {

void teachChecks(Checker& check) {
    namespace T = TeachChecks;
    T::picking(check);
    T::keys(check);
    T::confirm(check);
    T::menus(check);
    T::hotKey(check);
    {
        ThrowAwayStore temp(QStringLiteral("Tipwell-teach-"));
        Store* store = temp.store ? &*temp.store : nullptr;
        T::untouchable(check, store);
        T::sitePacks(check, store);
        T::replacing(check, store);
    }  // the store's folder is gone from here on
    T::plainLetters(check);
}

}  // namespace SelfTestBlocks

namespace TeachChecks {
namespace {

// A sample element: only the role and the process id 7 set.
ElementInfo element(const QString& role) {
    ElementInfo info;
    info.role = role;
    info.pid = 7;
    return info;
}

ElementInfo mailButton() {
    ElementInfo info = element(AXRole::button());
    info.title = QStringLiteral("Archive");
    info.bundleId = QStringLiteral("com.example.mail");
    return info;
}

ElementInfo webButton(const QString& title) {
    ElementInfo info = element(AXRole::button());
    info.title = title;
    info.bundleId = QStringLiteral("com.example.web");
    return info;
}

QString picked(const Teach::Pick& pick) {
    switch (pick.kind) {
    case Teach::Pick::Kind::target:
        return QStringLiteral("target:") + (pick.target ? pick.target->label : QString());
    case Teach::Pick::Kind::askToDescribe:
        return QStringLiteral("ask");
    case Teach::Pick::Kind::unnamed:
        return QStringLiteral("unnamed");
    case Teach::Pick::Kind::tooLong:
        return QStringLiteral("tooLong");
    case Teach::Pick::Kind::ignore:
        break;
    }
    return QStringLiteral("ignore");
}

QString pickIn(const ElementInfo& info, MouseAction action, const QString& app, bool askable = false) {
    return picked(Teach::pick(info, action, app, std::nullopt, askable));
}

QString got(const QString& text) { return QStringLiteral("got ") + text; }

QString gotOptional(const std::optional<QString>& text) { return Checker::gotOptional(text); }

QString verdictText(const Teach::KeyVerdict& verdict) {
    switch (verdict.kind) {
    case Teach::KeyVerdict::Kind::refuse:
        return QStringLiteral("refuse(\"") + verdict.message + QStringLiteral("\")");
    case Teach::KeyVerdict::Kind::cancel:
        return QStringLiteral("cancel");
    case Teach::KeyVerdict::Kind::accept:
        return QStringLiteral("accept");
    case Teach::KeyVerdict::Kind::ignore:
        break;
    }
    return QStringLiteral("ignore");
}

QString keysList(const QList<Shortcut>& shortcuts) {
    QStringList texts;
    for (const Shortcut& shortcut : shortcuts) texts.append(shortcut.compact());
    return quoted(texts);
}

Shortcut shortcut(std::initializer_list<Modifiers> members, const QString& key) {
    Modifiers modifiers;
    for (Modifiers member : members) modifiers.insert(member);
    return {modifiers, key};
}

QList<Shortcut> parsed(const QString& text) {
    const auto one = Shortcut::parse(text);
    return one ? QList<Shortcut>{*one} : QList<Shortcut>{};
}

QString toggleName(Teach::Toggle toggle) {
    switch (toggle) {
    case Teach::Toggle::start:
        return QStringLiteral("start");
    case Teach::Toggle::cancel:
        return QStringLiteral("cancel");
    case Teach::Toggle::none:
        break;
    }
    return QStringLiteral("none");
}

TeachTarget mailTarget() {
    TeachTarget target;
    target.bundleId = QStringLiteral("com.example.mail");
    target.appName = QStringLiteral("Mail");
    target.role = AXRole::button();
    target.label = QStringLiteral("Archive");
    target.text = QStringLiteral("Archive");
    return target;
}

}  // namespace

QString quoted(const QStringList& items) {
    QStringList parts;
    for (const QString& item : items) parts.append(QLatin1Char('"') + item + QLatin1Char('"'));
    return Checker::list(parts);
}

void picking(Checker& check) {
    const QString mail = QStringLiteral("Mail");
    const QString web = QStringLiteral("Web");

    QString result = pickIn(mailButton(), MouseAction::click, mail);
    check(QStringLiteral("teach picks a named button"), result == QStringLiteral("target:Archive"),
          [&] { return got(result); });
    const struct {
        const char* name;
        MouseAction action;
    } ignored[] = {{"teach ignores a right-click", MouseAction::rightClick},
                   {"teach ignores a double-click", MouseAction::doubleClick},
                   {"teach ignores a drag", MouseAction::drag}};
    for (const auto& row : ignored) {
        result = pickIn(mailButton(), row.action, mail);
        check(QString::fromUtf8(row.name), result == QStringLiteral("ignore"), [&] { return got(result); });
    }
    result = pickIn(mailButton(), MouseAction::focusText, mail);
    check(QStringLiteral("teach takes a click into a text box"), result == QStringLiteral("target:Archive"),
          [&] { return got(result); });
    const QString window = pickIn(mailButton(), MouseAction::focusWindow, mail);
    const QString monitor = pickIn(mailButton(), MouseAction::focusMonitor, mail);
    check(QStringLiteral("teach ignores a click that only moved the focus"),
          window == QStringLiteral("ignore") && monitor == QStringLiteral("ignore"),
          [&] { return got(window + QStringLiteral(" / ") + monitor); });

    ElementInfo icon = element(AXRole::image());
    icon.parentLabels = {QStringLiteral("Open Chat")};
    icon.bundleId = QStringLiteral("com.example.chat");
    result = pickIn(icon, MouseAction::click, QStringLiteral("Chat"));
    check(QStringLiteral("teach borrows a button's name for its icon"), result == QStringLiteral("target:Open Chat"),
          [&] { return got(result); });

    ElementInfo words = element(AXRole::staticText());
    words.textValue = QStringLiteral("Send later");
    words.bundleId = QStringLiteral("com.example.web");
    result = pickIn(words, MouseAction::click, web);
    check(QStringLiteral("teach names clickable text by its words"), result == QStringLiteral("target:Send later"),
          [&] { return got(result); });

    result = pickIn(webButton(QStringLiteral("word ").repeated(13)), MouseAction::click, web);
    check(QStringLiteral("teach refuses a label longer than 60 characters"), result == QStringLiteral("tooLong"),
          [&] { return got(result); });
    result = pickIn(webButton(QStringLiteral("x").repeated(60)), MouseAction::click, web);
    check(QStringLiteral("teach takes a label of exactly 60 characters"), result.startsWith(QStringLiteral("target:")),
          [&] { return got(result); });
    result = pickIn(webButton(QStringLiteral("x").repeated(61)), MouseAction::click, web);
    check(QStringLiteral("teach refuses a label of exactly 61 characters"), result == QStringLiteral("tooLong"),
          [&] { return got(result); });

    const QString grin = QString::fromUcs4(U"\U0001F600", 1);
    bool emoji = pickIn(webButton(grin.repeated(60)), MouseAction::click, web).startsWith(QStringLiteral("target:"));
    if (emoji) emoji = pickIn(webButton(grin.repeated(61)), MouseAction::click, web) == QStringLiteral("tooLong");
    check(QStringLiteral("teach counts an emoji as one character"), emoji,
          [] { return QStringLiteral("60 or 61 emoji were counted wrong"); });

    ElementInfo run = webButton(QStringLiteral("Run"));
    run.help = QStringLiteral("x").repeated(80);
    const Teach::Pick runPick = Teach::pick(run, MouseAction::click, web, std::nullopt, false);
    const std::optional<TeachTarget>& runTarget = runPick.target;
    check(QStringLiteral("teach keeps a short label when the tooltip is long"),
          runTarget && runTarget->label == QStringLiteral("Run") && runTarget->text == QStringLiteral("Run"), [&] {
              return runTarget ? got(runTarget->label + QStringLiteral(" / ") + runTarget->text)
                               : QStringLiteral("no target");
          });

    const ElementInfo nameless = element(AXRole::button());
    const QString chrome = QStringLiteral("Chrome");
    result = pickIn(nameless, MouseAction::click, chrome, true);
    check(QStringLiteral("teach asks a Chromium app to describe its buttons"), result == QStringLiteral("ask"),
          [&] { return got(result); });
    result = pickIn(nameless, MouseAction::click, chrome, false);
    check(QStringLiteral("teach can't save a click from an app without a bundle id"),
          result == QStringLiteral("unnamed"), [&] { return got(result); });
}

void keys(Checker& check) {
    const Modifiers control = Modifiers::control();
    const Modifiers option = Modifiers::option();
    const Modifiers shift = Modifiers::shift();
    const Modifiers command = Modifiers::command();
    const Shortcut modeKey = shortcut({control, option, command}, QStringLiteral("K"));
    const Shortcut commandB = shortcut({command}, QStringLiteral("B"));
    const auto own = Teach::KeyVerdict::refuse(Teach::ownShortcutMessage());
    const auto letter = Teach::KeyVerdict::refuse(Teach::singleLetterMessage());
    const auto accept = Teach::KeyVerdict::accept();

    const auto judged = [&](const QString& name, const Shortcut& pressed, const QList<Shortcut>& reserved, bool textBox,
                            const Teach::KeyVerdict& want) {
        const Teach::KeyVerdict verdict = Teach::judge(pressed, reserved, textBox);
        check(name, verdict == want, [&] { return got(verdictText(verdict)); });
    };
    const auto listed = [&](const QString& name, const QList<Shortcut>& list, const QStringList& want) {
        QStringList texts;
        for (const Shortcut& s : list) texts.append(s.compact());
        check(name, texts == want, [&] { return got(keysList(list)); });
    };

    judged(QStringLiteral("teach cancels on Esc"), {Modifiers(), QStringLiteral("Esc")}, {}, false,
           Teach::KeyVerdict::cancel());
    judged(QStringLiteral("teach accepts a shortcut with ⌘"), commandB, {}, false, accept);
    judged(QStringLiteral("teach refuses the mode hot key"), modeKey, {modeKey}, false, own);
    judged(QStringLiteral("teach still accepts a key next to a reserved one"), commandB, {modeKey}, false, accept);
    listed(QStringLiteral("teach still knows the mode key while it is switched off"),
           Teach::reserved(QStringLiteral("⌃⌥⌘K"), shortcut({control}, QStringLiteral("T"))),
           {QStringLiteral("⌃⌥⌘K"), QStringLiteral("⌃T")});
    judged(QStringLiteral("teach refuses the mode key in any modifier order or case"),
           shortcut({command, option, control}, QStringLiteral("k")), parsed(QStringLiteral("⌃⌥⌘K")), false, own);
    judged(QStringLiteral("teach refuses a mode key changed in settings"),
           shortcut({option, command}, QStringLiteral("J")), parsed(QStringLiteral("⌥⌘J")), false, own);
    judged(QStringLiteral("teach allows Shift added to the mode key"),
           shortcut({control, option, command, shift}, QStringLiteral("K")), parsed(QStringLiteral("⌃⌥⌘K")), false,
           accept);
    const auto teachKey = Shortcut::parse(QStringLiteral("⌃⌥⌘T"));
    listed(QStringLiteral("teach reserves only the Teach key when the mode key is unset"),
           Teach::reserved(QString(), teachKey), {QStringLiteral("⌃⌥⌘T")});
    const QList<Shortcut> none = Teach::reserved(QStringLiteral("nope"), std::nullopt);
    check(QStringLiteral("teach reserves nothing when neither hot key is usable"), none.isEmpty(),
          [&] { return got(keysList(none)); });
    judged(QStringLiteral("teach refuses a plain letter in a text box"), {Modifiers(), QStringLiteral("A")}, {}, true,
           letter);
    judged(QStringLiteral("teach allows a plain tool letter on a button"), {Modifiers(), QStringLiteral("A")}, {},
           false, accept);
    judged(QStringLiteral("teach refuses a shift-only letter in a text box"), shortcut({shift}, QStringLiteral("A")),
           {}, true, letter);

    ElementInfo to = element(AXRole::textField());
    to.title = QStringLiteral("To");
    to.bundleId = QStringLiteral("com.example.mail");
    const auto toTarget = Teach::pick(to, MouseAction::focusText, QStringLiteral("Mail"), std::nullopt, false).target;
    check(QStringLiteral("teach notices that the click was a text box"), toTarget && toTarget->isTextBox,
          [&] { return toTarget ? got(QStringLiteral("false")) : QStringLiteral("no target"); });

    ElementInfo tool = element(AXRole::staticText());
    tool.textValue = QStringLiteral("V");
    tool.bundleId = QStringLiteral("chromium");
    const auto toolTarget =
        Teach::pick(tool, MouseAction::click, QStringLiteral("Google Chrome"), designHost, false).target;
    check(QStringLiteral("teach allows a plain tool letter on clickable web text"),
          toolTarget && !toolTarget->isTextBox,
          [&] { return toolTarget ? got(QStringLiteral("a text box")) : QStringLiteral("no target"); });
}

void confirm(Checker& check) {
    const Shortcut commandB{Modifiers::command(), QStringLiteral("B")};
    const QString text = Teach::confirmText(mailTarget(), commandB, std::nullopt);
    check(QStringLiteral("teach dialog names the button and the key"),
          text == QStringLiteral("Click “Archive” in Mail → Super+B"), [&] { return got(text); });

    const QString reason = Teach::pickReason(Teach::Pick::tooLong(), QStringLiteral("this app"));
    check(QStringLiteral("teach explains why a long label isn't taken"),
          reason == QStringLiteral("That text is too long to recognise. Click a button or a short label"),
          [&] { return got(reason); });

    // The rule the teach flow saves for an element known by a stable page id:
    // by that id, without its changing name.
    TeachTarget problems;
    problems.bundleId = QStringLiteral("code");
    problems.appName = QStringLiteral("VS Code");
    problems.role = AXRole::button();
    problems.label = QStringLiteral("Problems");
    problems.domId = QStringLiteral("status.problems");
    problems.text = QStringLiteral("Problems");
    const Rule rule = Teach::taughtRule(problems, commandB);
    check(QStringLiteral("teach saves a stable page id instead of the name"),
          rule.domId == QStringLiteral("status.problems") && rule.keys == QStringLiteral("⌘ B") && !rule.label &&
              !rule.title,
          [&] {
              return got(rule.domId.value_or(QStringLiteral("nil")) + QStringLiteral(" / ") + rule.keys +
                         QStringLiteral(" / ") + rule.label.value_or(QStringLiteral("nil")));
          });
}

void menus(Checker& check) {
    const Shortcut commandW{Modifiers::command(), QStringLiteral("W")};
    const Shortcut shiftCommandW{Modifiers::shift() | Modifiers::command(), QStringLiteral("W")};
    const QString closeEditor = QStringLiteral("Close Editor");
    const QString closeWindow = QStringLiteral("Close Window");
    const QString explorer = QStringLiteral("Explorer");
    const QMap<QString, Shortcut> editor = {{closeEditor, commandW}};
    const QMap<QString, Shortcut> twoTitles = {{closeEditor, commandW}, {closeWindow, commandW}};
    const QMap<QString, Shortcut> noMenus;

    const struct {
        const char* name;
        const QMap<QString, Shortcut>& menus;
        Shortcut shortcut;
        QString label;
        QStringList answers;  // empty: no clash
    } rows[] = {
        {"teach notices a key the app's menus already use", editor, commandW, explorer, {closeEditor}},
        {"teach doesn't warn when the menu is the same command", editor, commandW, closeEditor, {}},
        {"teach doesn't warn when the menu uses another key", editor, shiftCommandW, explorer, {}},
        {"teach doesn't warn in an app with no menus", noMenus, commandW, explorer, {}},
        {"teach warns when two menu titles share the key", twoTitles, commandW, explorer, {closeEditor, closeWindow}},
    };
    for (const auto& row : rows) {
        const std::optional<QString> clash = Teach::menuClash(row.menus, row.shortcut, row.label);
        const bool ok = row.answers.isEmpty() ? !clash : clash && row.answers.contains(*clash);
        check(QString::fromUtf8(row.name), ok, [&] { return gotOptional(clash); });
    }

    const std::optional<QString> quotedTitle =
        Teach::menuClash(QList<Teach::MenuItem>{{closeEditor, commandW}}, commandW, explorer);
    check(QStringLiteral("teach quotes a menu title in its own capitalization"), quotedTitle == closeEditor,
          [] { return QStringLiteral("the title lost its capitalization"); });

    const QString text = Teach::confirmText(mailTarget(), commandW, closeEditor);
    check(QStringLiteral("teach dialog warns about the menu clash"),
          text == QStringLiteral("Click “Archive” in Mail → Super+W\n\nHeads up: Super+W is “Close Editor” in Mail's menus."),
          [&] { return got(text); });
}

void hotKey(Checker& check) {
    // The very decision the teach hot key's handler makes.
    const Teach::Toggle idle = Teach::toggle(false, false);
    const Teach::Toggle teaching = Teach::toggle(true, false);
    check(QStringLiteral("teach toggles on and off"), idle == Teach::Toggle::start && teaching == Teach::Toggle::cancel,
          [&] { return got(toggleName(idle) + QStringLiteral(" / ") + toggleName(teaching)); });
    const Teach::Toggle dialogWhileTeaching = Teach::toggle(true, true);
    const Teach::Toggle dialog = Teach::toggle(false, true);
    check(QStringLiteral("teach leaves the hot key alone while the dialog is up"),
          dialogWhileTeaching == Teach::Toggle::none && dialog == Teach::Toggle::none,
          [&] { return got(toggleName(dialogWhileTeaching) + QStringLiteral(" / ") + toggleName(dialog)); });
}

void plainLetters(Checker& check) {
    Pack design;
    design.name = QStringLiteral("My shortcuts – ") + designHost;
    design.sites = QStringList{designHost};
    design.appName = designHost;
    design.version = 1;
    design.priority = 20;
    Rule move;
    move.label = QStringLiteral("Move");
    move.keys = QStringLiteral("V");
    move.text = QStringLiteral("Move");
    design.rules = {move};

    const auto letters = Pack::bareLetters({design});
    const auto entry = [&](const char* bundleId) {
        QStringList keys = letters.value(QString::fromLatin1(bundleId)).values();
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    const QStringList v{QStringLiteral("V")};
    check(QStringLiteral("a site pack's plain letter is heard in the browsers"),
          entry("chromium") == v && entry("firefox-esr") == v,
          [&] { return got(quoted(entry("chromium"))); });
    check(QStringLiteral("a site pack's plain letter stays out of other apps"),
          !letters.contains(QStringLiteral("code")),
          [&] { return got(quoted(entry("code"))); });
}

}  // namespace TeachChecks
}  // namespace tipwell
