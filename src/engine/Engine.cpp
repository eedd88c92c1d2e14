#include "engine/Engine.h"

#include "engine/AX.h"
#include "model/AXNames.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cmath>

namespace tipwell {

namespace {

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// The window on top at a point, as far as telling whether it is still the
// one there: windows without a process count (a menu may name none), ours
// that clicks pass through do not. `now`: as the server has it this moment.
std::optional<Engine::TopWindow> topWindowAt(QPointF at, bool now) {
    const Platform& p = Platform::current();
    const std::optional<QList<WindowInfo>> windows =
        now ? p.windowServer->currentWindows() : p.windowServer->onScreenWindows();
    if (!windows) return std::nullopt;
    const qint64 cursorLevel = p.windowServer->windowLevel(WindowLevelKey::cursor);
    const qint64 bubbleLevel = p.windowServer->bubbleLevel();
    const qint32 own = p.workspace->ownPid();
    for (const WindowInfo& w : *windows) {
        if (!w.bounds || !w.bounds->contains(at) || (w.alpha && *w.alpha <= 0)) continue;
        if (w.layer && *w.layer == cursorLevel) continue;
        if (w.ownerPid == own && w.layer && (*w.layer == bubbleLevel || *w.layer == WindowServer::demoLayerLevel))
            continue;
        return Engine::TopWindow{w.id, *w.bounds, w.ownerPid.value_or(0)};
    }
    return std::nullopt;
}

// How far the title strip must move to be a window drag.
constexpr double dragDistance = 40.0;
// The height of the title strip below a window's top edge.
constexpr double titleStrip = 28.0;
// How long an application whose late read got nothing is not read late
// again, in seconds: one that does not answer at all costs no more reads.
constexpr double quietAfterLateRead = 10.0;
// When a text field is looked at for the focus, in seconds after the
// release. A busy application may take the focus only after its release has
// reached us; a click that could still move the focus into the field is
// looked at again before it counts as a plain click.
constexpr double fieldLooks[] = {0.0, 0.1, 0.3};

}  // namespace

bool Engine::movesFocusIntoField(int clickCount, double moved, bool focusedBefore, bool focusedNow) {
    return clickCount == 1 && moved <= samePlace && !focusedBefore && focusedNow;
}

const QSet<QString>& Engine::buttonRoles() { return HintSearch::buttonRoles(); }

const QSet<QString>& Engine::clickableRoles() { return HintSearch::clickableRoles(); }

const QSet<QString>& Engine::contentRoles() { return HintSearch::contentRoles(); }

const QSet<QString>& Engine::titleBarRoles() {
    static const QSet<QString> roles{AXRole::window(), AXRole::staticText(), AXRole::group(), AXRole::toolbar(),
                                     AXRole::unknown()};
    return roles;
}

const QSet<QString>& Engine::windowButtons() {
    static const QSet<QString> subroles{QStringLiteral("AXCloseButton"), QStringLiteral("AXMinimizeButton"),
                                        QStringLiteral("AXZoomButton"), QStringLiteral("AXFullScreenButton")};
    return subroles;
}

Engine::Engine() : Engine(OutsideSources::live(Platform::current())) {}

Engine::Engine(OutsideSources sources)
    : running_(*Platform::current().clock, sources.runningApplications),
      search_(*Platform::current().clock, running_, std::move(sources)),
      main_(*Platform::current().mainThread),
      focusQueue_(Platform::current().queues->makeQueue(focusQueueLabel, QualityOfService::utility)),
      queue_(Platform::current().queues->makeQueue(queueLabel, QualityOfService::userInitiated)),
      lateQueue_(Platform::current().queues->makeQueue(lateQueueLabel, QualityOfService::userInitiated)) {}

Engine::~Engine() {
    // Stop the workers before the state they touch goes; late reads hand
    // work to the others.
    lateQueue_.reset();
    queue_.reset();
    focusQueue_.reset();
}

void Engine::configure(const Settings& settings, const QList<Pack>& packs, RuleIndex::Built indexes) {
    queue_->async([this, settings, packs, indexes = std::move(indexes)] {
        settings_ = settings;
        search_.configure(settings, packs, indexes);
    });
}

void Engine::setSources(OutsideSources sources) {
    running_.setSource(sources.runningApplications);
    queue_->async([this, sources = std::move(sources)]() mutable { search_.setSources(std::move(sources)); });
}

std::optional<Hint> Engine::evaluate(const ElementInfo& info, MouseAction action, std::optional<MouseAction> focus) {
    // Rule resolution reads the Dock press's workspaces for this evaluation.
    search_.dockWorkspaces = dockWorkspaces_;
    std::optional<Hint> hint = search_.evaluate(info, action, focus);
    search_.dockWorkspaces.reset();
    return hint;
}

std::optional<Hint> Engine::evaluateText(const ElementInfo& info) {
    search_.dockWorkspaces = dockWorkspaces_;
    std::optional<Hint> hint = search_.evaluateText(info);
    search_.dockWorkspaces.reset();
    return hint;
}

void Engine::preloadMenu(qint32 pid) {
    search_.menu(pid);
    keepReadingMenus(pid);
}

void Engine::keepReadingMenus(qint32 pid) {
    if (pid <= 0 || menuWalks_.contains(pid)) return;
    const std::optional<double> due = search_.menuWalkDueIn(pid);
    if (!due) return;
    menuWalks_.insert(pid);
    // A pause between parts leaves the application, and the clicks queued
    // behind a part, their turn.
    queue_->asyncAfter(std::max(*due, menuWalkPause), [this, pid] {
        menuWalks_.remove(pid);
        if (search_.goOnWithMenus(pid)) keepReadingMenus(pid);
    });
}

void Engine::refreshOffMenuItems(qint32 pid, const QString& title) { search_.refreshOffMenuItems(pid, title); }

void Engine::deliver(const std::optional<Hint>& hint, const ElementInfo& info, MouseAction action, QPointF point) {
    if (waitingField_) {
        // A later click is ready: the waiting one is judged as it stands.
        judgeFieldClick(*std::exchange(waitingField_, std::nullopt), std::size(fieldLooks) - 1);
    }
    main_.async([handler = onResult, hint, info, action, point] {
        if (handler) handler(hint, info, action, point);
    });
    // A read of the menus that stopped part way goes on after the click.
    keepReadingMenus(info.pid);
}

void Engine::mouseDown(QPointF at) {
    press_.reset();
    pressReading_.reset();
    pressWindow_.reset();
    // What is on top as the button goes down, asked of the window server
    // itself before the read gives the application time to change it: a
    // menu opened a moment ago may not have been heard of yet, and a hit
    // test in the window beneath it reads what the click never reached. The
    // questions that follow get this reading.
    const std::optional<TopWindow> top = topWindowAt(at, true);
    if (AX::windowOwner(at).kind == AX::Under::Kind::ours) return;
    const Accessibility::ReadScope read(AX::clickReadDeadline);
    const std::optional<AXElement> element = AX::element(at);
    if (!element) {
        // Nothing there, one of our own elements, or not read in time.
        pressWindow_ = PressWindow{at, top};
        return;
    }

    const QString role = AX::role(*element);
    if (role == AXRole::dockItem() && running_.isRunning(QStringLiteral("bobko.aerospace")))
        queue_->async([this] {
            const OutsideSources& sources = search_.sources();
            dockWorkspaces_ = sources.aerospaceWorkspaces ? sources.aerospaceWorkspaces() : QHash<QString, QString>();
        });

    const std::optional<AXElement> window = AX::window(*element);
    // Menus close, and dialogs and pages go, on the press or the release on
    // this platform: the release may find something else under the pointer.
    const AXElement acted = AX::actionable(*element, at);
    PressReading reading{at, *element, acted, AX::read(acted), std::nullopt};
    if (HintSearch::buttonRoles().contains(reading.info.role) && reading.info.pid > 0 && !reading.info.webArea) {
        // Menu items as they are before the button acts: a Print button's
        // dialog switches the Print item off until it closes, and the
        // release is judged after that. Queued before the release's
        // evaluation.
        queue_->async([this, pid = reading.info.pid, title = reading.info.title.value_or(QString())] {
            refreshOffMenuItems(pid, title);
        });
    }
    // A request left unanswered before the deadline leaves the reading as
    // empty as one cut off by it: the element's role, read before, tells.
    const bool readAll = !read.expired() && !role.isEmpty() && (acted != *element || reading.info.role == role);
    if (readAll) {
        // Asked now, while the button is down, so that the release has
        // nothing left to ask the application.
        reading.field = AX::textField(*element);
    } else {
        // A busy machine: what the press found is still what the click
        // acts on, while the release may find what lay beneath a dialog or
        // menu that the click closed.
        reading.complete = false;
    }
    pressReading_ = std::move(reading);
    if (!window) {
        // The Dock, the menu bar, the desktop.
        refreshFocus(0.5);
        return;
    }

    Press press;
    press.point = at;

    if (windowButtons().contains(AX::string(*element, AXAttribute::subrole()).value_or(QString()))) {
        ElementInfo info = AX::read(AX::actionable(*element, at));
        const qint32 pid = info.pid;
        press.windowButton = std::move(info);
        // Queued before the release's evaluation, so that finds the menus read.
        queue_->async([this, pid] { preloadMenu(pid); });
    }

    if (AX::string(*window, AXAttribute::subrole()) == AXRole::standardWindow()) {
        const std::optional<qint32> windowPid = AX::pid(*window);
        const std::optional<RunningApplication> app =
            windowPid ? Platform::current().workspace->runningApplication(*windowPid) : std::nullopt;
        if (app && app->activationPolicy == ActivationPolicy::regular && !AX::isInSheet(*element)) {
            // The window before, and this one kept in its place, in one
            // hand-off to the focus queue.
            std::optional<AXElement> last;
            const AXElement current = *window;
            focusQueue_->sync([&] { last = std::exchange(lastWindow_, current); });
            if (last && !(*last == *window)) {
                const std::optional<quint32> before = AX::display(*last);
                const std::optional<quint32> now = AX::display(*window);
                press.focus = (before && now && *before != *now) ? MouseAction::focusMonitor : MouseAction::focusWindow;
            }
        }
    }

    const std::optional<QRectF> frame = AX::frame(*window);
    if (frame && at.y() >= frame->top() && at.y() <= frame->top() + titleStrip && titleBarRoles().contains(role)) {
        press.onTitleBar = true;
    } else {
        const std::optional<AXElement> parent = AX::element(*element, AXAttribute::parent());
        const QString parentRole = parent ? AX::role(*parent) : role;
        press.onTitleBar = role == AXRole::toolbar() || parentRole == AXRole::toolbar();
    }

    press_ = std::move(press);
}

void Engine::mouseUp(QPointF at, int clickCount, bool right, double time) {
    const quint64 click = ++clicks_;
    const std::optional<Press> press = std::exchange(press_, std::nullopt);
    const std::optional<PressReading> reading = std::exchange(pressReading_, std::nullopt);
    const std::optional<PressWindow> pressWindow = std::exchange(pressWindow_, std::nullopt);
    if (AX::windowOwner(at).kind == AX::Under::Kind::ours) return;
    const Accessibility::ReadScope read(AX::clickReadDeadline);

    if (clickCount > 1 && !right) {
        main_.async([handler = onDoubleClick] {
            if (handler) handler();
        });
    }

    const bool pressUnread = pressWindow && !right && distance(at, pressWindow->point) <= samePlace;
    const Release release{at, clickCount, right, time, press ? distance(at, press->point) : 0.0, press, pressUnread};
    const bool pressRead = reading && !right && distance(at, reading->point) <= samePlace;
    if (press && release.moved <= samePlace && press->windowButton) {
        // The window may have closed in between: use what the press read.
        finish(release, *press->windowButton, std::nullopt, std::nullopt, std::nullopt);
        return;
    }
    if (pressRead && reading->complete) {
        // The click acted on what the press read, even when it is gone by
        // now (a menu item, a dialog's button, a link that navigated) or
        // covered: nothing needs asking again, and the hint comes at once.
        finish(release, reading->info, std::nullopt, reading->acted, reading->field);
        return;
    }
    // A press left unread is read at the release only while the window it
    // went down on is still the one on top there: a menu or dialog the click
    // closed leaves what lay beneath it, which was not clicked.
    const std::optional<TopWindow> top = pressUnread ? pressWindow->top : topWindowAt(at, false);
    const auto pressedWindowGone = [&] { return pressUnread && topWindowAt(at, true) != top; };
    if (pressedWindowGone()) {
        rememberFocus();
        return;
    }
    bool unanswered = false;
    const std::optional<AXElement> looked = pressRead ? std::optional(reading->element) : AX::element(at, &unanswered);
    if (!looked) {
        if (unanswered) lateQueue_->async([this, release, top, click] { readLate(release, std::nullopt, top, click); });
        else rememberFocus();
        return;
    }
    const AXElement described = AX::actionable(*looked, at);
    ElementInfo info = AX::read(described);
    if (pressedWindowGone()) {
        // It went while the point was read: the reading may be of what lay
        // beneath it.
        rememberFocus();
        return;
    }
    if (read.expired()) {
        // Past the deadline the read may be incomplete: it goes on off this
        // thread, and the next click is not held up.
        lateQueue_->async([this, release, looked, top, click] { readLate(release, looked, top, click); });
        return;
    }
    finish(release, std::move(info), looked, described, std::nullopt);
}

void Engine::readLate(const Release& release, std::optional<AXElement> looked,
                      std::optional<TopWindow> top, quint64 click) {
    Clock& clock = *Platform::current().clock;
    const qint32 pid = top ? top->pid : 0;
    if (pid > 0 && quietUntil_.value(pid, -1.0) > clock.uptime()) {
        // It left its last late read unanswered too.
        rememberFocus();
        return;
    }
    using namespace std::chrono;
    const auto until = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(AX::lateReadDeadline));
    // A few tries, each a read of its own: what went unanswered in one is
    // asked again in the next.
    for (int attempt = 0; attempt < 3 && clicks_.load() == click; ++attempt) {
        const double left = duration<double>(until - steady_clock::now()).count();
        if (left <= 0) break;
        const Accessibility::ReadScope read(left, AX::lateRequestTimeout);
        std::optional<AXElement> found = looked;
        if (!found) {
            if (topWindowAt(release.at, true) != top) {
                // The window clicked has gone: what lies beneath is not it.
                rememberFocus();
                return;
            }
            bool unanswered = false;
            found = AX::element(release.at, &unanswered);
            if (!found && unanswered) continue;
            if (!found) {
                rememberFocus();
                return;
            }
        }
        const AXElement described = AX::actionable(*found, release.at);
        ElementInfo info = AX::read(described);
        // Only what the press found itself needs no window to stay.
        const bool pressedElement = looked && !release.pressUnread;
        if (!pressedElement && topWindowAt(release.at, true) != top) {
            // It went while the point was read (a popover closing as the
            // dialog its item opens shows, a menu closing as its item acts):
            // what was read may lie beneath.
            rememberFocus();
            return;
        }
        if (read.expired()) break;
        // A click since: this one's hint would come after that one's.
        if (clicks_.load() != click) return;
        finish(release, std::move(info), found, described, std::nullopt);
        return;
    }
    if (pid > 0 && clicks_.load() == click) quietUntil_.insert(pid, clock.uptime() + quietAfterLateRead);
    rememberFocus();
}

void Engine::finish(const Release& release, ElementInfo info, std::optional<AXElement> looked,
                    std::optional<AXElement> described, std::optional<AXElement> field) {
    const QPointF at = release.at;
    const int clickCount = release.clickCount;
    const bool right = release.right;
    const double moved = release.moved;
    const std::optional<Press>& press = release.press;
    info.clickTime = release.time;

    if (info.pid == Platform::current().workspace->ownPid()) {
        rememberFocus();
        return;
    }

    if (looked && !right) field = AX::textField(*looked);
    if (!field) {
        if (clickCount >= 2 && press && press->onTitleBar) {
            // A double click on the title strip zooms the window: not a click
            // worth a hint.
            rememberFocus();
            return;
        }
        MouseAction action = right ? MouseAction::rightClick
                                   : (clickCount >= 2 ? MouseAction::doubleClick : MouseAction::click);
        std::optional<MouseAction> focus;
        if (press && !right && press->onTitleBar && moved > dragDistance) {
            action = MouseAction::drag;
        } else if (press && !right && clickCount < 2) {
            focus = press->focus;
        }
        queue_->async([this, info, action, focus, at] {
            const std::optional<Hint> hint = evaluate(info, action, focus);
            dockWorkspaces_.reset();
            deliver(hint, info, action, at);
        });
    } else {
        std::optional<AXElement> last;
        focusQueue_->sync([&] { last = lastFocused_; });
        const bool focusedBefore = AX::same(*field, last);
        const AXElement fieldElement = *field;
        // The field is most often the element read already: not read again.
        std::optional<ElementInfo> fieldInfo;
        if (described && *described == fieldElement) {
            fieldInfo = info;
            fieldInfo->clickTime = 0;
        }
        queue_->async([this, info, fieldInfo, fieldElement, clickCount, moved, focusedBefore, at] {
            if (settings_.textFieldHints) {
                const auto readField = [&] {
                    const Accessibility::ReadScope read(AX::oneLookDeadline);
                    return AX::read(fieldElement);
                };
                judgeFieldClick({fieldInfo ? *fieldInfo : readField(), fieldElement, clickCount, moved, focusedBefore, at},
                                0);
            } else {
                const std::optional<Hint> hint = evaluate(info, MouseAction::click, std::nullopt);
                dockWorkspaces_.reset();
                deliver(hint, info, MouseAction::click, at);
            }
        });
    }
    rememberFocus();
}

void Engine::judgeFieldClick(FieldClick click, std::size_t look) {
    const bool focusedNow = [&] {
        const Accessibility::ReadScope read(AX::oneLookDeadline);
        return AX::same(AX::focusedElement(), click.field);
    }();
    if (movesFocusIntoField(click.clickCount, click.moved, click.focusedBefore, focusedNow)) {
        deliver(evaluateText(click.info), click.info, MouseAction::focusText, click.point);
        return;
    }
    const bool couldStill = movesFocusIntoField(click.clickCount, click.moved, click.focusedBefore, true);
    if (couldStill && look + 1 < std::size(fieldLooks)) {
        click.number = ++fieldClicks_;
        const quint64 number = click.number;
        const double wait = fieldLooks[look + 1] - fieldLooks[look];
        // A field click still waiting is judged first, not dropped.
        if (waitingField_) judgeFieldClick(*std::exchange(waitingField_, std::nullopt), std::size(fieldLooks) - 1);
        waitingField_ = std::move(click);
        queue_->asyncAfter(wait, [this, number, look] {
            if (!waitingField_ || waitingField_->number != number) return;  // judged already
            judgeFieldClick(*std::exchange(waitingField_, std::nullopt), look + 1);
        });
        return;
    }
    deliver(std::nullopt, click.info, MouseAction::click, click.point);
}

void Engine::refreshFocus(double after) {
    focusQueue_->async([this, after] {
        if (refreshPending_) return;
        refreshPending_ = true;
        focusQueue_->asyncAfter(after, [this] {
            refreshPending_ = false;
            const Accessibility::ReadScope read(AX::oneLookDeadline);
            lastWindow_ = AX::focusedWindow();
            lastFocused_ = AX::focusedElement();
        });
    });
}

void Engine::rememberFocus() {
    focusQueue_->asyncAfter(0.15, [this] {
        const Accessibility::ReadScope read(AX::oneLookDeadline);
        lastFocused_ = AX::focusedElement();
    });
}

}  // namespace tipwell
