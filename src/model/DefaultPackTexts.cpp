#include "model/DefaultPackTexts.h"

namespace tipwell::DefaultPacks::Texts {

// Each text is laid out as a person writes a pack: two-space indentation,
// header keys first, one rule per line. The keys are those of the
// application's Linux build, or of its web version in a Linux browser (Ctrl
// where macOS has Command); a rule without a Linux counterpart is left out.
// The comment above each text names the list its keys were checked against.

// The file managers a Debian user runs, by their desktop-file ids: Thunar,
// Files (Nautilus), Dolphin (the same id on Flathub), Nemo, Caja (its
// browser window's launcher too), PCManFM and PCManFM-Qt. Keys: the
// accelerators Thunar, Caja, Nemo, PCManFM and PCManFM-Qt publish, the
// shortcuts window of Files and the Dolphin handbook (docs.kde.org): every one
// binds Alt+Left and Alt+Right to Back and Forward and opens the selected item
// with Enter (Ctrl+O only in some). No rule names a menu item: Thunar fills
// its Go menu only as it opens and, after a move, leaves its items keyless
// until it opens again, and Files and Dolphin show no menu bar by default.
// Thunar's icon view shows no items to the accessibility bus, and Caja's item
// is gone once its folder opens: a double-click there reads as the view, or
// as Thunar's untitled part of it, which a label finds by its parent's name.
// A label also matches a button's tooltip (Files names its buttons only
// there); PCManFM-Qt and PCManFM name theirs in their own words.
extern const char fileManager[] = R"pack({
  "name": "File Manager",
  "version": 6,
  "apps": ["thunar", "org.gnome.Nautilus", "org.kde.dolphin", "nemo", "caja", "caja-browser", "pcmanfm",
      "pcmanfm-qt"],
  "rules": [
    { "on": "doubleClick", "role": "AXImage|AXCell|AXRow", "inside": "AXScrollArea", "keys": "↩", "text": "Open the selected item" },
    { "on": "doubleClick", "role": "AXGroup", "label": "Icon view", "keys": "↩", "text": "Open the selected item" },
    { "role": "AXButton", "label": "Back", "keys": "⌥ ←", "text": "Go back" },
    { "role": "AXButton", "label": "Forward", "keys": "⌥ →", "text": "Go forward" },
    { "role": "AXButton", "label": "Go Back", "keys": "⌥ ←", "text": "Go back" },
    { "role": "AXButton", "label": "Go Forward", "keys": "⌥ →", "text": "Go forward" },
    { "role": "AXButton", "label": "Previous Folder", "keys": "⌥ ←", "text": "Go back" },
    { "role": "AXButton", "label": "Next Folder", "keys": "⌥ →", "text": "Go forward" }
  ]
})pack";

// Notion has no Linux build: its web version. Keys: notion.com/help/keyboard-shortcuts
// (Windows/Linux column). "New window" is left out: in a browser that key
// opens a private window.
extern const char notion[] = R"pack({
  "name": "Notion",
  "appName": "Notion",
  "sites": ["notion.so", "notion.com"],
  "version": 4,
  "enableWebAccessibility": true,
  "rules": [
    { "labelContains": "New page", "keys": "⌃ N", "text": "New page" },
    { "label": "Search", "keys": "⌃ P", "text": "Search (⌃K works too)" },
    { "labelContains": "sidebar", "menu": "Show/Hide Sidebar", "keys": "⌃ \\", "text": "Show / hide the sidebar" },
    { "label": "Go back", "menu": "Back", "keys": "⌃ [", "text": "Go back" },
    { "label": "Back", "menu": "Back", "keys": "⌃ [", "text": "Go back" },
    { "label": "Go forward", "menu": "Forward", "keys": "⌃ ]", "text": "Go forward" },
    { "label": "Forward", "menu": "Forward", "keys": "⌃ ]", "text": "Go forward" },
    { "labelContains": "comment", "keys": "⌃ ⇧ M", "text": "Comment on the selection" }
  ]
})pack";

// Slack for Linux (.deb, Flathub, Snap) and app.slack.com. Keys:
// slack.com/help/articles/201374536 (Windows/Linux).
extern const char slack[] = R"pack({
  "name": "Slack",
  "appName": "Slack",
  "apps": ["slack", "com.slack.Slack", "slack_slack"],
  "sites": ["app.slack.com"],
  "version": 3,
  "enableWebAccessibility": true,
  "rules": [
    { "labelContains": "Search", "keys": "⌃ G", "text": "Search" },
    { "labelContains": "Jump to", "keys": "⌃ K", "text": "Jump to a conversation" },
    { "labelContains": "New message", "keys": "⌃ N", "text": "New message" },
    { "labelContains": "Compose", "keys": "⌃ N", "text": "New message" },
    { "label": "Threads", "keys": "⌃ ⇧ T", "text": "Threads" },
    { "label": "DMs", "keys": "⌃ ⇧ K", "text": "Direct messages" },
    { "labelContains": "Direct messages", "keys": "⌃ ⇧ K", "text": "Direct messages" },
    { "label": "Activity", "keys": "⌃ ⇧ M", "text": "Activity (mentions and reactions)" },
    { "labelContains": "Mentions", "keys": "⌃ ⇧ M", "text": "Activity (mentions and reactions)" },
    { "labelContains": "Unreads", "keys": "⌃ ⇧ A", "text": "All unreads. ⌥⇧↓ / ↑ jumps to the next / previous one" }
  ]
})pack";

// Figma has no Linux build: figma.com in a browser. Keys: help.figma.com,
// "Use Figma products with a keyboard" (Windows column); the tool letters are
// the same everywhere.
extern const char figma[] = R"pack({
  "name": "Figma",
  "appName": "Figma",
  "sites": ["figma.com"],
  "version": 3,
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

// Keys: support.google.com/docs/answer/179738 (PC). The menus take Alt+Shift
// and a letter, which every browser leaves to the page (Alt alone opens
// Firefox's own menus).
extern const char googleDocs[] = R"pack({
  "name": "Google Docs",
  "appName": "Google Docs",
  "sites": ["docs.google.com/document"],
  "version": 2,
  "rules": [
    { "label": "File", "inside": "AXMenuBar", "keys": "⌥ ⇧ F", "text": "File menu. ⌥/ finds any command" },
    { "label": "Edit", "inside": "AXMenuBar", "keys": "⌥ ⇧ E", "text": "Edit menu. ⌥/ finds any command" },
    { "label": "View", "inside": "AXMenuBar", "keys": "⌥ ⇧ V", "text": "View menu. ⌥/ finds any command" },
    { "label": "Insert", "inside": "AXMenuBar", "keys": "⌥ ⇧ I", "text": "Insert menu. ⌥/ finds any command" },
    { "label": "Format", "inside": "AXMenuBar", "keys": "⌥ ⇧ O", "text": "Format menu. ⌥/ finds any command" },
    { "label": "Tools", "inside": "AXMenuBar", "keys": "⌥ ⇧ T", "text": "Tools menu. ⌥/ finds any command" },
    { "label": "Help", "inside": "AXMenuBar", "keys": "⌥ ⇧ H", "text": "Help menu. ⌥/ finds any command" },
    { "labelContains": "Styles", "keys": "⌃ ⌥ 0", "text": "Normal text. ⌃⌥1–6 for headings 1–6" },
    { "labelContains": "Numbered list", "keys": "⌃ ⇧ 7", "text": "Numbered list" },
    { "labelContains": "Bulleted list", "keys": "⌃ ⇧ 8", "text": "Bulleted list" },
    { "labelContains": "Checklist", "keys": "⌃ ⇧ 9", "text": "Checklist" },
    { "labelContains": "Insert link", "keys": "⌃ K", "text": "Insert or edit link" },
    { "labelContains": "Add comment", "keys": "⌃ ⌥ M", "text": "Insert comment" },
    { "labelContains": "Clear formatting", "keys": "⌃ \\", "text": "Clear text formatting" },
    { "labelContains": "Print", "keys": "⌃ P", "text": "Print" },
    { "labelContains": "Undo", "keys": "⌃ Z", "text": "Undo" },
    { "labelContains": "Redo", "keys": "⌃ ⇧ Z", "text": "Redo" }
  ]
})pack";

// Zoom Workplace for Linux (.deb "Zoom", Flathub). Keys: Zoom's support
// article "Hot keys and keyboard shortcuts" (Linux). Linux has no single
// speaker/gallery toggle: each view has its own key.
extern const char zoom[] = R"pack({
  "name": "Zoom",
  "appName": "Zoom",
  "apps": ["Zoom", "us.zoom.Zoom"],
  "version": 2,
  "rules": [
    { "labelContains": "mute", "keys": "⌥ A", "text": "Mute / unmute your audio" },
    { "labelContains": "Start Video", "keys": "⌥ V", "text": "Start / stop video" },
    { "labelContains": "Stop Video", "keys": "⌥ V", "text": "Start / stop video" },
    { "labelContains": "Share", "keys": "⌥ S", "text": "Start / stop screen share" },
    { "labelContains": "Chat", "keys": "⌥ H", "text": "Show / hide the meeting chat" },
    { "labelContains": "Participants", "keys": "⌥ U", "text": "Show / hide participants" },
    { "labelContains": "Raise Hand", "keys": "⌥ Y", "text": "Raise / lower your hand" },
    { "labelContains": "Lower Hand", "keys": "⌥ Y", "text": "Raise / lower your hand" },
    { "labelContains": "Full Screen", "keys": "⌥ F", "text": "Enter / exit full screen" },
    { "labelContains": "Gallery View", "keys": "⌥ F2", "text": "Switch to gallery view" },
    { "labelContains": "Speaker View", "keys": "⌥ F1", "text": "Switch to speaker view" },
    { "labelContains": "Record", "keys": "⌥ R", "text": "Start / stop recording on this computer" }
  ]
})pack";

// Teams has no Linux build since 2022: its web version. Keys:
// support.microsoft.com, "Keyboard shortcuts for Microsoft Teams" (Web column).
extern const char teams[] = R"pack({
  "name": "Microsoft Teams",
  "appName": "Teams",
  "sites": ["teams.microsoft.com", "teams.cloud.microsoft", "teams.live.com"],
  "version": 2,
  "enableWebAccessibility": true,
  "rules": [
    { "labelContains": "mute", "keys": "⌃ ⇧ M", "text": "Mute / unmute" },
    { "labelContains": "Camera", "keys": "⌃ ⇧ O", "text": "Camera on / off" },
    { "labelContains": "Raise", "keys": "⌃ ⇧ K", "text": "Raise / lower your hand" },
    { "labelContains": "Leave", "keys": "⌃ ⇧ H", "text": "End the call" },
    { "labelContains": "Share", "keys": "⌃ ⇧ E", "text": "Open the share tray" },
    { "labelContains": "Search", "keys": "⌃ ⌥ E", "text": "Go to Search" },
    { "labelContains": "New chat", "keys": "⌥ N", "text": "Start a new chat" }
  ]
})pack";

// The JetBrains IDEs as the IDE's own launcher entry, Flathub and Snap name
// them. Keys: jetbrains.com/help/idea/reference-keymap-win-default.html, the
// default keymap of Windows and Linux.
extern const char jetbrains[] = R"pack({
  "name": "JetBrains IDEs",
  "appName": "JetBrains IDEs",
  "apps": ["jetbrains-idea", "jetbrains-idea-ce", "jetbrains-pycharm", "jetbrains-pycharm-ce", "jetbrains-goland",
      "jetbrains-webstorm", "jetbrains-phpstorm", "jetbrains-datagrip", "jetbrains-rider", "jetbrains-clion",
      "com.jetbrains.IntelliJ-IDEA-Ultimate", "com.jetbrains.IntelliJ-IDEA-Community", "com.jetbrains.PyCharm-Professional",
      "com.jetbrains.PyCharm-Community", "com.jetbrains.GoLand", "com.jetbrains.WebStorm", "com.jetbrains.PhpStorm",
      "com.jetbrains.DataGrip", "com.jetbrains.Rider", "com.jetbrains.CLion",
      "intellij-idea-ultimate_intellij-idea-ultimate", "intellij-idea-community_intellij-idea-community",
      "pycharm-professional_pycharm-professional", "pycharm-community_pycharm-community", "goland_goland",
      "webstorm_webstorm", "phpstorm_phpstorm", "datagrip_datagrip", "rider_rider", "clion_clion"],
  "version": 2,
  "rules": [
    { "label": "Project", "keys": "⌥ 1", "text": "Project tool window" },
    { "label": "Bookmarks", "keys": "⌥ 2", "text": "Bookmarks tool window" },
    { "label": "Find", "keys": "⌥ 3", "text": "Find tool window" },
    { "label": "Problems", "keys": "⌥ 6", "text": "Problems tool window" },
    { "label": "Structure", "keys": "⌥ 7", "text": "Structure tool window" },
    { "label": "Services", "keys": "⌥ 8", "text": "Services tool window" },
    { "label": "Commit", "keys": "⌥ 0", "text": "Commit tool window (⌃K commits)" },
    { "label": "Version Control", "keys": "⌥ 9", "text": "Version Control tool window" },
    { "label": "Terminal", "keys": "⌥ F12", "text": "Terminal tool window" },
    { "labelContains": "Stop", "keys": "⌃ F2", "text": "Stop" },
    { "labelContains": "Build Project", "keys": "⌃ F9", "text": "Build the project" },
    { "labelContains": "Search Everywhere", "keys": "⇧ ⇧", "text": "Search Everywhere: press ⇧ twice. ⌃⇧A finds actions" },
    { "labelContains": "Recent Files", "keys": "⌃ E", "text": "Recent files" },
    { "labelContains": "Settings", "keys": "⌃ ⌥ S", "text": "Settings" }
  ]
})pack";

// Spotify for Linux (.deb, Flathub, Snap) and its web player. Keys:
// support.spotify.com, "Keyboard shortcuts" (Windows column, which the Linux
// client shares).
extern const char spotify[] = R"pack({
  "name": "Spotify",
  "appName": "Spotify",
  "apps": ["spotify", "com.spotify.Client", "spotify_spotify"],
  "sites": ["open.spotify.com"],
  "version": 2,
  "enableWebAccessibility": true,
  "rules": [
    { "labelContains": "Search", "keys": "⌃ K", "text": "Search" },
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

// Discord for Linux (.deb, Flathub, Snap) and discord.com. Keys:
// support.discord.com/hc/en-us/articles/225977308 (Windows/Linux).
extern const char discord[] = R"pack({
  "name": "Discord",
  "appName": "Discord",
  "apps": ["discord", "com.discordapp.Discord", "discord_discord"],
  "sites": ["discord.com"],
  "version": 2,
  "enableWebAccessibility": true,
  "rules": [
    { "labelContains": "Find or start a conversation", "keys": "⌃ K", "text": "Quick switcher for channels and DMs" },
    { "labelContains": "Deafen", "keys": "⌃ ⇧ D", "text": "Deafen / undeafen" },
    { "labelContains": "mute", "keys": "⌃ ⇧ M", "text": "Mute / unmute the microphone" },
    { "labelContains": "User Settings", "keys": "⌃ ,", "text": "User settings" },
    { "labelContains": "Pinned Messages", "keys": "⌃ P", "text": "Pinned messages" },
    { "labelContains": "Member List", "keys": "⌃ U", "text": "Show / hide the member list" },
    { "labelContains": "Add a Server", "keys": "⌃ ⇧ N", "text": "Create or join a server" },
    { "labelContains": "emoji", "keys": "⌃ E", "text": "Emoji picker" },
    { "labelContains": "GIF", "keys": "⌃ G", "text": "GIF picker" },
    { "labelContains": "Upload", "keys": "⌃ ⇧ U", "text": "Upload a file" },
    { "label": "Search", "keys": "⌃ F", "text": "Search this channel. ⌃⇧F searches all channels" },
    { "label": "Help", "keys": "⌃ ⇧ H", "text": "Get help" }
  ]
})pack";

// Obsidian for Linux (.deb, Flathub, Snap). Keys: help.obsidian.md, "Hotkeys"
// (Ctrl on Windows and Linux).
extern const char obsidian[] = R"pack({
  "name": "Obsidian",
  "appName": "Obsidian",
  "apps": ["obsidian", "md.obsidian.Obsidian", "obsidian_obsidian"],
  "version": 2,
  "enableWebAccessibility": true,
  "rules": [
    { "labelContains": "command palette", "keys": "⌃ P", "text": "Command palette" },
    { "labelContains": "quick switcher", "keys": "⌃ O", "text": "Quick switcher: open any note" },
    { "label": "Search", "keys": "⌃ ⇧ F", "text": "Search the vault" }
  ]
})pack";

// Keys: chatgpt.com's own "Keyboard shortcuts" dialog (Ctrl on Windows and Linux).
extern const char chatgptWeb[] = R"pack({
  "name": "ChatGPT (web)",
  "appName": "ChatGPT",
  "sites": ["chatgpt.com"],
  "version": 2,
  "rules": [
    { "labelContains": "Search chats", "keys": "⌃ K", "text": "Search your chats" }
  ]
})pack";

// Postman for Linux (Flathub, Snap). Keys: learning.postman.com, "Keyboard
// shortcuts" (Windows/Linux). Its menus are drawn by the page, not a menu bar
// the menu reader sees, so no rule names a menu item.
extern const char postman[] = R"pack({
  "name": "Postman",
  "appName": "Postman",
  "apps": ["com.getpostman.Postman", "postman_postman"],
  "version": 4,
  "enableWebAccessibility": true,
  "rules": [
    { "labelContains": "Search Postman", "keys": "⌃ K", "text": "Search Postman. Type > for the command palette (⌃⇧P)" },
    { "labelContains": "Search tabs", "keys": "⌃ ⇧ A", "text": "Search open and recently closed tabs" },
    { "labelContains": "New Tab", "keys": "⌃ T", "text": "New tab" },
    { "domClass": "requester-tab-create", "keys": "⌃ T", "text": "New tab" },
    { "labelContains": "Find and replace", "keys": "⌃ ⇧ F", "text": "Find and replace in the workspace" }
  ]
})pack";

// Linear has no Linux build: linear.app in a browser. Keys: linear.app/docs,
// "Keyboard shortcuts" (Ctrl on Windows and Linux).
extern const char linear[] = R"pack({
  "name": "Linear",
  "appName": "Linear",
  "sites": ["linear.app"],
  "version": 2,
  "enableWebAccessibility": true,
  "rules": [
    { "labelContains": "New issue", "keys": "C", "text": "Create an issue" },
    { "labelContains": "Create issue", "keys": "C", "text": "Create an issue" },
    { "label": "Search", "keys": "/", "text": "Search issues, projects and documents" },
    { "labelContains": "Command menu", "keys": "⌃ K", "text": "Command menu: every action" }
  ]
})pack";

// The site's own player key, the same on every system.
extern const char higgsfield[] = R"pack({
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

}  // namespace tipwell::DefaultPacks::Texts
