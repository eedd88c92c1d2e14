#include "walkthrough/OnboardingController.h"

#include "app/AppState.h"
#include "app/CoreActions.h"
#include "hint/HintPanel.h"
#include "hint/HintPresenter.h"
#include "model/ElementInfo.h"
#include "model/KeyLayout.h"
#include "platform/EventTapSource.h"
#include "platform/Platform.h"
#include "ui/KeyboardFocus.h"
#include "ui/Theme.h"
#include "walkthrough/DemoOverlay.h"
#include "walkthrough/FloatingWindow.h"
#include "walkthrough/GlassPanel.h"
#include "walkthrough/LessonKeyCap.h"
#include "walkthrough/OnboardingCardView.h"
#include "walkthrough/OnboardingNotchView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <climits>

namespace tipwell {

namespace {

using Step = OnboardingFlow::Step;

}  // namespace

OnboardingController::OnboardingController(AppState& state, CoreActions& core, std::function<void()> onFinish,
                                           QStringList arguments, std::unique_ptr<DemoOverlay> demo)
    : trusted_(state.trusted()),
      strict_(state.strict()),
      state_(state),
      core_(core),
      onFinish_(std::move(onFinish)),
      arguments_(std::move(arguments)),
      bubble_(std::make_unique<HintPresenter>()),
      demo_(demo ? std::move(demo) : std::make_unique<DemoOverlay>()),
      advance_(*Platform::current().mainThread) {
    demo_->model().setLook(DemoModel::Look::demo);
    demo_->model().setMenuBarIcon(std::nullopt);
    // The lesson's hint sits by the pointer, never on the keys it teaches.
    bubble_->setKeepClear([this] { return keepClear(); });

    // Panels refit after the announced change has been drawn.
    fitTimer_.setSingleShot(true);
    fitTimer_.setInterval(0);
    connect(&fitTimer_, &QTimer::timeout, this, [this] { fitPanels(); });
    screenTimer_.setSingleShot(true);
    screenTimer_.setInterval(0);
    connect(&screenTimer_, &QTimer::timeout, this, [this] { followScreen(); });

    sinks_ << connect(&state_, &AppState::trustedChanged, this, [this] { trustChanged(state_.trusted()); })
           << connect(&state_, &AppState::strictChanged, this, [this] { strictChanged(state_.strict()); })
           << connect(&state_, &AppState::shortcutsChanged, this, [this] { fitTimer_.start(); })
           << connect(this, &OnboardingController::changed, this, [this] { fitTimer_.start(); })
           << connect(qApp, &QGuiApplication::screenRemoved, this, [this] { screenTimer_.start(); })
           << connect(qApp, &QGuiApplication::screenAdded, this, [this] { screenTimer_.start(); });
    // The current value at once, as every later one.
    trustChanged(state_.trusted());
}

OnboardingController::~OnboardingController() { close(); }

// Showing and closing.

void OnboardingController::show() {
    if (closed_) return;
    if (!didShow_) {
        if (const std::optional<Step> step = OnboardingFlow::startStep(arguments_)) {
            flow_.step = *step;
            flow_.finished = false;
            announce();
        }
    }
    didShow_ = true;
    chosenScreen_ = screenUnderPointer();
    QScreen* target = screen();
    if (!target) return;
    moveDemo(target);
    presentStep();
}

void OnboardingController::close() {
    if (closed_) return;
    closed_ = true;
    advance_.cancel();
    fitTimer_.stop();
    screenTimer_.stop();
    removeKeyMonitor();
    for (const QMetaObject::Connection& sink : std::as_const(sinks_)) disconnect(sink);
    sinks_.clear();
    disconnect(screenSink_);
    // The bubble's window goes with its presenter.
    bubble_.reset();
    dropPanel(notch_);
    dropPanel(card_);
    demo_->close();
    demoScreen_ = nullptr;
}

void OnboardingController::dropPanel(std::unique_ptr<GlassPanel>& panel) {
    if (!panel) return;
    panel->hide();
    if (QWidget* content = panel->content()) {
        // The views stop drawing the controller and the state at once; the
        // window itself goes once the event that closed it has been handled
        // (a click or a key on one of its own buttons, often).
        disconnect(this, nullptr, content, nullptr);
        disconnect(&state_, nullptr, content, nullptr);
        content->setEnabled(false);
    }
    panel.release()->deleteLater();
}

// Moves.

void OnboardingController::primary() {
    if (closed_) return;
    if (flow_.step == Step::done) {
        finish();
        return;
    }
    if (flow_.step == Step::permission && !trusted_) {
        core_.requestAccessibility();
        return;
    }
    if (flow_.canGoNext(trusted_, triedHint_, practiced_)) goNext();
}

void OnboardingController::goNext() {
    move([this] { flow_.next(); });
}

void OnboardingController::back() {
    const bool trusted = trusted_;
    move([this, trusted] { flow_.back(trusted); });
}

void OnboardingController::skip() {
    move([this] { flow_.skip(); });
}

void OnboardingController::skipLessons() {
    const bool trusted = trusted_;
    move([this, trusted] { flow_.skipLessons(trusted); });
}

void OnboardingController::move(const std::function<void()>& rule) {
    if (closed_) return;
    leftStep();
    advance_.cancel();
    const OnboardingFlow before = flow_;
    rule();
    if (flow_ != before) announce();
    if (flow_.finished) {
        finish();
    } else {
        presentStep();
    }
}

void OnboardingController::leftStep() {
    if (flow_.step == Step::tryIt && clickedHint_ && bubble_) bubble_->hide();
    removeKeyMonitor();
}

void OnboardingController::finish() {
    if (didFinish_) return;
    didFinish_ = true;
    advance_.cancel();
    if (clickedHint_ && bubble_) bubble_->hide();
    if (onFinish_) onFinish_();
}

// Presenting a step.

void OnboardingController::presentStep() {
    QScreen* target = screen();
    if (!target || closed_) return;
    // The demo layer stays on the screen the panels use.
    if (demoScreen_ != target) moveDemo(target);

    const Step step = flow_.step;
    DemoModel& model = demo_->model();
    switch (step) {
    case Step::welcome: model.setLook(DemoModel::Look::demo); break;
    // The closing step points at the tray icon; the loop would only distract.
    case Step::done:
    case Step::permission: model.setLook(DemoModel::Look::hidden); break;
    case Step::tryIt:
    case Step::practice:
    case Step::mode: model.setLook(DemoModel::Look::frosted); break;
    }
    model.setMenuBarIcon(step == Step::done ? menuBarIconTip(target) : std::nullopt);

    const GlassPanelKind kind = OnboardingFlow::panel(step);
    std::unique_ptr<GlassPanel>& other = kind == GlassPanelKind::notch ? card_ : notch_;
    if (other && other->isVisible()) other->dismiss();
    GlassPanel& panel = panelFor(kind);
    if (panel.isVisible() && panel.alpha() > 0) {
        // Still on screen, perhaps fading out: it stays and takes the keyboard.
        panel.reshow(target);
    } else {
        panel.present(target);
    }
    raiseWindows();
    focusContent(panel);

    switch (step) {
    case Step::permission: permissionAppeared(); break;
    case Step::tryIt:
    case Step::practice: installKeyMonitor(); break;
    default: break;
    }
}

GlassPanel& OnboardingController::panelFor(GlassPanelKind kind) {
    std::unique_ptr<GlassPanel>& panel = kind == GlassPanelKind::notch ? notch_ : card_;
    if (!panel) {
        QWidget* content = kind == GlassPanelKind::notch
                               ? static_cast<QWidget*>(new OnboardingNotchView(*this, state_))
                               : static_cast<QWidget*>(new OnboardingCardView(*this, state_));
        panel = std::make_unique<GlassPanel>(kind, content);
        // The card is light, the notch dark with lemon buttons: a ring that
        // shows on each.
        KeyboardFocus::install(panel.get(), kind == GlassPanelKind::notch ? QColor(Qt::white) : Brand::accent());
    }
    return *panel;
}

void OnboardingController::focusContent(GlassPanel& panel) {
    // Return and Esc go to the view; Tab goes on to its buttons.
    if (QWidget* content = panel.content()) content->setFocus(Qt::ActiveWindowFocusReason);
}

void OnboardingController::raiseWindows() {
    FloatingWindow::raiseInLevelOrder({demo_->window(), card_.get(), notch_.get(),
                                       bubble_ && bubble_->panel() ? bubble_->panel() : nullptr});
}

bool OnboardingController::settled() const {
    const auto still = [](const std::unique_ptr<GlassPanel>& panel) { return !panel || !panel->animating(); };
    return !fitTimer_.isActive() && still(notch_) && still(card_);
}

void OnboardingController::fitPanels() {
    if (closed_) return;
    QScreen* target = screen();
    if (!target) return;
    const GlassPanelKind kind = OnboardingFlow::panel(flow_.step);
    if (notch_ && notch_->isVisible() && kind == GlassPanelKind::notch) notch_->place(target, true);
    if (card_ && card_->isVisible() && kind == GlassPanelKind::card) card_->place(target, true);
}

void OnboardingController::moveDemo(QScreen* target) {
    demo_->show(target);
    demoScreen_ = target;
    // A new size of that screen: the layer covers it again, the panels refit.
    disconnect(screenSink_);
    screenSink_ = connect(target, &QScreen::geometryChanged, this, [this] { screenTimer_.start(); });
}

void OnboardingController::followScreen() {
    if (!didShow_ || closed_) return;
    QScreen* target = screen();
    if (!target) return;
    if (demoScreen_ != target) {
        // The chosen screen went away: the step moves to the one now in use.
        presentStep();
        return;
    }
    moveDemo(target);
    fitPanels();
}

// The permission step.

void OnboardingController::trustChanged(bool trusted) {
    if (trusted != trusted_) {
        trusted_ = trusted;
        announce();
    }
    if (trusted && flow_.step == Step::permission && !closed_) scheduleAdvance();
}

void OnboardingController::permissionAppeared() {
    if (flow_.step == Step::permission && trusted_) scheduleAdvance();
}

void OnboardingController::scheduleAdvance() {
    advance_.schedule(advanceSeconds, [this] {
        if (flow_.step == Step::permission && trusted_) goNext();
    });
}

void OnboardingController::strictChanged(bool strict) {
    if (strict == strict_) return;
    strict_ = strict;
    announce();
}

void OnboardingController::announce() { Q_EMIT changed(); }

QList<QRectF> OnboardingController::keepClear() const {
    QList<QRectF> areas;
    if (!card_ || !card_->isVisible()) return areas;
    const auto add = [&](const QWidget* widget) {
        if (widget->isVisible()) areas.append(QRectF(widget->mapToGlobal(QPoint(0, 0)), QSizeF(widget->size())));
    };
    for (const LessonKeyCap* cap : card_->findChildren<LessonKeyCap*>()) add(cap);
    for (const QAbstractButton* button : card_->findChildren<QAbstractButton*>()) add(button);
    return areas;
}

// The lessons.

void OnboardingController::tryHint() {
    if (closed_ || flow_.step != Step::tryIt || clickedHint_) return;
    clickedHint_ = true;
    if (card_) {
        card_->raise();
        card_->activateWindow();
    }
    if (bubble_) bubble_->show(lessonHint(), QPointF(QCursor::pos()), hintSeconds);
    raiseWindows();
    announce();
}

void OnboardingController::practiceOnce() {
    if (closed_ || flow_.step != Step::practice || practiced_ > OnboardingFlow::practiceGoal - 1) return;
    ++practiced_;
    announce();
}

void OnboardingController::chooseMode(bool strict) {
    if (closed_) return;
    strictChanged(strict);
    core_.setMode(strict);
}

Hint OnboardingController::lessonHint() {
    Hint hint;
    hint.keys = OnboardingFlow::lessonKeys();
    hint.text = QStringLiteral("Back");
    hint.appName = std::nullopt;
    hint.shortcut = OnboardingFlow::lessonShortcut();
    hint.key = QStringLiteral("onboarding-back");
    hint.minRepeats = std::nullopt;
    hint.withinDays = 1;
    return hint;
}

// The lesson key's two roads.

void OnboardingController::installKeyMonitor() {
    if (listening_) return;
    qApp->installEventFilter(this);
    listening_ = true;
    heardOwn_ = {};
    heardGlobal_ = {};
    ownKeysDown_.clear();
}

void OnboardingController::removeKeyMonitor() {
    if (!listening_) return;
    qApp->removeEventFilter(this);
    listening_ = false;
}

bool OnboardingController::eventFilter(QObject* watched, QEvent* event) {
    // Every key press reaches one of the program's windows first; the widget
    // inside gets it after, so the window is where a press is judged once.
    if (!watched->isWindowType()) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Qt tells a repeat by the release and press X sends for it arriving
        // together, which a busy or composited desktop does not always give:
        // a key pressed again while down is a repeat whatever the flag says.
        const quint32 code = key->nativeScanCode();
        bool held = false;
        if (code != 0) {
            held = ownKeysDown_.contains(code);
            ownKeysDown_.insert(code);
        }
        return ownWindowKeyDown(keyName(*key), flags(key->modifiers()), key->isAutoRepeat() || held);
    }
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A repeat's release comes while the key is still down.
        if (!FloatingWindow::keyIsDown(key->nativeScanCode()).value_or(false)) {
            ownKeysDown_.remove(key->nativeScanCode());
        }
        break;
    }
    case QEvent::FocusOut:
        // Released elsewhere, it is never heard released here.
        ownKeysDown_.clear();
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

bool OnboardingController::ownWindowKeyDown(const std::optional<QString>& key, std::uint64_t eventFlags,
                                            bool isRepeat) {
    if (!listening_ || closed_) return false;
    // A held lesson key never repeats into the program.
    if (isRepeat && OnboardingFlow::isLessonKey(key, eventFlags, false)) return true;
    return heardLessonKey(Road::ownWindows, key, eventFlags, isRepeat);
}

void OnboardingController::globalKeyDown(std::int64_t keyCode, std::uint64_t eventFlags, bool isRepeat) {
    if (!listening_ || closed_) return;
    heardLessonKey(Road::global, keyName(keyCode), eventFlags, isRepeat);
}

bool OnboardingController::heardLessonKey(Road road, const std::optional<QString>& key, std::uint64_t eventFlags,
                                          bool isRepeat) {
    if (!OnboardingFlow::isLessonKey(key, eventFlags, isRepeat)) return false;
    const double now = Platform::current().clock->uptime();
    Heard& twin = road == Road::ownWindows ? heardGlobal_ : heardOwn_;
    Heard& self = road == Road::ownWindows ? heardOwn_ : heardGlobal_;
    // The listen-only stream also hears presses made in our windows: the
    // other road's report of this very press was judged already.
    if (twin.pending && now - twin.time <= twinSeconds) {
        twin.pending = false;
        return twin.counted;
    }
    const bool counted = countPress();
    self = Heard{now, true, counted};
    return counted;
}

bool OnboardingController::countPress() {
    switch (flow_.step) {
    case Step::practice:
        if (practiced_ > OnboardingFlow::practiceGoal - 1) return false;
        ++practiced_;
        announce();
        return true;
    case Step::tryIt:
        if (!clickedHint_ || triedHint_) return false;
        triedHint_ = true;
        if (bubble_) bubble_->hide();
        announce();
        return true;
    default: return false;
    }
}

std::optional<QString> OnboardingController::keyName(const QKeyEvent& event) {
    // The keys that type nothing, by the names shortcuts give them.
    static const QHash<int, QString> named = {
        {Qt::Key_Left, QStringLiteral("←")},       {Qt::Key_Right, QStringLiteral("→")},
        {Qt::Key_Up, QStringLiteral("↑")},         {Qt::Key_Down, QStringLiteral("↓")},
        {Qt::Key_Return, QStringLiteral("↩")},     {Qt::Key_Enter, QStringLiteral("↩")},
        {Qt::Key_Tab, QStringLiteral("⇥")},        {Qt::Key_Backspace, QStringLiteral("⌫")},
        {Qt::Key_Delete, QStringLiteral("⌦")},     {Qt::Key_Escape, QStringLiteral("Esc")},
        {Qt::Key_Home, QStringLiteral("Home")},    {Qt::Key_End, QStringLiteral("End")},
        {Qt::Key_PageUp, QStringLiteral("PgUp")},  {Qt::Key_PageDown, QStringLiteral("PgDn")},
    };
    const int key = event.key();
    if (const auto it = named.constFind(key); it != named.constEnd()) return *it;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    // Below the special keys, Qt's key is the code point the key stands for
    // (letters upper-cased).
    if (key >= 0x20 && key < 0x110000 && key != Qt::Key_unknown) {
        const char32_t point = static_cast<char32_t>(key);
        return QString::fromUcs4(&point, 1).toLower();
    }
    return std::nullopt;
}

std::optional<QString> OnboardingController::keyName(std::int64_t keyCode) {
    // As the event tap names keys: the named ones first, then what the key
    // types on the current layout.
    if (keyCode >= INT_MIN && keyCode <= INT_MAX) {
        const auto& names = KeyNames::byKeyCode();
        if (const auto it = names.constFind(static_cast<int>(keyCode)); it != names.constEnd()) return *it;
    }
    return KeyLayout::shared().character(keyCode);
}

std::uint64_t OnboardingController::flags(Qt::KeyboardModifiers modifiers) {
    std::uint64_t result = 0;
    if (modifiers & Qt::MetaModifier) result |= EventFlags::command;
    if (modifiers & Qt::ControlModifier) result |= EventFlags::control;
    if (modifiers & Qt::AltModifier) result |= EventFlags::option;
    if (modifiers & Qt::ShiftModifier) result |= EventFlags::shift;
    if (modifiers & Qt::KeypadModifier) result |= EventFlags::numericPad;
    return result;
}

// Screens, the tray and the drag item.

QScreen* OnboardingController::screenUnderPointer() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QPoint pointer = QCursor::pos();
    for (QScreen* screen : screens) {
        if (screen->geometry().contains(pointer)) return screen;
    }
    if (QScreen* primary = QGuiApplication::primaryScreen()) return primary;
    return screens.isEmpty() ? nullptr : screens.first();
}

QScreen* OnboardingController::screen() const {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (chosenScreen_ && screens.contains(chosenScreen_.data())) return chosenScreen_;
    return screens.isEmpty() ? nullptr : screens.first();
}

std::optional<QRect> OnboardingController::trayIconOn(QScreen* target) {
    if (!target) return std::nullopt;
    const QRect frame = target->geometry();
    // An icon in an XEmbed tray is a window of this program; a tray that
    // draws the icon itself (StatusNotifierItem) leaves nothing to point at.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        if (!QByteArray(window->metaObject()->className()).contains("SystemTrayIcon")) continue;
        // Not in the tray yet: its place says nothing of where it will be.
        if (!FloatingWindow::embedded(window)) continue;
        const QRect icon(window->mapToGlobal(QPoint(0, 0)), window->size());
        if (icon.intersects(frame)) return icon;
    }
    return std::nullopt;
}

std::optional<QPointF> OnboardingController::menuBarIconTip(QScreen* target) const {
    const std::optional<QRect> icon = trayIconOn(target);
    if (!icon) return std::nullopt;
    const QRect frame = target->geometry();
    return QPointF(icon->x() + icon->width() / 2.0 - frame.x(), icon->y() + icon->height() - frame.y() + 6);
}

QString OnboardingController::closingLine(const std::optional<QString>& trayPlace, bool trayAvailable) {
    if (trayPlace) return QStringLiteral("Tipwell lives in the system tray, %1. Go click something.").arg(*trayPlace);
    if (trayAvailable) return QStringLiteral("Tipwell lives in the system tray. Go click something.");
    return QStringLiteral("Tipwell keeps running. Start it again to see its panel. Go click something.");
}

std::optional<QString> OnboardingController::trayPlace(const QRect& icon, const QRect& screen) {
    if (!screen.contains(icon.center())) return std::nullopt;
    const bool top = icon.center().y() < screen.center().y();
    const bool left = icon.center().x() < screen.center().x();
    return QStringLiteral("%1 %2").arg(top ? QStringLiteral("top") : QStringLiteral("bottom"),
                                       left ? QStringLiteral("left") : QStringLiteral("right"));
}

QString OnboardingController::closingLine() const {
    std::optional<QString> place;
    if (QScreen* target = screen()) {
        if (const std::optional<QRect> icon = trayIconOn(target)) place = trayPlace(*icon, target->geometry());
    }
    return closingLine(place, QSystemTrayIcon::isSystemTrayAvailable());
}

std::unique_ptr<OnboardingSession> makeOnboarding(AppState& state, CoreActions& core, std::function<void()> onFinish) {
    return std::make_unique<OnboardingController>(state, core, std::move(onFinish), QCoreApplication::arguments());
}

}  // namespace tipwell
