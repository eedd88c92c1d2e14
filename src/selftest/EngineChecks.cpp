// Checks of the engine's decisions: the way back after a window switch, two
// more browser-pack cases, text fields and plain keys, and which
// applications count as browsers.

#include "model/AXNames.h"
#include "selftest/Blocks.h"
#include "selftest/MacPacks.h"
#include "selftest/PackLookup.h"

#include "app/PlainKeyWait.h"
#include "engine/Engine.h"
#include "model/Browsers.h"
#include "model/DefaultPacks.h"
#include "model/ElementInfo.h"
#include "model/Json.h"
#include "model/Pack.h"
#include "model/Rule.h"
#include "model/Settings.h"

#include <limits>
#include <optional>

namespace tipwell::SelfTestBlocks {

namespace {

Hint sampleHint(const QString& keys, const QString& text, std::optional<Shortcut> shortcut, const QString& key) {
    Hint hint;
    hint.keys = keys;
    hint.text = text;
    hint.shortcut = std::move(shortcut);
    hint.key = key;
    hint.withinDays = 1;
    return hint;
}

}  // namespace

// Block 7: the way back after a window switch, then two more player and
// Vimium checks.
void windowSwitch(Checker& check) {
    const Hint plain = sampleHint(QStringLiteral("Space"), QStringLiteral("Play / pause"), std::nullopt,
                                  QStringLiteral("x"));
    const Hint command = sampleHint(QStringLiteral("⌘ W"), QStringLiteral("Close"),
                                    Shortcut{Modifiers::command(), QStringLiteral("W")}, QStringLiteral("y"));
    auto gotText = [](const Hint& hint) { return QStringLiteral("got ") + hint.text; };

    const Hint aerospace = Engine::reachFirst(plain, MouseAction::focusWindow, true);
    check(QStringLiteral("a plain key after a window switch names the way back (AeroSpace)"),
          aerospace.text == QStringLiteral("Play / pause. From another window: ⌥H/J/K/L first"),
          [&] { return gotText(aerospace); });

    const Hint noAerospace = Engine::reachFirst(plain, MouseAction::focusWindow, false);
    check(QStringLiteral("a plain key after a window switch names the way back (no AeroSpace)"),
          noAerospace.text.endsWith(QStringLiteral("⌘Tab first")), [&] { return gotText(noAerospace); });

    const Hint sameWindow = Engine::reachFirst(plain, std::nullopt, true);
    check(QStringLiteral("a plain key in the same window stays as it is"),
          sameWindow.text == QStringLiteral("Play / pause"), [&] { return gotText(sameWindow); });

    const Hint commandAfterSwitch = Engine::reachFirst(command, MouseAction::focusWindow, true);
    check(QStringLiteral("a ⌘ shortcut after a window switch stays as it is"),
          commandAfterSwitch.text == QStringLiteral("Close"), [&] { return gotText(commandAfterSwitch); });

    const std::optional<Pack> browser = decodeText(DefaultPacks::browser());
    const std::optional<Pack> vimium = builtInFile(QStringLiteral("browser-vimium.json"));
    const ElementInfo namedGroup{
        .role = AXRole::group(),
        .subrole = AXRole::emptyGroup(),
        .title = "Gallery",
        .ancestorRoles = {AXRole::group(), AXRole::group(), AXRole::webArea(), AXRole::window()},
        .nearbyButtons = {"Play video", "Mute video"}};
    const ElementInfo toolbarBack{.role = AXRole::button(),
                                  .title = "Back",
                                  .ancestorRoles = {AXRole::group(), AXRole::toolbar(), AXRole::window()}};

    const std::optional<Rule> groupRule = firstMatch(browser, namedGroup);
    check(QStringLiteral("a named group near a play button gets no play hint"), browser && !groupRule,
          [&] { return gotKeys(groupRule); });

    const std::optional<Rule> back = firstMatch(vimium, toolbarBack);
    check(QStringLiteral("Vimium Back spells out ⇧"), back && back->keys == QStringLiteral("⇧ H"),
          [&] { return gotKeys(back); });
}

// Block 18: text boxes, click timing, plain keys and search fields.
void textFocus(Checker& check) {
    const bool textBoxes = TextFocus::isTextBox(AXRole::textArea(), std::nullopt) &&
                           TextFocus::isTextBox(AXRole::textField(), AXRole::searchField()) &&
                           TextFocus::isTextBox(AXRole::comboBox(), std::nullopt) &&
                           TextFocus::isTextBox(AXRole::group(), AXRole::searchField());
    check(QStringLiteral("text box roles"), textBoxes);

    const bool notBoxes = !TextFocus::isTextBox(AXRole::button(), std::nullopt) &&
                          !TextFocus::isTextBox(AXRole::textField(), AXRole::secureTextField());
    check(QStringLiteral("buttons and passwords are not text boxes"), notBoxes);

    // The click classification's verdict on a click into a text field.
    auto intoField = [](int clicks, double moved, bool focusedBefore, bool focusedNow) {
        return Engine::movesFocusIntoField(clicks, moved, focusedBefore, focusedNow);
    };
    check(QStringLiteral("click that moves focus into a box hints"), intoField(1, 0, false, true));
    check(QStringLiteral("click inside the box you type in never hints"), !intoField(1, 0, true, true));
    check(QStringLiteral("drag to select never hints"), !intoField(1, 40, false, true));
    check(QStringLiteral("double and triple clicks never hint"),
          !intoField(2, 0, false, true) && !intoField(3, 0, false, true));
    check(QStringLiteral("click that leaves focus elsewhere never hints"), !intoField(1, 0, false, false));

    // The coordinator's wait before a plain-key hint: a click released at
    // t0, a double-click interval of 0.5 s; `press` is the latest left press.
    const double t0 = 100.0;
    const double interval = 0.5;
    // Whether the hint is dropped when the engine reports at `report`.
    auto dropped = [&](double report, double press) {
        const double runs = report + PlainKeyWait::delay(t0, interval, report);
        return PlainKeyWait::secondClickFollowed(t0, runs, runs - press);
    };
    const std::optional<Hint> spaceHint = sampleHint(QStringLiteral("Space"), QString(), std::nullopt, QStringLiteral("t"));
    const bool waits = PlainKeyWait::waits(spaceHint, MouseAction::click, false) &&
                       !PlainKeyWait::waits(spaceHint, MouseAction::click, true);
    check(QStringLiteral("a second click during the wait drops the plain-key hint"), waits && dropped(t0 + 0.01, t0 + 0.2));
    check(QStringLiteral("a second click before a slow read finished still counts"),
          dropped(t0 + 0.8, t0 + 0.3) && PlainKeyWait::delay(t0, interval, t0 + 0.8) == PlainKeyWait::grace);
    check(QStringLiteral("no second click keeps the plain-key hint"),
          !dropped(t0 + 0.01, t0 - 0.1) && !dropped(t0 + 0.01, -std::numeric_limits<double>::infinity()) &&
              PlainKeyWait::delay(t0, interval, t0 + 0.01) == t0 + interval + PlainKeyWait::grace - (t0 + 0.01));

    auto keysHint = [](const QString& keys) {
        return sampleHint(keys, QString(), std::nullopt, QStringLiteral("t"));
    };
    check(QStringLiteral("Space is a plain-key hint, so a click waits for a possible double click"),
          keysHint(QStringLiteral("Space")).isPlainKey());
    check(QStringLiteral("a ⌘ hint shows at once"), !keysHint(QStringLiteral("⌘ W")).isPlainKey());
    check(QStringLiteral("an ⌥ hint shows at once"), !keysHint(QStringLiteral("⌥ H/J/K/L")).isPlainKey());

    const bool search = TextFocus::isSearch(AXRole::textField(), AXRole::searchField(), {}) &&
                        TextFocus::isSearch(AXRole::textField(), std::nullopt, {QStringLiteral("Search chats")}) &&
                        !TextFocus::isSearch(AXRole::textArea(), std::nullopt, {QStringLiteral("Prompt")});
    check(QStringLiteral("search box by subrole or label"), search);

    const ElementInfo promptBox{.role = AXRole::textArea(), .title = "Prompt"};
    const std::optional<Rule> focusRule = Rule::decode(
        QByteArrayLiteral(R"({ "on": "focusText", "role": "AXTextArea", "keys": "Esc", "text": "Message box" })"));
    check(QStringLiteral("focusText rules match only a focus move"),
          focusRule && focusRule->matches(promptBox, MouseAction::focusText) &&
              !focusRule->matches(promptBox, MouseAction::click));

    // The Codex application is macOS's: the pack is the self-test's own copy.
    const std::optional<Pack> chatgpt = macOSPack(QStringLiteral("chatgpt.json"));
    const ElementInfo codexBox{.role = AXRole::textArea(), .title = "Work with Codex"};
    const Rule* first = chatgpt && !chatgpt->rules.isEmpty() ? &chatgpt->rules.front() : nullptr;
    check(QStringLiteral("ChatGPT pack hints Esc only when the focus moves into its message box"),
          first && first->matches(codexBox, MouseAction::focusText) && !first->matches(codexBox, MouseAction::click));

    std::optional<Settings> older;
    if (const std::optional<QJsonObject> object = Json::parseObject(QByteArrayLiteral(R"({ "cooldownSeconds": 60 })")))
        older = Settings::fromJson(*object);
    check(QStringLiteral("new settings default on in an older settings.json"),
          older && older->textFieldHints && older->bubbleFollowsCursor);
}

// Block 20, line 29: which applications are browsers.
void browsers(Checker& check) {
    check(QStringLiteral("browsers include Firefox and Chrome web apps"),
          Browsers::contains(QStringLiteral("firefox-esr")) &&
              Browsers::contains(QStringLiteral("chrome-kbdhpemeclgiggljbfcmlnmibnmolaih-Default")) &&
              !Browsers::contains(QStringLiteral("code")));
}

}  // namespace tipwell::SelfTestBlocks
