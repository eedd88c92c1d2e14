#pragma once
// The open first-run walkthrough as the coordinator holds it. The walkthrough
// library makes one through the factory main installs on Core; the session
// calls its finish callback once, when the walkthrough ends. The launch rule
// for "--onboarding-step" lives here, below the walkthrough library, so that
// the coordinator's start-up and the walkthrough's step state share it.

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tipwell {

class OnboardingSession {
public:
    virtual ~OnboardingSession() = default;
    // Presents the current step on the screen under the pointer.
    virtual void show() = 0;
    // Ends everything the walkthrough shows or listens to.
    virtual void close() = 0;

    // A key press from the listen-only event stream, which also hears presses
    // made in the program's own windows: the virtual key code, the EventFlags
    // bits and whether it is an automatic repeat. Main thread only (the tap's
    // thread posts it). Sessions that listen for no key ignore it.
    virtual void globalKeyDown(std::int64_t keyCode, std::uint64_t flags, bool isRepeat) {}

    // Where the walkthrough's own keys and buttons show now (global): no
    // bubble covers them, the lesson's or the program's.
    virtual QList<QRectF> keepClear() const { return {}; }

    // The names of the walkthrough's steps in order; each is also the value
    // accepted after "--onboarding-step" (compared exactly).
    static const QStringList& stepNames() {
        static const QStringList steps{QStringLiteral("welcome"), QStringLiteral("permission"),
                                       QStringLiteral("tryIt"),   QStringLiteral("practice"),
                                       QStringLiteral("mode"),    QStringLiteral("done")};
        return steps;
    }

    // The step named right after the first "--onboarding-step" in the
    // arguments, when it names one of the walkthrough's steps.
    static std::optional<QString> startStep(const QStringList& arguments) {
        const qsizetype at = arguments.indexOf(QStringLiteral("--onboarding-step"));
        if (at < 0 || at + 1 >= arguments.size()) return std::nullopt;
        const QString& step = arguments[at + 1];
        return stepNames().contains(step) ? std::optional<QString>(step) : std::nullopt;
    }
};

}  // namespace tipwell
