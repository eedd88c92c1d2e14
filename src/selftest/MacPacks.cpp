#include "selftest/MacPacks.h"

#include <QHash>

namespace tipwell::SelfTestBlocks {
namespace {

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

constexpr char kMacos[] = R"pack({
  "name": "macOS",
  "version": 3,
  "rules": [
    { "subrole": "AXCloseButton", "menu": "Close Window|Close", "keys": "⌘ W", "text": "Close window" },
    { "subrole": "AXMinimizeButton", "menu": "Minimize", "keys": "⌘ M", "text": "Minimize window" },
    { "subrole": "AXFullScreenButton", "menu": "Enter Full Screen|Exit Full Screen", "keys": "fn F", "text": "Fullscreen on / off" }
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

}  // namespace

const QString& macOSText(const QString& file) {
    static const QHash<QString, QString> texts = {
        {QStringLiteral("dock-alfred.json"), QString::fromUtf8(kDockAlfred)},
        {QStringLiteral("macos.json"), QString::fromUtf8(kMacos)},
        {QStringLiteral("chatgpt.json"), QString::fromUtf8(kChatgpt)},
    };
    static const QString none;
    const auto it = texts.constFind(file);
    return it == texts.constEnd() ? none : *it;
}

std::optional<Pack> macOSPack(const QString& file) {
    auto pack = Pack::decode(macOSText(file).toUtf8());
    if (pack) pack->file = file;
    return pack;
}

}  // namespace tipwell::SelfTestBlocks
