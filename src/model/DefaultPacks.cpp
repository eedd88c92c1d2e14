#include "model/DefaultPacks.h"

#include "model/Browsers.h"
#include "model/DefaultPackTexts.h"

#include <QHash>

namespace tipwell::DefaultPacks {

namespace {

// Each text is laid out as a person writes a pack: two-space indentation,
// header keys first, one rule per line. The store writes these bytes as they
// are, so the layout is what the user sees when opening a pack file.

// browser.json up to its "apps" key; the list text of Browsers follows.
constexpr char kBrowserHead[] = R"pack({
  "name": "Browser",
  "version": 10,
  "apps": )pack";

// Keys: support.mozilla.org "Keyboard shortcuts - Perform common Firefox tasks
// quickly" (Linux) and support.google.com/chrome/answer/157179 (Linux), which
// agree on every rule here. Alt and a digit picks a tab in both (Firefox on
// Linux has no Ctrl and a digit). No rule names a menu item: Chromium has no
// menu bar on Linux, and a rule whose menu item is missing gives no hint.
constexpr char kBrowserRest[] = R"pack(,
  "enableWebAccessibility": true,
  "rules": [
    { "role": "AXButton", "inside": "AXTabGroup", "outside": "AXWebArea", "labelContains": "Close", "keys": "⌃ W", "text": "Close tab. ⌃⇧T reopens it" },
    { "role": "AXRadioButton", "inside": "AXTabGroup", "outside": "AXWebArea", "keys": "⌥ 1-8", "text": "Jump to tab 1–8. ⌥9 is the last tab" },
    { "role": "AXButton", "labelContains": "New Tab", "keys": "⌃ T", "text": "New tab" },
    { "role": "AXButton", "inside": "AXToolbar", "label": "Back", "keys": "⌥ ←", "text": "Back" },
    { "role": "AXButton", "inside": "AXToolbar", "label": "Forward", "keys": "⌥ →", "text": "Forward" },
    { "role": "AXButton", "inside": "AXToolbar", "labelContains": "Reload", "keys": "⌃ R", "text": "Reload the page" },
    { "role": "AXTextField", "inside": "AXToolbar", "keys": "⌃ L", "text": "Jump to the address bar" },
    { "role": "AXComboBox", "inside": "AXToolbar", "domId": "urlbar-input", "keys": "⌃ L", "text": "Jump to the address bar" },
    { "role": "AXButton", "inside": "AXWebArea", "label": "Play", "keys": "Space", "text": "Play / pause the video" },
    { "role": "AXButton", "inside": "AXWebArea", "label": "Pause", "keys": "Space", "text": "Play / pause the video" },
    { "role": "AXButton", "inside": "AXWebArea", "label": "Play video", "keys": "Space", "text": "Play / pause the video" },
    { "role": "AXButton", "inside": "AXWebArea", "label": "Pause video", "keys": "Space", "text": "Play / pause the video" },
    { "role": "AXGroup", "inside": "AXWebArea", "nearButton": "Play video", "keys": "Space", "text": "Play / pause the video" },
    { "role": "AXGroup", "inside": "AXWebArea", "nearButton": "Pause video", "keys": "Space", "text": "Play / pause the video" },
    { "role": "AXGroup", "inside": "AXWebArea", "nearButton": "Play", "keys": "Space", "text": "Play / pause the video" },
    { "role": "AXGroup", "inside": "AXWebArea", "nearButton": "Pause", "keys": "Space", "text": "Play / pause the video" },
    { "role": "AXButton", "inside": "AXWebArea", "label": "Play (k)", "keys": "Space", "text": "Play / pause the video" },
    { "role": "AXButton", "inside": "AXWebArea", "label": "Pause (k)", "keys": "Space", "text": "Play / pause the video" },
    { "role": "AXButton", "inside": "AXWebArea", "label": "Play keyboard shortcut k", "keys": "Space", "text": "Play / pause the video" },
    { "role": "AXButton", "inside": "AXWebArea", "label": "Pause keyboard shortcut k", "keys": "Space", "text": "Play / pause the video" },
    { "role": "AXGroup", "inside": "AXWebArea", "domId": "movie_player", "keys": "Space", "text": "Play / pause the video" },
    { "role": "AXGroup", "inside": "AXWebArea", "insideId": "movie_player", "insideSubrole": "AXApplicationGroup", "keys": "Space", "text": "Play / pause the video" }
  ]
})pack";

// Vimium is a Chrome Web Store add-on: the Chromium-based browsers. Its keys
// are its own and the same on every system (github.com/philc/vimium).
constexpr char kBrowserVimium[] = R"pack({
  "name": "Vimium (add-on)",
  "version": 4,
  "apps": ["chromium", "chromium-browser", "org.chromium.Chromium", "chromium_chromium", "google-chrome",
      "com.google.Chrome", "brave-browser", "com.brave.Browser", "brave_brave", "microsoft-edge", "com.microsoft.Edge"],
  "priority": 5,
  "note": "Quiet for now. Vimium lets you change every key and Tipwell can't read your Vimium settings yet, so it shows no Vimium keys instead of guessing.",
  "enableWebAccessibility": true,
  "rules": [
    { "role": "AXButton", "inside": "AXTabGroup", "title": "Close", "liveKeys": "vimium", "keys": "x", "text": "Close tab (Vimium)" },
    { "role": "AXRadioButton", "inside": "AXTabGroup", "liveKeys": "vimium", "keys": "J/K", "text": "Previous / next tab (Vimium). T searches tabs" },
    { "role": "AXButton", "inside": "AXToolbar", "title": "Back", "liveKeys": "vimium", "keys": "⇧ H", "text": "Back (Vimium)" },
    { "role": "AXButton", "inside": "AXToolbar", "title": "Forward", "liveKeys": "vimium", "keys": "⇧ L", "text": "Forward (Vimium)" },
    { "role": "AXButton", "inside": "AXToolbar", "title": "Reload", "liveKeys": "vimium", "keys": "r", "text": "Reload (Vimium)" },
    { "role": "AXLink", "liveKeys": "vimium", "keys": "f", "text": "Click links with hints (Vimium)" },
    { "role": "AXTextField", "inside": "AXWebArea", "liveKeys": "vimium", "keys": "g i", "text": "Jump into the first text box (Vimium)" },
    { "role": "AXTextArea", "inside": "AXWebArea", "liveKeys": "vimium", "keys": "g i", "text": "Jump into the first text box (Vimium)" }
  ]
})pack";

// VS Code as the Microsoft .deb/.rpm ("code"), Flathub, Snap and the
// open-source build name it. Keys: code.visualstudio.com/shortcuts/keyboard-shortcuts-linux.pdf
// and the editor's default keybindings on Linux.
constexpr char kVSCodeHead[] = R"pack({
  "name": "VS Code",
  "appName": "VS Code",
  "apps": ["code", "com.visualstudio.code", "code_code", "code-oss"],
  "version": 4,
  "note": "VS Code shows “Screen Reader Optimized” once Tipwell reads its buttons. To keep the editor as usual, set editor.accessibilitySupport to off in VS Code's settings.",
  "enableWebAccessibility": true,
  "rules": [
)pack";

// The editor rules that VS Code and Cursor share; no comma after the last.
constexpr char kEditorBlock[] = R"pack(    { "label": "Explorer", "liveKeys": "vscode:workbench.view.explorer", "keys": "⌃ ⇧ E", "text": "Explorer" },
    { "label": "Search", "liveKeys": "vscode:workbench.view.search", "keys": "⌃ ⇧ F", "text": "Search in files" },
    { "label": "Source Control", "liveKeys": "vscode:workbench.view.scm", "keys": "⌃ ⇧ G", "text": "Source Control" },
    { "label": "Run and Debug", "liveKeys": "vscode:workbench.view.debug", "keys": "⌃ ⇧ D", "text": "Run and Debug" },
    { "label": "Extensions", "liveKeys": "vscode:workbench.view.extensions", "keys": "⌃ ⇧ X", "text": "Extensions" },
    { "labelContains": "Toggle Panel", "liveKeys": "vscode:workbench.action.togglePanel", "keys": "⌃ J", "text": "Show / hide the panel" },
    { "labelContains": "Terminal", "liveKeys": "vscode:workbench.action.terminal.toggleTerminal", "keys": "⌃ `", "text": "Show / hide the terminal" },
    { "label": "Command Palette", "liveKeys": "vscode:workbench.action.showCommands", "keys": "⌃ ⇧ P", "text": "Command Palette" },
    { "labelContains": "Quick Open", "liveKeys": "vscode:workbench.action.quickOpen", "keys": "⌃ P", "text": "Quick Open a file" },
    { "labelContains": "Split Editor", "liveKeys": "vscode:workbench.action.splitEditor", "keys": "⌃ \\", "text": "Split the editor" },
    { "label": "Close", "inside": "AXTabGroup", "liveKeys": "vscode:workbench.action.closeActiveEditor", "keys": "⌃ W", "text": "Close editor tab" },
    { "labelContains": "Close Editor", "liveKeys": "vscode:workbench.action.closeActiveEditor", "keys": "⌃ W", "text": "Close editor" },
    { "label": "New File", "liveKeys": "vscode:workbench.action.files.newUntitledFile", "keys": "⌃ N", "text": "New untitled file" },
    { "labelContains": "Toggle Primary Side Bar", "liveKeys": "vscode:workbench.action.toggleSidebarVisibility", "keys": "⌃ B", "text": "Show / hide the side bar" })pack";

// Cursor's header and its two rules of its own; the editor block follows.
// Cursor's Linux .deb and AppImage install "cursor". Keys: docs.cursor.com,
// "Keyboard shortcuts" (Ctrl on Windows and Linux).
constexpr char kCursorHead[] = R"pack({
  "name": "Cursor",
  "appName": "Cursor",
  "apps": ["cursor"],
  "version": 4,
  "note": "Cursor is built on VS Code: if the editor switches to “Screen Reader Optimized”, set editor.accessibilitySupport to off.",
  "enableWebAccessibility": true,
  "rules": [
    { "labelContains": "Cursor Settings", "keys": "⌃ ⇧ J", "text": "Cursor settings" },
    { "labelContains": "New Chat", "keys": "⌃ N", "text": "New chat (in the chat panel)" },
)pack";

// The last lines of the VS Code and Cursor packs.
constexpr char kClosing[] = "\n  ]\n}";

QString utf8(const char* text) { return QString::fromUtf8(text); }

}  // namespace

const QString& browser() {
    // Joined around the very list text that Browsers::ids() decodes, so the
    // browser pack and the program's set of browsers cannot drift apart.
    static const QString text = utf8(kBrowserHead) + Browsers::idsJson() + utf8(kBrowserRest);
    return text;
}

const QString& vscode() {
    static const QString text = utf8(kVSCodeHead) + utf8(kEditorBlock) + utf8(kClosing);
    return text;
}

const QString& cursor() {
    // Cursor is built on VS Code: its own two rules, then the same editor block.
    static const QString text = utf8(kCursorHead) + utf8(kEditorBlock) + utf8(kClosing);
    return text;
}

const QList<Entry>& all() {
    using namespace Texts;
    static const QList<Entry> packs = {
        {QStringLiteral("browser.json"), browser()},
        {QStringLiteral("browser-vimium.json"), utf8(kBrowserVimium)},
        {QStringLiteral("finder.json"), utf8(fileManager)},
        {QStringLiteral("vscode.json"), vscode()},
        {QStringLiteral("cursor.json"), cursor()},
        {QStringLiteral("notion.json"), utf8(notion)},
        {QStringLiteral("slack.json"), utf8(slack)},
        {QStringLiteral("figma.json"), utf8(figma)},
        {QStringLiteral("google-docs.json"), utf8(googleDocs)},
        {QStringLiteral("zoom.json"), utf8(zoom)},
        {QStringLiteral("teams.json"), utf8(teams)},
        {QStringLiteral("jetbrains.json"), utf8(jetbrains)},
        {QStringLiteral("spotify.json"), utf8(spotify)},
        {QStringLiteral("discord.json"), utf8(discord)},
        {QStringLiteral("obsidian.json"), utf8(obsidian)},
        {QStringLiteral("chatgpt-web.json"), utf8(chatgptWeb)},
        {QStringLiteral("postman.json"), utf8(postman)},
        {QStringLiteral("linear.json"), utf8(linear)},
        {QStringLiteral("higgsfield.json"), utf8(higgsfield)},
    };
    return packs;
}

const QList<Retired>& retired() {
    // The packs of macOS-only programs that the macOS edition installed, with
    // the last version it shipped.
    static const QList<Retired> files = {
        {QStringLiteral("aerospace.json"), 2}, {QStringLiteral("dock-alfred.json"), 7},
        {QStringLiteral("macos.json"), 3},     {QStringLiteral("chatgpt.json"), 1},
    };
    return files;
}

const QString* text(const QString& file) {
    static const QHash<QString, const QString*> byFile = [] {
        QHash<QString, const QString*> index;
        for (const Entry& entry : all()) index.insert(entry.file, &entry.json);
        return index;
    }();
    return byFile.value(file, nullptr);
}

bool isBuiltIn(const QString& file) { return text(file) != nullptr; }

}  // namespace tipwell::DefaultPacks
