#include "model/DefaultPacks.h"

#include "model/Browsers.h"

#include <QHash>

namespace tipwell::DefaultPacks {

namespace {

// Each text is laid out as a person writes a pack: two-space indentation,
// header keys first, one rule per line. The store writes these bytes as they
// are, so the layout is what the user sees when opening a pack file.

constexpr char kAerospace[] = R"pack({
  "name": "AeroSpace",
  "version": 2,
  "requiresRunning": "bobko.aerospace",
  "priority": 10,
  "rules": [
    { "on": "focusWindow", "liveKeys": "aerospace.focus", "keys": "⌥ H/J/K/L", "text": "Focus the window left, down, up, right" },
    { "on": "focusMonitor", "liveKeys": "aerospace.monitor", "keys": "⌥ O", "text": "Jump to the other monitor" },
    { "on": "drag", "liveKeys": "aerospace.move", "keys": "⌥ ⇧ H/J/K/L", "text": "Move the window" },
    { "subrole": "AXFullScreenButton", "liveKeys": "aerospace.fullscreen", "keys": "⌥ F", "text": "Fullscreen on / off" }
  ]
})pack";

// browser.json up to its "apps" key; the list text of Browsers follows.
constexpr char kBrowserHead[] = R"pack({
  "name": "Browser",
  "version": 8,
  "apps": )pack";

constexpr char kBrowserRest[] = R"pack(,
  "enableWebAccessibility": true,
  "rules": [
    { "role": "AXButton", "inside": "AXTabGroup", "outside": "AXWebArea", "labelContains": "Close", "keys": "⌘ W", "text": "Close tab. ⌘⇧T reopens it" },
    { "role": "AXRadioButton", "inside": "AXTabGroup", "outside": "AXWebArea", "keys": "⌘ 1-8", "text": "Jump to tab 1–8. ⌘9 is the last tab" },
    { "role": "AXButton", "labelContains": "New Tab", "menu": "New Tab", "keys": "⌘ T", "text": "New tab" },
    { "role": "AXButton", "inside": "AXToolbar", "label": "Back", "menu": "Back", "keys": "⌘ [", "text": "Back" },
    { "role": "AXButton", "inside": "AXToolbar", "label": "Forward", "menu": "Forward", "keys": "⌘ ]", "text": "Forward" },
    { "role": "AXButton", "inside": "AXToolbar", "labelContains": "Reload", "menu": "Reload This Page|Reload Page", "keys": "⌘ R", "text": "Reload the page" },
    { "role": "AXTextField", "inside": "AXToolbar", "menu": "Open Location", "keys": "⌘ L", "text": "Jump to the address bar" },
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

constexpr char kBrowserVimium[] = R"pack({
  "name": "Vimium (add-on)",
  "version": 3,
  "apps": ["com.brave.Browser", "com.google.Chrome", "com.microsoft.edgemac", "company.thebrowser.Browser"],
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

constexpr char kDockAlfred[] = R"pack({
  "name": "Dock",
  "version": 7,
  "apps": ["com.apple.dock"],
  "rules": [
    { "role": "AXDockItem", "subrole": "AXApplicationDockItem", "needs": "aerospaceWorkspace", "liveKeys": "aerospace.workspace", "keys": "⌥ {workspace}", "text": "{title} is on workspace {workspace}" },
    { "role": "AXDockItem", "subrole": "AXApplicationDockItem", "requiresRunning": "com.runningwithcrayons.Alfred", "needs": "alfredHotkey", "keys": "{hotkey}", "text": "Open {title} with Alfred" },
    { "role": "AXDockItem", "subrole": "AXApplicationDockItem", "requiresRunning": "com.raycast.macos", "liveKeys": "raycast", "keys": "⌥ Space", "text": "Open {title} with Raycast" },
    { "role": "AXDockItem", "subrole": "AXApplicationDockItem", "liveKeys": "spotlight", "keys": "⌘ Space", "text": "Open {title} with Spotlight" }
  ]
})pack";

constexpr char kFinder[] = R"pack({
  "name": "Finder",
  "version": 5,
  "apps": ["com.apple.finder"],
  "rules": [
    { "on": "doubleClick", "role": "AXImage|AXTextField|AXStaticText|AXCell|AXRow|AXUnknown", "inside": "AXScrollArea", "menu": "Open", "keys": "⌘ O", "text": "Open the selected item" },
    { "role": "AXButton", "title": "Back", "menu": "Back", "keys": "⌘ [", "text": "Go back" },
    { "role": "AXButton", "title": "Forward", "menu": "Forward", "keys": "⌘ ]", "text": "Go forward" }
  ]
})pack";

constexpr char kMacos[] = R"pack({
  "name": "macOS",
  "version": 3,
  "rules": [
    { "subrole": "AXCloseButton", "menu": "Close Window|Close", "keys": "⌘ W", "text": "Close window" },
    { "subrole": "AXMinimizeButton", "menu": "Minimize", "keys": "⌘ M", "text": "Minimize window" },
    { "subrole": "AXFullScreenButton", "menu": "Enter Full Screen|Exit Full Screen", "keys": "fn F", "text": "Fullscreen on / off" }
  ]
})pack";

constexpr char kVSCodeHead[] = R"pack({
  "name": "VS Code",
  "appName": "VS Code",
  "apps": ["com.microsoft.VSCode"],
  "version": 3,
  "note": "VS Code shows “Screen Reader Optimized” once Tipwell reads its buttons. To keep the editor as usual, set editor.accessibilitySupport to off in VS Code's settings.",
  "enableWebAccessibility": true,
  "rules": [
)pack";

// The editor rules that VS Code and Cursor share; no comma after the last.
constexpr char kEditorBlock[] = R"pack(    { "label": "Explorer", "liveKeys": "vscode:workbench.view.explorer", "keys": "⇧ ⌘ E", "text": "Explorer" },
    { "label": "Search", "liveKeys": "vscode:workbench.view.search", "keys": "⇧ ⌘ F", "text": "Search in files" },
    { "label": "Source Control", "liveKeys": "vscode:workbench.view.scm", "keys": "⌃ ⇧ G", "text": "Source Control" },
    { "label": "Run and Debug", "liveKeys": "vscode:workbench.view.debug", "keys": "⇧ ⌘ D", "text": "Run and Debug" },
    { "label": "Extensions", "liveKeys": "vscode:workbench.view.extensions", "keys": "⇧ ⌘ X", "text": "Extensions" },
    { "labelContains": "Toggle Panel", "liveKeys": "vscode:workbench.action.togglePanel", "keys": "⌘ J", "text": "Show / hide the panel" },
    { "labelContains": "Terminal", "liveKeys": "vscode:workbench.action.terminal.toggleTerminal", "keys": "⌃ `", "text": "Show / hide the terminal" },
    { "label": "Command Palette", "liveKeys": "vscode:workbench.action.showCommands", "keys": "⇧ ⌘ P", "text": "Command Palette" },
    { "labelContains": "Quick Open", "liveKeys": "vscode:workbench.action.quickOpen", "keys": "⌘ P", "text": "Quick Open a file" },
    { "labelContains": "Split Editor", "liveKeys": "vscode:workbench.action.splitEditor", "keys": "⌘ \\", "text": "Split the editor" },
    { "label": "Close", "inside": "AXTabGroup", "liveKeys": "vscode:workbench.action.closeActiveEditor", "keys": "⌘ W", "text": "Close editor tab" },
    { "labelContains": "Close Editor", "liveKeys": "vscode:workbench.action.closeActiveEditor", "keys": "⌘ W", "text": "Close editor" },
    { "label": "New File", "liveKeys": "vscode:workbench.action.files.newUntitledFile", "keys": "⌘ N", "text": "New untitled file" },
    { "labelContains": "Toggle Primary Side Bar", "liveKeys": "vscode:workbench.action.toggleSidebarVisibility", "keys": "⌘ B", "text": "Show / hide the side bar" })pack";

// Cursor's header and its two rules of its own; the editor block follows.
constexpr char kCursorHead[] = R"pack({
  "name": "Cursor",
  "appName": "Cursor",
  "apps": ["com.todesktop.230313mzl4w4u92"],
  "version": 3,
  "note": "Cursor is built on VS Code: if the editor switches to “Screen Reader Optimized”, set editor.accessibilitySupport to off.",
  "enableWebAccessibility": true,
  "rules": [
    { "labelContains": "Cursor Settings", "keys": "⌘ ⇧ J", "text": "Cursor settings" },
    { "labelContains": "New Chat", "keys": "⌘ N", "text": "New chat (in the chat panel)" },
)pack";

constexpr char kNotion[] = R"pack({
  "name": "Notion",
  "appName": "Notion",
  "apps": ["notion.id"],
  "sites": ["notion.so", "notion.com"],
  "version": 3,
  "enableWebAccessibility": true,
  "rules": [
    { "labelContains": "New page", "keys": "⌘ N", "text": "New page" },
    { "label": "Search", "keys": "⌘ P", "text": "Search (⌘K works too)" },
    { "labelContains": "sidebar", "menu": "Show/Hide Sidebar", "keys": "⌘ \\", "text": "Show / hide the sidebar" },
    { "label": "Go back", "menu": "Back", "keys": "⌘ [", "text": "Go back" },
    { "label": "Back", "menu": "Back", "keys": "⌘ [", "text": "Go back" },
    { "label": "Go forward", "menu": "Forward", "keys": "⌘ ]", "text": "Go forward" },
    { "label": "Forward", "menu": "Forward", "keys": "⌘ ]", "text": "Go forward" },
    { "labelContains": "comment", "keys": "⇧ ⌘ M", "text": "Comment on the selection" },
    { "labelContains": "New window", "menu": "New Window", "keys": "⇧ ⌘ N", "text": "New Notion window" }
  ]
})pack";

constexpr char kSlack[] = R"pack({
  "name": "Slack",
  "appName": "Slack",
  "apps": ["com.tinyspeck.slackmacgap"],
  "sites": ["app.slack.com"],
  "version": 2,
  "enableWebAccessibility": true,
  "rules": [
    { "labelContains": "Search", "keys": "⌘ G", "text": "Search" },
    { "labelContains": "Jump to", "keys": "⌘ K", "text": "Jump to a conversation" },
    { "labelContains": "New message", "keys": "⌘ N", "text": "New message" },
    { "labelContains": "Compose", "keys": "⌘ N", "text": "New message" },
    { "label": "Threads", "keys": "⇧ ⌘ T", "text": "Threads" },
    { "label": "DMs", "keys": "⇧ ⌘ K", "text": "Direct messages" },
    { "labelContains": "Direct messages", "keys": "⇧ ⌘ K", "text": "Direct messages" },
    { "label": "Activity", "keys": "⇧ ⌘ M", "text": "Activity (mentions and reactions)" },
    { "labelContains": "Mentions", "keys": "⇧ ⌘ M", "text": "Activity (mentions and reactions)" },
    { "labelContains": "Unreads", "keys": "⇧ ⌘ A", "text": "All unreads. ⌥⇧↓ / ↑ jumps to the next / previous one" }
  ]
})pack";

constexpr char kFigma[] = R"pack({
  "name": "Figma",
  "appName": "Figma",
  "apps": ["com.figma.Desktop"],
  "sites": ["figma.com"],
  "version": 2,
  "enableWebAccessibility": true,
  "rules": [
    { "label": "Move", "keys": "V", "text": "Move tool" },
    { "label": "Frame", "keys": "F", "text": "Frame tool (A works too)" },
    { "label": "Rectangle", "keys": "R", "text": "Rectangle tool" },
    { "label": "Text", "keys": "T", "text": "Text tool" },
    { "label": "Pen", "keys": "P", "text": "Pen tool (⇧P for pencil)" },
    { "labelContains": "Hand", "keys": "H", "text": "Hand tool (or hold Space)" },
    { "labelContains": "Comment", "keys": "C", "text": "Comment tool" },
    { "labelContains": "Zoom to fit", "keys": "⇧ 1", "text": "Zoom to fit" },
    { "label": "Layers", "keys": "⌥ 1", "text": "Layers panel" }
  ]
})pack";

constexpr char kChatgpt[] = R"pack({
  "name": "ChatGPT",
  "appName": "ChatGPT",
  "apps": ["com.openai.codex"],
  "version": 1,
  "rules": [
    { "on": "focusText", "role": "AXTextArea", "keys": "Esc", "text": "Esc jumps to the message box (when no reply is running)" }
  ]
})pack";

constexpr char kGoogleDocs[] = R"pack({
  "name": "Google Docs",
  "appName": "Google Docs",
  "sites": ["docs.google.com/document"],
  "version": 1,
  "rules": [
    { "label": "File", "inside": "AXMenuBar", "keys": "⌃ ⌥ F", "text": "File menu. ⌥/ finds any command" },
    { "label": "Edit", "inside": "AXMenuBar", "keys": "⌃ ⌥ E", "text": "Edit menu. ⌥/ finds any command" },
    { "label": "View", "inside": "AXMenuBar", "keys": "⌃ ⌥ V", "text": "View menu. ⌥/ finds any command" },
    { "label": "Insert", "inside": "AXMenuBar", "keys": "⌃ ⌥ I", "text": "Insert menu. ⌥/ finds any command" },
    { "label": "Format", "inside": "AXMenuBar", "keys": "⌃ ⌥ O", "text": "Format menu. ⌥/ finds any command" },
    { "label": "Tools", "inside": "AXMenuBar", "keys": "⌃ ⌥ T", "text": "Tools menu. ⌥/ finds any command" },
    { "label": "Help", "inside": "AXMenuBar", "keys": "⌃ ⌥ H", "text": "Help menu. ⌥/ finds any command" },
    { "labelContains": "Styles", "keys": "⌘ ⌥ 0", "text": "Normal text. ⌘⌥1–6 for headings 1–6" },
    { "labelContains": "Numbered list", "keys": "⌘ ⇧ 7", "text": "Numbered list" },
    { "labelContains": "Bulleted list", "keys": "⌘ ⇧ 8", "text": "Bulleted list" },
    { "labelContains": "Checklist", "keys": "⌘ ⇧ 9", "text": "Checklist" },
    { "labelContains": "Insert link", "keys": "⌘ K", "text": "Insert or edit link" },
    { "labelContains": "Add comment", "keys": "⌘ ⌥ M", "text": "Insert comment" },
    { "labelContains": "Clear formatting", "keys": "⌘ \\", "text": "Clear text formatting" },
    { "labelContains": "Print", "keys": "⌘ P", "text": "Print" },
    { "labelContains": "Undo", "keys": "⌘ Z", "text": "Undo" },
    { "labelContains": "Redo", "keys": "⌘ ⇧ Z", "text": "Redo" }
  ]
})pack";

constexpr char kZoom[] = R"pack({
  "name": "Zoom",
  "appName": "Zoom",
  "apps": ["us.zoom.xos"],
  "version": 1,
  "rules": [
    { "labelContains": "mute", "keys": "⌘ ⇧ A", "text": "Mute / unmute your audio" },
    { "labelContains": "Start Video", "keys": "⌘ ⇧ V", "text": "Start / stop video" },
    { "labelContains": "Stop Video", "keys": "⌘ ⇧ V", "text": "Start / stop video" },
    { "labelContains": "Share", "keys": "⌘ ⇧ S", "text": "Start / stop screen share" },
    { "labelContains": "Chat", "keys": "⌘ ⇧ H", "text": "Show / hide the meeting chat" },
    { "labelContains": "Participants", "keys": "⌘ U", "text": "Show / hide participants" },
    { "labelContains": "Raise Hand", "keys": "⌥ Y", "text": "Raise / lower your hand" },
    { "labelContains": "Lower Hand", "keys": "⌥ Y", "text": "Raise / lower your hand" },
    { "labelContains": "Full Screen", "keys": "⌘ ⇧ F", "text": "Enter / exit full screen" },
    { "labelContains": "Gallery View", "keys": "⌘ ⇧ W", "text": "Switch speaker / gallery view" },
    { "labelContains": "Speaker View", "keys": "⌘ ⇧ W", "text": "Switch speaker / gallery view" },
    { "labelContains": "Record", "keys": "⌘ ⇧ R", "text": "Start / stop recording on this computer" }
  ]
})pack";

constexpr char kTeams[] = R"pack({
  "name": "Microsoft Teams",
  "appName": "Teams",
  "apps": ["com.microsoft.teams2"],
  "version": 1,
  "enableWebAccessibility": true,
  "rules": [
    { "labelContains": "mute", "keys": "⌘ ⇧ M", "text": "Mute / unmute" },
    { "labelContains": "Camera", "keys": "⌘ ⇧ O", "text": "Camera on / off" },
    { "labelContains": "Raise", "keys": "⌘ ⇧ K", "text": "Raise / lower your hand" },
    { "labelContains": "Leave", "keys": "⌘ ⇧ H", "text": "End the call" },
    { "labelContains": "Share", "keys": "⌘ ⇧ E", "text": "Open the share tray" },
    { "labelContains": "Search", "keys": "⌘ E", "text": "Go to Search" },
    { "labelContains": "New chat", "keys": "⌘ N", "text": "Start a new chat" }
  ]
})pack";

constexpr char kJetbrains[] = R"pack({
  "name": "JetBrains IDEs",
  "appName": "JetBrains IDEs",
  "apps": ["com.jetbrains.intellij", "com.jetbrains.intellij.ce", "com.jetbrains.PhpStorm", "com.jetbrains.datagrip", "com.jetbrains.WebStorm", "com.jetbrains.pycharm", "com.jetbrains.pycharm.ce", "com.jetbrains.goland", "com.jetbrains.rider"],
  "version": 1,
  "rules": [
    { "label": "Project", "keys": "⌘ 1", "text": "Project tool window" },
    { "label": "Bookmarks", "keys": "⌘ 2", "text": "Bookmarks tool window" },
    { "label": "Find", "keys": "⌘ 3", "text": "Find tool window" },
    { "label": "Problems", "keys": "⌘ 6", "text": "Problems tool window" },
    { "label": "Structure", "keys": "⌘ 7", "text": "Structure tool window" },
    { "label": "Services", "keys": "⌘ 8", "text": "Services tool window" },
    { "label": "Commit", "keys": "⌘ 0", "text": "Commit tool window (⌘K commits)" },
    { "label": "Version Control", "keys": "⌘ 9", "text": "Version Control tool window" },
    { "label": "Terminal", "keys": "⌥ F12", "text": "Terminal tool window" },
    { "labelContains": "Stop", "keys": "⌘ F2", "text": "Stop" },
    { "labelContains": "Build Project", "keys": "⌘ F9", "text": "Build the project" },
    { "labelContains": "Search Everywhere", "keys": "⇧ ⇧", "text": "Search Everywhere: press ⇧ twice. ⌘⇧A finds actions" },
    { "labelContains": "Recent Files", "keys": "⌘ E", "text": "Recent files" },
    { "labelContains": "Settings", "keys": "⌘ ,", "text": "Settings" }
  ]
})pack";

constexpr char kSpotify[] = R"pack({
  "name": "Spotify",
  "appName": "Spotify",
  "apps": ["com.spotify.client"],
  "sites": ["open.spotify.com"],
  "version": 1,
  "enableWebAccessibility": true,
  "rules": [
    { "labelContains": "Search", "keys": "⌘ K", "text": "Search" },
    { "labelContains": "shuffle", "keys": "⌥ S", "text": "Shuffle on / off" },
    { "labelContains": "repeat", "keys": "⌥ R", "text": "Repeat on / off" },
    { "label": "Home", "keys": "⌥ ⇧ H", "text": "Go to Home" },
    { "labelContains": "Liked Songs", "keys": "⌥ ⇧ S", "text": "Go to Liked Songs" },
    { "labelContains": "Queue", "keys": "⌥ ⇧ Q", "text": "Go to the queue" },
    { "labelContains": "Now playing view", "keys": "⌥ ⇧ R", "text": "Show / hide the Now Playing view" },
    { "labelContains": "Your Library", "keys": "⌥ ⇧ L", "text": "Show / hide Your Library" },
    { "label": "Play", "keys": "Space", "text": "Play / pause" },
    { "label": "Pause", "keys": "Space", "text": "Play / pause" }
  ]
})pack";

constexpr char kDiscord[] = R"pack({
  "name": "Discord",
  "appName": "Discord",
  "apps": ["com.hnc.Discord"],
  "sites": ["discord.com"],
  "version": 1,
  "enableWebAccessibility": true,
  "rules": [
    { "labelContains": "Find or start a conversation", "keys": "⌘ K", "text": "Quick switcher for channels and DMs" },
    { "labelContains": "Deafen", "keys": "⌘ ⇧ D", "text": "Deafen / undeafen" },
    { "labelContains": "mute", "keys": "⌘ ⇧ M", "text": "Mute / unmute the microphone" },
    { "labelContains": "User Settings", "keys": "⌘ ,", "text": "User settings" },
    { "labelContains": "Pinned Messages", "keys": "⌘ P", "text": "Pinned messages" },
    { "labelContains": "Member List", "keys": "⌘ U", "text": "Show / hide the member list" },
    { "labelContains": "Add a Server", "keys": "⌘ ⇧ N", "text": "Create or join a server" },
    { "labelContains": "emoji", "keys": "⌘ E", "text": "Emoji picker" },
    { "labelContains": "GIF", "keys": "⌘ G", "text": "GIF picker" },
    { "labelContains": "Upload", "keys": "⌘ ⇧ U", "text": "Upload a file" },
    { "label": "Search", "keys": "⌘ F", "text": "Search this channel. ⌘⇧F searches all channels" },
    { "label": "Help", "keys": "⌘ ⇧ H", "text": "Get help" }
  ]
})pack";

constexpr char kObsidian[] = R"pack({
  "name": "Obsidian",
  "appName": "Obsidian",
  "apps": ["md.obsidian"],
  "version": 1,
  "enableWebAccessibility": true,
  "rules": [
    { "labelContains": "command palette", "keys": "⌘ P", "text": "Command palette" },
    { "labelContains": "quick switcher", "keys": "⌘ O", "text": "Quick switcher: open any note" },
    { "label": "Search", "keys": "⌘ ⇧ F", "text": "Search the vault" }
  ]
})pack";

constexpr char kChatgptWeb[] = R"pack({
  "name": "ChatGPT (web)",
  "appName": "ChatGPT",
  "sites": ["chatgpt.com"],
  "version": 1,
  "rules": [
    { "labelContains": "Search chats", "keys": "⌘ K", "text": "Search your chats" }
  ]
})pack";

constexpr char kPostman[] = R"pack({
  "name": "Postman",
  "appName": "Postman",
  "apps": ["com.postmanlabs.mac"],
  "version": 3,
  "enableWebAccessibility": true,
  "rules": [
    { "labelContains": "Search Postman", "keys": "⌘ K", "text": "Search Postman. Type > for the command palette (⌘⇧P)" },
    { "labelContains": "Search tabs", "keys": "⌘ ⇧ A", "text": "Search open and recently closed tabs" },
    { "labelContains": "New Tab", "menu": "New Tab", "keys": "⌘ T", "text": "New tab" },
    { "domClass": "requester-tab-create", "menu": "New Tab", "keys": "⌘ T", "text": "New tab" },
    { "labelContains": "Find and replace", "keys": "⌘ ⇧ F", "text": "Find and replace in the workspace" }
  ]
})pack";

constexpr char kLinear[] = R"pack({
  "name": "Linear",
  "appName": "Linear",
  "apps": ["com.linear"],
  "sites": ["linear.app"],
  "version": 1,
  "enableWebAccessibility": true,
  "rules": [
    { "labelContains": "New issue", "keys": "C", "text": "Create an issue" },
    { "labelContains": "Create issue", "keys": "C", "text": "Create an issue" },
    { "label": "Search", "keys": "/", "text": "Search issues, projects and documents" },
    { "labelContains": "Command menu", "keys": "⌘ K", "text": "Command menu: every action" }
  ]
})pack";

constexpr char kHiggsfield[] = R"pack({
  "name": "Higgsfield",
  "appName": "Higgsfield",
  "sites": ["higgsfield.ai"],
  "version": 2,
  "note": "Vimium users: exclude the key f for higgsfield.ai in Vimium's options, or Vimium takes F first.",
  "rules": [
    { "on": "doubleClick", "role": "AXGroup", "nearButton": "Play video", "keys": "F", "text": "Full screen on / off" },
    { "on": "doubleClick", "role": "AXGroup", "nearButton": "Pause video", "keys": "F", "text": "Full screen on / off" },
    { "role": "AXButton", "labelContains": "Fullscreen", "keys": "F", "text": "Full screen on / off" }
  ]
})pack";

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
    static const QList<Entry> packs = {
        {QStringLiteral("aerospace.json"), utf8(kAerospace)},
        {QStringLiteral("browser.json"), browser()},
        {QStringLiteral("browser-vimium.json"), utf8(kBrowserVimium)},
        {QStringLiteral("dock-alfred.json"), utf8(kDockAlfred)},
        {QStringLiteral("finder.json"), utf8(kFinder)},
        {QStringLiteral("macos.json"), utf8(kMacos)},
        {QStringLiteral("vscode.json"), vscode()},
        {QStringLiteral("cursor.json"), cursor()},
        {QStringLiteral("notion.json"), utf8(kNotion)},
        {QStringLiteral("slack.json"), utf8(kSlack)},
        {QStringLiteral("figma.json"), utf8(kFigma)},
        {QStringLiteral("chatgpt.json"), utf8(kChatgpt)},
        {QStringLiteral("google-docs.json"), utf8(kGoogleDocs)},
        {QStringLiteral("zoom.json"), utf8(kZoom)},
        {QStringLiteral("teams.json"), utf8(kTeams)},
        {QStringLiteral("jetbrains.json"), utf8(kJetbrains)},
        {QStringLiteral("spotify.json"), utf8(kSpotify)},
        {QStringLiteral("discord.json"), utf8(kDiscord)},
        {QStringLiteral("obsidian.json"), utf8(kObsidian)},
        {QStringLiteral("chatgpt-web.json"), utf8(kChatgptWeb)},
        {QStringLiteral("postman.json"), utf8(kPostman)},
        {QStringLiteral("linear.json"), utf8(kLinear)},
        {QStringLiteral("higgsfield.json"), utf8(kHiggsfield)},
    };
    return packs;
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
