// Self-test block of the first-run walkthrough: the launch decision, the step
// moves and gates, the lesson key, the demo's timing, the Vimium list, key
// caps and the settings flag "onboarded".

#include "model/Json.h"
#include "model/KeyDisplay.h"
#include "model/Settings.h"
#include "platform/EventTapSource.h"
#include "selftest/Blocks.h"
#include "selftest/ThrowAwayStore.h"
#include "store/Store.h"
#include "walkthrough/DemoTimeline.h"
#include "walkthrough/FloatingWindow.h"
#include "walkthrough/OnboardingFlow.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cmath>
#include <optional>

namespace tipwell::SelfTestBlocks {
namespace {

using Step = OnboardingFlow::Step;
using EventFlags::option;
using EventFlags::shift;

QString stepList(const QList<Step>& steps) {
    QStringList names;
    for (Step step : steps) names.append(OnboardingFlow::name(step));
    return Checker::list(names);
}

// The caps the walkthrough draws for a keys setting.
QStringList caps(const QString& text) { return KeyDisplay::caps(text); }

std::optional<Settings> decodeSettings(const QString& json) {
    const std::optional<QJsonObject> object = Json::parseObject(json.toUtf8());
    if (!object) return std::nullopt;
    return Settings::fromJson(*object);
}

bool near(double a, double b) { return std::abs(a - b) <= 0.001; }


void launch(Checker& check) {
    const QString app = QStringLiteral("Tipwell");
    const QStringList a1{app};
    const QStringList a2{app, QStringLiteral("--onboard")};
    const QStringList a3{app, QStringLiteral("--onboarding")};
    const QStringList a4{app, QStringLiteral("--onboarding-step"), QStringLiteral("practice")};
    const QStringList a5{app, QStringLiteral("--onboarding-step"), QStringLiteral("nope")};
    const QStringList a6{app, QStringLiteral("--onboarding-step")};
    const QStringList a7{app, QStringLiteral("--onboarding-step"), QStringLiteral("done")};
    const bool fresh = Settings().onboarded;
    check(QStringLiteral("onboarding shows on a new install"), OnboardingFlow::shouldShow(fresh, a1));
    check(QStringLiteral("onboarding stays hidden once finished"), !OnboardingFlow::shouldShow(true, a1));
    check(QStringLiteral("onboarding ignores unrelated arguments"), !OnboardingFlow::shouldShow(true, a2));
    check(QStringLiteral("onboarding --onboarding shows it again"), OnboardingFlow::shouldShow(true, a3));
    check(QStringLiteral("onboarding --onboarding also shows a new install"), OnboardingFlow::shouldShow(fresh, a3));
    check(QStringLiteral("onboarding --onboarding-step opens that step"),
          OnboardingFlow::startStep(a4) == Step::practice);
    check(QStringLiteral("onboarding --onboarding-step ignores unknown names"),
          !OnboardingFlow::startStep(a5) && !OnboardingFlow::startStep(a6));
    check(QStringLiteral("onboarding --onboarding-step shows it once finished"), OnboardingFlow::shouldShow(true, a7));
}

void steps(Checker& check) {
    OnboardingFlow flow;
    check(QStringLiteral("onboarding starts on the welcome step"), flow.step == Step::welcome);
    QList<Step> walked{flow.step};
    for (int i = 0; i < 5; ++i) {
        flow.next();
        walked.append(flow.step);
    }
    const QList<Step> all{Step::welcome, Step::permission, Step::tryIt, Step::practice, Step::mode, Step::done};
    check.check(QStringLiteral("onboarding walks welcome to done"), walked == all,
                QStringLiteral("got ") + stepList(walked));
    flow.next();
    check(QStringLiteral("onboarding finishes after the last step"), flow.finished);
    flow.next();
    check(QStringLiteral("onboarding next stops at the last step"), flow.step == Step::done && flow.finished);

    QList<Step> notch;
    QList<int> lessons;
    for (Step step : OnboardingFlow::allSteps()) {
        if (OnboardingFlow::panel(step) == GlassPanelKind::notch) notch.append(step);
        if (const std::optional<int> lesson = OnboardingFlow::lesson(step)) lessons.append(*lesson);
    }
    check(QStringLiteral("onboarding hello, permission and done are notch panels"),
          notch == QList<Step>{Step::welcome, Step::permission, Step::done});
    check(QStringLiteral("onboarding lessons are numbered 1 to 3"), lessons == QList<int>{1, 2, 3});
}

void goingBack(Checker& check) {
    OnboardingFlow flow;
    flow.back(false);
    check(QStringLiteral("onboarding back stops at welcome"), flow.step == Step::welcome);

    flow = OnboardingFlow();
    flow.next();
    flow.back(false);
    check(QStringLiteral("onboarding back returns from permission to welcome"),
          flow.step == Step::welcome && !flow.finished);

    flow = OnboardingFlow{Step::done, true, false};
    flow.back(false);
    check(QStringLiteral("onboarding back from a finished walkthrough clears finished"),
          flow.step == Step::mode && !flow.finished);
}

void oneStepSkip(Checker& check) {
    OnboardingFlow flow;
    flow.skip();
    check(QStringLiteral("onboarding skip moves on"), flow.step == Step::permission);
    check(QStringLiteral("onboarding skipping welcome does not set the permission note"), !flow.skippedPermission);
    flow.skip();
    check(QStringLiteral("onboarding skipping permission reaches try it"),
          flow.step == Step::tryIt && flow.skippedPermission);
    flow.skip();
    flow.skip();
    flow.skip();
    check(QStringLiteral("onboarding skipping the lessons reaches done"), flow.step == Step::done && !flow.finished);
    flow.skip();
    check(QStringLiteral("onboarding skipping the last step finishes"), flow.finished);
}

void skippingLessons(Checker& check) {
    OnboardingFlow flow;
    flow.skipLessons(false);
    check(QStringLiteral("onboarding skip on hello still asks for the permission"), flow.step == Step::permission);
    flow.skipLessons(false);
    check(QStringLiteral("onboarding skip on permission without it goes to done with the note"),
          flow.step == Step::done && flow.skippedPermission);

    flow = OnboardingFlow();
    flow.skipLessons(true);
    check(QStringLiteral("onboarding skip on hello with the permission goes to done"),
          flow.step == Step::done && !flow.skippedPermission);

    flow = OnboardingFlow{Step::practice, false, false};
    flow.skipLessons(true);
    check(QStringLiteral("onboarding skip from a lesson goes to done"), flow.step == Step::done && !flow.finished);
}

void nextGate(Checker& check) {
    OnboardingFlow flow;
    check(QStringLiteral("onboarding welcome needs nothing"), flow.canGoNext(false, false, 0));
    flow.next();
    check(QStringLiteral("onboarding permission blocks Next until trusted"), !flow.canGoNext(false, false, 0));
    check(QStringLiteral("onboarding permission allows Next when trusted"), flow.canGoNext(true, false, 0));
    flow.next();
    check(QStringLiteral("onboarding try it waits for the key"), !flow.canGoNext(false, false, 0));
    check(QStringLiteral("onboarding try it allows Next after the key"), flow.canGoNext(false, true, 0));
    flow.next();
    check(QStringLiteral("onboarding practice waits for five presses"), !flow.canGoNext(true, true, 4));
    check(QStringLiteral("onboarding practice allows Next after five presses"), flow.canGoNext(true, true, 5));
    check(QStringLiteral("onboarding practice goal is five"), OnboardingFlow::practiceGoal == 5);
    flow.next();
    check(QStringLiteral("onboarding mode needs nothing"), flow.canGoNext(false, false, 0));
}

void lessonKey(Checker& check) {
    // The lesson key is Back as the browsers bind it, ⌥←; ⌥→ is Forward.
    const QString left = QStringLiteral("←");
    check(QStringLiteral("onboarding lesson accepts ⌥←"), OnboardingFlow::isLessonKey(left, option, false));
    check(QStringLiteral("onboarding lesson rejects ⇧⌥←"),
          !OnboardingFlow::isLessonKey(left, shift | option, false));
    check(QStringLiteral("onboarding lesson rejects ⌥→"),
          !OnboardingFlow::isLessonKey(QStringLiteral("→"), option, false));
    check(QStringLiteral("onboarding lesson rejects plain ←"), !OnboardingFlow::isLessonKey(left, 0, false));
    check(QStringLiteral("onboarding lesson rejects a key repeat"), !OnboardingFlow::isLessonKey(left, option, true));
}

void demo(Checker& check) {
    using DemoTimeline::frame;
    const QSizeF size(1000, 800);

    const DemoTimeline::Frame start = frame(0, false);
    check(QStringLiteral("onboarding demo starts still"),
          start.progress == 0 && start.elapsed == 0 && !start.clickAge);
    const DemoTimeline::Frame half = frame(1.5, false);
    check(QStringLiteral("onboarding demo pointer is halfway at half time"),
          near(half.progress, 0.5) && half.compare == 0);
    const DemoTimeline::Frame held = frame(3.4, false);
    check(QStringLiteral("onboarding demo timer stops at the mouse time"),
          held.elapsed == 1.8 && held.progress == 1 && held.compare == 1 && held.bars == 1);
    check(QStringLiteral("onboarding demo fades out at the end of a round"), frame(7.499, false).fade < 0.01);
    check(QStringLiteral("onboarding demo loops"), frame(7.8, false) == frame(0.3, false));

    const DemoTimeline::Frame finished{1, 1.8, std::nullopt, 1, 1, 1};
    bool still = true;
    for (double t : {0.0, 1.5, 2.5, 7.499, 123.4}) still = still && frame(t, true) == finished;
    check(QStringLiteral("onboarding demo with reduce motion shows the finished card"), still);

    const QPointF end = DemoTimeline::point(1, size);
    check.check(QStringLiteral("onboarding demo pointer ends on the Back button"),
                near(end.x(), 140) && near(end.y(), 240),
                QStringLiteral("got (%1, %2)").arg(end.x()).arg(end.y()));
    const QPointF begin = DemoTimeline::point(0, size);
    check(QStringLiteral("onboarding demo pointer starts bottom right"), begin.x() > 700 && begin.y() > 600);
    // The saving as the card's caption states it, from the card's two rows.
    check.check(QStringLiteral("onboarding demo saves 1.6 s"),
                DemoCard::caption().endsWith(QStringLiteral(" save 1.6 s")) &&
                    DemoCard::secondsText(DemoCard::mouseSeconds) == QStringLiteral("1.8 s") &&
                    DemoCard::secondsText(DemoCard::keysSeconds) == QStringLiteral("0.2 s"),
                QStringLiteral("got ") + DemoCard::caption());
    check(QStringLiteral("onboarding demo layer has its own window level"),
          WindowLevel::hintBubble != WindowLevel::demoLayer && WindowLevel::demoLayer == 19);
}

void listsCapsAndSettings(Checker& check) {
    const QString vimium = QStringLiteral("browser-vimium.json");
    const QString figma = QStringLiteral("figma.json");
    check(QStringLiteral("onboarding Vimium off leaves other packs off"),
          OnboardingFlow::disabledPacks({vimium, figma}, false) == QStringList{figma, vimium});
    check(QStringLiteral("onboarding Vimium on keeps other packs off"),
          OnboardingFlow::disabledPacks({vimium, figma}, true) == QStringList{figma});
    check(QStringLiteral("onboarding Vimium on does not add duplicates"),
          OnboardingFlow::disabledPacks({figma}, true) == QStringList{figma});

    const QStringList mode = caps(QStringLiteral("⌃⌥⌘ + K"));
    check.check(QStringLiteral("onboarding keycaps split the mode spelling"),
                mode == QStringList{QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Super"),
                                    QStringLiteral("K")},
                QStringLiteral("got ") + Checker::list(mode));
    check(QStringLiteral("onboarding keycaps split the Teach spelling"),
          caps(QStringLiteral("⌃⌥⌘T")) ==
              QStringList{QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Super"), QStringLiteral("T")});
    check(QStringLiteral("onboarding keycaps follow custom settings"),
          caps(QStringLiteral("⌘ ⇧ S")) ==
                  QStringList{QStringLiteral("Shift"), QStringLiteral("Super"), QStringLiteral("S")} &&
              caps(QStringLiteral("⌥ Space")) == QStringList{QStringLiteral("Alt"), QStringLiteral("Space")});

    const std::optional<Settings> old = decodeSettings(QStringLiteral("{ \"mode\": \"strict\" }"));
    check(QStringLiteral("onboarding old settings count as not finished"), old && !old->onboarded);
    check(QStringLiteral("onboarding new settings start not finished"), !Settings().onboarded);
    Settings finished;
    finished.onboarded = true;
    const std::optional<Settings> again =
        decodeSettings(QString::fromUtf8(QJsonDocument(finished.toJson()).toJson()));
    check(QStringLiteral("onboarding finished flag survives JSON"), again && again->onboarded);
    const std::optional<Settings> unknown =
        decodeSettings(QStringLiteral("{ \"userKeymaps\": false, \"onboarded\": true, \"mode\": \"strict\" }"));
    check(QStringLiteral("onboarding settings ignore unknown keys"),
          unknown && unknown->onboarded && unknown->mode == QStringLiteral("strict"));

    ThrowAwayStore temp(QStringLiteral("Tipwell-onboarding-"));
    std::optional<Store>& store = temp.store;
    const bool flagged = store && store->updateSettings([](Settings& s) { s.onboarded = true; });
    check(QStringLiteral("onboarding settings keep the finished flag"), flagged && store->loadSettings().onboarded);
    const bool moded = store && store->updateSettings([](Settings& s) { s.mode = QStringLiteral("strict"); });
    check(QStringLiteral("onboarding finish survives another settings change"),
          moded && store->loadSettings().onboarded && store->loadSettings().mode == QStringLiteral("strict"));
}

}  // namespace

void onboardingChecks(Checker& check) {
    launch(check);
    steps(check);
    goingBack(check);
    oneStepSkip(check);
    skippingLessons(check);
    nextGate(check);
    lessonKey(check);
    demo(check);
    listsCapsAndSettings(check);
}

}  // namespace tipwell::SelfTestBlocks
