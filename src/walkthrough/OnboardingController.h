#pragma once
// Runs the first-run walkthrough on screen: the step state and everything the
// steps need around it — the notch panel and the lesson card over the
// full-screen demo layer, the lesson's own hint bubble, the two roads by which
// the lesson key arrives (the program's own windows and the listen-only event
// stream), the automatic advance once the permission arrives, and the choice
// of screen. The panel views observe it and call its actions; it calls the
// coordinator for the permission, the mode and the finish. Main thread.

#include "app/OnboardingSession.h"
#include "platform/DelayedWork.h"
#include "walkthrough/OnboardingFlow.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QScreen;
class QWidget;

namespace tipwell {

class AppState;
class CoreActions;
class DemoOverlay;
class GlassPanel;
class HintPresenter;
struct Hint;

class OnboardingController : public QObject, public OnboardingSession {
    Q_OBJECT
public:
    // Presses of the lesson key heard by both roads within this many seconds
    // of each other are one press.
    static constexpr double twinSeconds = 0.3;
    // The permission step moves on this long after trust arrives.
    static constexpr double advanceSeconds = 1.1;
    // How long the lesson hint stays.
    static constexpr double hintSeconds = 12;

    // `arguments` are read for "--onboarding-step" on the first show();
    // `demo` is the demo layer to use (a new one when none is given).
    OnboardingController(AppState& state, CoreActions& core, std::function<void()> onFinish,
                         QStringList arguments, std::unique_ptr<DemoOverlay> demo = nullptr);
    ~OnboardingController() override;
    OnboardingController(const OnboardingController&) = delete;
    OnboardingController& operator=(const OnboardingController&) = delete;

    // OnboardingSession.
    void show() override;
    void close() override;
    void globalKeyDown(std::int64_t keyCode, std::uint64_t flags, bool isRepeat) override;
    // The lesson card's key caps and buttons while it shows.
    QList<QRectF> keepClear() const override;

    // What the views show; every change is announced by changed().
    const OnboardingFlow& flow() const { return flow_; }
    bool trusted() const { return trusted_; }
    bool clickedHint() const { return clickedHint_; }
    bool triedHint() const { return triedHint_; }
    int practiced() const { return practiced_; }
    // The mode in force: chosen on the mode lesson, or switched meanwhile by
    // the mode key or the panel.
    bool strict() const { return strict_; }
    AppState& state() const { return state_; }

    // Actions of the views' controls.
    void primary();
    void goNext();
    void back();
    void skip();
    void skipLessons();
    void tryHint();
    void practiceOnce();
    void chooseMode(bool strict);
    // The closing step's line: where Tipwell lives on this desktop ("top
    // right" in the system tray, a tray that does not say where, or none).
    QString closingLine() const;
    static QString closingLine(const std::optional<QString>& trayPlace, bool trayAvailable);
    // "top right", "bottom left", …: the screen's quarter the icon is in.
    static std::optional<QString> trayPlace(const QRect& icon, const QRect& screen);

    // The lesson key from the program's own windows; answers whether the
    // event is swallowed (it counted, or it repeats a held lesson key).
    bool ownWindowKeyDown(const std::optional<QString>& key, std::uint64_t flags, bool isRepeat);

    // State, for tests and the views.
    GlassPanel* notch() const { return notch_.get(); }
    GlassPanel* card() const { return card_.get(); }
    // No refit waits and neither panel moves or fades: what shows is final
    // until something changes.
    bool settled() const;
    DemoOverlay& demo() const { return *demo_; }
    HintPresenter* bubble() const { return bubble_.get(); }
    bool listening() const { return listening_; }
    bool advancePending() const { return advance_.pending(); }
    bool closed() const { return closed_; }
    QScreen* screen() const;

    // The screen whose frame holds the pointer, else the primary screen, else
    // the first; none without screens.
    static QScreen* screenUnderPointer();
    // A key that types nothing by the name shortcuts give it ("←"), else the
    // character it types (ignoring modifiers), and the EventFlags, of a key
    // event of ours.
    static std::optional<QString> keyName(const QKeyEvent& event);
    static std::uint64_t flags(Qt::KeyboardModifiers modifiers);
    // The same name for a virtual key code of the listen-only stream.
    static std::optional<QString> keyName(std::int64_t keyCode);
    // The hint the tryIt lesson shows: ⌥ ← for "Back".
    static Hint lessonHint();

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Road { ownWindows, global };
    struct Heard {
        double time = 0;
        bool pending = false;
        bool counted = false;
    };

    void announce();
    void presentStep();
    void finish();
    void leftStep();
    void move(const std::function<void()>& rule);
    void installKeyMonitor();
    void removeKeyMonitor();
    bool heardLessonKey(Road road, const std::optional<QString>& key, std::uint64_t flags, bool isRepeat);
    bool countPress();
    GlassPanel& panelFor(GlassPanelKind kind);
    void permissionAppeared();
    void scheduleAdvance();
    void trustChanged(bool trusted);
    void strictChanged(bool strict);
    void fitPanels();
    void followScreen();
    void moveDemo(QScreen* screen);
    void raiseWindows();
    void focusContent(GlassPanel& panel);
    std::optional<QPointF> menuBarIconTip(QScreen* screen) const;
    // The tray icon's window on a screen, where the tray shows the icon in a
    // window of this program.
    static std::optional<QRect> trayIconOn(QScreen* screen);

    void dropPanel(std::unique_ptr<GlassPanel>& panel);

    OnboardingFlow flow_;
    bool trusted_;
    bool clickedHint_ = false;
    bool triedHint_ = false;
    int practiced_ = 0;
    bool strict_;

    AppState& state_;
    CoreActions& core_;
    std::function<void()> onFinish_;
    QStringList arguments_;
    std::unique_ptr<HintPresenter> bubble_;
    std::unique_ptr<DemoOverlay> demo_;
    std::unique_ptr<GlassPanel> notch_;
    std::unique_ptr<GlassPanel> card_;
    bool listening_ = false;
    // Keys (native scan codes) held down in the program's own windows: a
    // held key's repeats do not always carry Qt's repeat flag there.
    QSet<quint32> ownKeysDown_;
    Heard heardOwn_;
    Heard heardGlobal_;
    QList<QMetaObject::Connection> sinks_;
    DelayedWork advance_;
    QTimer fitTimer_;
    QTimer screenTimer_;
    QMetaObject::Connection screenSink_;
    bool didFinish_ = false;
    bool didShow_ = false;
    bool closed_ = false;
    QPointer<QScreen> chosenScreen_;
    QPointer<QScreen> demoScreen_;
};

// The walkthrough as the coordinator holds it, wired to the coordinator's
// operations: what main installs with Core::setOnboardingFactory.
std::unique_ptr<OnboardingSession> makeOnboarding(AppState& state, CoreActions& core,
                                                  std::function<void()> onFinish);

}  // namespace tipwell
