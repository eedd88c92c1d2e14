#include "app/CommandLine.h"

#include "app/OnboardingSession.h"
#include "app/Updater.h"

namespace tipwell::CommandLine {

Parsed parse(const QStringList& arguments) {
    Parsed parsed;
    for (const QString& a : arguments) {
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) return Parsed{Action::help, false, {}};
        if (a == QLatin1String("--version")) return Parsed{Action::version, false, {}};
    }
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--selftest")) {
            parsed.selfTest = true;
        } else if (a == QLatin1String("--onboarding")) {
            // Read by the walkthrough from the application's arguments.
        } else if (a == QLatin1String("--onboarding-step")) {
            // Its step name, when one follows; an unknown name opens the
            // walkthrough at its start.
            if (i + 1 < arguments.size() && !arguments[i + 1].startsWith(u'-')) ++i;
        } else if (parsed.action == Action::run) {
            parsed.action = Action::error;
            parsed.problem = a.startsWith(u'-') ? QStringLiteral("unknown option “%1”").arg(a)
                                                : QStringLiteral("unexpected argument “%1”").arg(a);
        }
    }
    return parsed;
}

QString usage() {
    return QStringLiteral(
        "Usage: tipwell [option]\n"
        "Shows the keyboard shortcut for what you click, in a small bubble by the pointer.\n"
        "Started without options, it runs in the system tray.\n"
        "\n"
        "Options:\n"
        "  --onboarding               show the walkthrough again\n"
        "  --onboarding-step <step>   open the walkthrough at a step, one of:\n"
        "                             %1\n"
        "  --selftest                 run the built-in checks, print one line each, and exit\n"
        "  -h, --help                 print this help and exit\n"
        "  --version                  print the version and exit\n")
        .arg(OnboardingSession::stepNames().join(QStringLiteral(", ")));
}

QString versionLine() { return QStringLiteral("Tipwell ") + Updater::shared().versionText(); }

}  // namespace tipwell::CommandLine
