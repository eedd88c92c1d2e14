// The taught-hint lines and the Chromium lines among the bubble, identity and
// keyboard-layout checks.

#include "app/Core.h"
#include "model/AXNames.h"
#include "model/Rule.h"
#include "selftest/Blocks.h"
#include "teach/Chromium.h"
#include "teach/Teach.h"

#include <QFileInfo>

namespace tipwell::SelfTestBlocks {

void taughtHints(Checker& check) {
    const QString shortTip = Core::hintText(QStringLiteral("bold"), QStringLiteral("Bold text"));
    check(QStringLiteral("taught hint reads the tooltip when it's short"), shortTip == QStringLiteral("Bold text"),
          [&] { return QStringLiteral("got ") + shortTip; });

    const QString run = QStringLiteral("Run");
    const QString longTip = Core::hintText(run, QStringLiteral("x").repeated(60));
    const QString noTip = Core::hintText(run, std::nullopt);
    check(QStringLiteral("taught hint keeps the name for long tooltips"), longTip == run && noTip == run,
          [&] { return QStringLiteral("got ") + longTip + QStringLiteral(" / ") + noTip; });

    const auto taughtText = Rule::decode(QStringLiteral(R"({ "role": "AXStaticText", "label": "Send later", )"
                                                        R"("keys": "⌃ ⌥ 3", "text": "Send later" })")
                                             .toUtf8());
    ElementInfo pageText;
    pageText.role = AXRole::staticText();
    pageText.textValue = QStringLiteral("Send later");
    check(QStringLiteral("taught text rule matches the clicked words"),
          taughtText && taughtText->matches(pageText, MouseAction::click));
}

void chromiumApps(Checker& check) {
    // A native editor, never Chromium, whether or not it is installed: its
    // folder is the system's folder of programs.
    check(QStringLiteral("TextEdit is not Chromium"),
          !Chromium::isChromium(QStringLiteral("/usr/bin/gnome-text-editor")));

    const struct {
        const char* name;
        const char* executable;
    } apps[] = {
        {"Visual Studio Code is Chromium", "/usr/share/code/code"},
        {"Google Chrome is Chromium", "/opt/google/chrome/chrome"},
    };
    for (const auto& app : apps) {
        const QString path = QString::fromUtf8(app.executable);
        if (!QFileInfo::exists(path)) continue;
        check(QString::fromUtf8(app.name), Chromium::isChromium(path));
    }
}

}  // namespace tipwell::SelfTestBlocks
