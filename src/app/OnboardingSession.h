#pragma once
// The open first-run walkthrough as the coordinator holds it. The walkthrough
// library makes one through the factory main installs on Core; the session
// calls its finish callback once, when the walkthrough ends.

#include <QString>
#include <QStringList>

#include <optional>

namespace tipwell {

class OnboardingSession {
public:
    virtual ~OnboardingSession() = default;
    // Presents the current step on the screen under the pointer.
    virtual void show() = 0;
    // Ends everything the walkthrough shows or listens to.
    virtual void close() = 0;

    // The step named right after the first "--onboarding-step" in the
    // arguments, when it names one of the walkthrough's steps.
    static std::optional<QString> startStep(const QStringList& arguments) {
        const qsizetype at = arguments.indexOf(QStringLiteral("--onboarding-step"));
        if (at < 0 || at + 1 >= arguments.size()) return std::nullopt;
        static const QStringList steps{QStringLiteral("welcome"), QStringLiteral("permission"),
                                       QStringLiteral("tryIt"),   QStringLiteral("practice"),
                                       QStringLiteral("mode"),    QStringLiteral("done")};
        const QString& step = arguments[at + 1];
        return steps.contains(step) ? std::optional<QString>(step) : std::nullopt;
    }
};

}  // namespace tipwell
