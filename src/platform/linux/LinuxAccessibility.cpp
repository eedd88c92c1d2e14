#include "platform/linux/LinuxAccessibility.h"

#include "model/AXNames.h"
#include "model/Log.h"
#include "platform/linux/AtspiDialogButtons.h"
#include "platform/linux/AtspiFocus.h"
#include "platform/linux/AtspiHitTest.h"
#include "platform/linux/AtspiMenus.h"
#include "platform/linux/AtspiReads.h"
#include "platform/linux/AtspiSession.h"
#include "platform/linux/AtspiStatusSwitch.h"
#include "platform/linux/AtspiValueReads.h"
#include "platform/linux/AtspiWorker.h"
#include "platform/linux/CancelWords.h"
#include "platform/linux/KeyPrivacy.h"

#include <algorithm>
#include <cmath>

namespace tipwell {

using namespace AtspiDetail;
using namespace std::chrono_literals;

// What the backend keeps on its worker thread: the session its parts share,
// and the parts, each over what it uses.
struct LinuxAccessibility::State {
    AtspiSession session;
    AtspiStatusSwitch status;
    AtspiFocus focus{session};
    AtspiDialogButtons dialogs{session, focus};
    AtspiHitTest hits{session, focus, dialogs};
    AtspiMenus menus{session, focus};
    AtspiValueReads values{session, focus, menus};
    AtspiReads reads{session, focus, dialogs, menus, values};
    // Connected to the bus before: a connection now is a reconnection.
    bool attached = false;

    explicit State(QDBusConnection bus) : session(std::move(bus)) {}

    // A new connection to the accessibility bus, or none while the bus is
    // down. Applications and their objects are named anew on a new bus: all
    // that was read over the old one goes, and the events are asked for again.
    void attach(std::optional<QDBusConnection> bus, const QString& address);
};

void LinuxAccessibility::State::attach(std::optional<QDBusConnection> bus, const QString& address) {
    session.listener.reset();
    session.client.setBus(bus ? *bus : QDBusConnection(QString()), bus ? address : QString());
    session.reset();
    dialogs.reset();
    menus.reset();
    hits.reset();
    focus.reset();
    session.privacy->setSecure(false, Clock::now());
    session.privacy->setAvailable(bus.has_value());
    if (!bus) return;
    session.listener = std::make_unique<FocusListener>([this](const QDBusMessage& m) { focus.focusEvent(m); },
                                                       [this](const QDBusMessage& m) { dialogs.windowActivated(m); });
    // Only the focus's changes: the bus daemon leaves out the rest, which
    // toolkits send whatever was registered for (LibreOffice some 200 a
    // second while a dialog opens and closes).
    bus->connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"),
                 {QStringLiteral("focused")}, QString(), session.listener.get(), SLOT(stateChanged(QDBusMessage)));
    // Toolkits send the events someone registered for.
    QDBusMessage registration = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
    registration << QStringLiteral("object:state-changed:focused");
    bus->call(registration, QDBus::Block, 1000);
    bus->connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Window"), QStringLiteral("Activate"),
                 session.listener.get(), SLOT(activated(QDBusMessage)));
    registration.setArguments({QStringLiteral("window:activate")});
    bus->call(registration, QDBus::Block, 1000);
    // Connected again: the focus is looked up, as no event tells of the one
    // there already is (at start the backend asks for it).
    if (std::exchange(attached, true) && session.windows.activePid) {
        session.client.beginTask(150, Clock::now() + 500ms, 0);
        focus.activeChanged(session.windows.activePid());
    }
}

namespace {

int milliseconds(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return 1;
    return static_cast<int>(std::min(seconds * 1000.0, 600000.0));
}

// Attributes worked out from what the application tells of the element
// alone: within one read scope the worker answers them the same each time.
bool keptInScope(Attr a) {
    switch (a) {
    case Attr::role:
    case Attr::subrole:
    case Attr::roleDescription:
    case Attr::title:
    case Attr::description:
    case Attr::help:
    case Attr::parent:
    case Attr::children:
    case Attr::identifier:
    case Attr::domIdentifier:
    case Attr::window:
    case Attr::position:
    case Attr::size: return true;
    default: return false;
    }
}

bool settled(AXError e) {
    return e == AXError::success || e == AXError::noValue || e == AXError::attributeUnsupported;
}

// What the calling thread's read scope was told already: a click asks the
// same role and parent many times, and each ask of the worker, even answered
// from its cache, costs two thread switches.
struct ScopeAnswers {
    const void* owner = nullptr;
    std::uint64_t scope = 0;
    QHash<std::pair<AXElement, int>, std::pair<AXError, AXValue>> answers;
};
thread_local ScopeAnswers scopeAnswers;

// Keeps for the calling thread's read scope what the worker told along.
void keepInScope(const void* owner, std::uint64_t scope, const std::vector<AtspiReads::Known>& known) {
    if (scope == 0 || known.empty()) return;
    ScopeAnswers& kept = scopeAnswers;
    if (kept.owner != owner || kept.scope != scope) kept = ScopeAnswers{owner, scope, {}};
    for (const auto& k : known) {
        if (keptInScope(k.attr) && settled(k.result.first)) kept.answers.insert({k.element, int(k.attr)}, k.result);
    }
}

// How many ancestors of an element the worker tells along: a click's reading
// walks up to the window, a few levels in most applications.
constexpr int ancestorsTold = 12;

}  // namespace

LinuxAccessibility::LinuxAccessibility(std::shared_ptr<AtspiWorker> worker, Windows windows)
    : worker_(std::move(worker)),
      state_(std::make_shared<State>(QDBusConnection(QString()))),
      privacy_(std::make_shared<KeyPrivacy>()) {
    state_->session.windows = std::move(windows);
    state_->session.privacy = privacy_;
    systemWide_ = AXElement(std::make_shared<AtspiRef>(Kind::systemWide, AtspiObject{}, 0));
    // Asked on the worker, after its first look for the bus: the caller (the
    // start-up, before the tray icon shows) does not wait for that.
    worker_->post([privacy = privacy_, worker = worker_.get()] { privacy->setAvailable(worker->isReady()); });
    // Told of the connection there is, of the bus going away and of each new
    // connection once it is back.
    worker_->setBusWatcher([weak = std::weak_ptr<State>(state_)](std::optional<QDBusConnection> bus,
                                                                  const QString& address) {
        if (const auto s = weak.lock()) s->attach(std::move(bus), address);
    });
    // The translations are read now rather than during a first click.
    worker_->post([] { CancelWords::ofUser(); });
}

LinuxAccessibility::~LinuxAccessibility() {
    worker_->setBusWatcher(nullptr);
    // The worker-side state ends on the worker (or here, once it stopped).
    worker_->post([state = std::move(state_)]() mutable { state.reset(); });
}

LinuxAccessibility::Limits LinuxAccessibility::limits(const AXElement* element, int slowest) const {
    double seconds = globalTimeout_.load();
    if (element) {
        if (const auto* r = element->as<AtspiRef>(); r && r->timeout.load() >= 0) seconds = r->timeout.load();
    }
    const auto s = Accessibility::currentScope();
    if (s) seconds = std::max(seconds, s->requestTimeout);
    const int ms = milliseconds(seconds);
    auto deadline = Clock::now() + std::chrono::milliseconds(slowest * ms + 250);
    std::uint64_t scope = 0;
    if (s) {
        deadline = std::min(deadline, s->deadline);
        scope = s->id;
    }
    return {ms, deadline, scope};
}

namespace {

// Runs one task on the worker with the given limits; the asking thread waits
// a little past the deadline, by when every request of the task has ended.
template <class R, class F>
std::optional<R> ask(AtspiWorker& worker, std::shared_ptr<LinuxAccessibility::State> state,
                     int requestMs, Clock::time_point deadline, std::uint64_t scope, F work) {
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()) + 50ms;
    if (deadline <= Clock::now()) return std::nullopt;
    return worker.call<R>(
        [state = std::move(state), requestMs, deadline, scope, work = std::move(work)]() -> R {
            state->session.client.beginTask(requestMs, deadline, scope);
            return work(*state);
        },
        wait);
}

}  // namespace

AXError LinuxAccessibility::copyAttributeValue(const AXElement& element, const QString& attribute, AXValue& out) {
    auto results = copyMultipleAttributeValues(element, {attribute});
    out = std::move(results.front().second);
    return results.front().first;
}

std::vector<std::pair<AXError, AXValue>> LinuxAccessibility::copyMultipleAttributeValues(
    const AXElement& element, const std::vector<QString>& attributes) {
    auto failed = [&](AXError e) { return std::vector<Result>(attributes.size(), Result{e, {}}); };
    const auto* r = element.as<AtspiRef>();
    if (!r) return failed(AXError::invalidUIElement);
    if (!worker_->isReady()) return failed(AXError::apiDisabled);
    std::vector<Attr> attrs;
    attrs.reserve(attributes.size());
    bool anySupported = false;
    for (const QString& a : attributes) {
        attrs.push_back(attributeNamed(a));
        anySupported |= attrs.back() != Attr::unsupported;
    }
    if (!anySupported) return failed(AXError::attributeUnsupported);
    const Limits l = limits(&element);
    if (l.scope != 0) {
        ScopeAnswers& kept = scopeAnswers;
        if (kept.owner != this || kept.scope != l.scope) kept = ScopeAnswers{this, l.scope, {}};
        std::vector<Result> out(attributes.size());
        std::vector<QString> missing;
        std::vector<std::size_t> missingAt;
        for (std::size_t i = 0; i < attrs.size(); ++i) {
            const auto it = keptInScope(attrs[i]) ? kept.answers.constFind({element, int(attrs[i])})
                                                  : kept.answers.constEnd();
            if (it != kept.answers.constEnd()) {
                out[i] = *it;
            } else {
                missing.push_back(attributes[i]);
                missingAt.push_back(i);
            }
        }
        if (missing.empty()) return out;
        if (missing.size() < attributes.size()) {
            std::vector<Result> asked = copyMultipleAttributeValues(element, missing);
            for (std::size_t k = 0; k < missingAt.size(); ++k) out[missingAt[k]] = std::move(asked[k]);
            return out;
        }
    }
    struct Told {
        std::vector<Result> results;
        std::vector<AtspiReads::Known> known;
    };
    // Within a scope the worker also tells what it knows of the element
    // and, for a reading that walks up, of its ancestors: asked next, it
    // would answer them without a request.
    const bool walksUp = std::find(attrs.begin(), attrs.end(), Attr::parent) != attrs.end();
    auto told = ask<Told>(*worker_, state_, l.requestMs, l.deadline, l.scope, [element, attrs, walksUp](State& s) {
        const AtspiRef& ref = *element.as<AtspiRef>();
        Told t{s.reads.attributes(ref, attrs), {}};
        if (s.session.client.scope() != 0 && ref.kind == Kind::object)
            t.known = s.reads.knownAbout(ref.object, walksUp ? ancestorsTold : 0);
        return t;
    });
    if (!told || told->results.size() != attributes.size()) return failed(AXError::cannotComplete);
    std::vector<Result>& results = told->results;
    for (auto& [error, value] : results) {
        if (error != AXError::success) value = {};
    }
    if (l.scope != 0) {
        keepInScope(this, l.scope, told->known);
        if (scopeAnswers.owner == this && scopeAnswers.scope == l.scope) {
            for (std::size_t i = 0; i < attrs.size(); ++i) {
                if (keptInScope(attrs[i]) && settled(results[i].first))
                    scopeAnswers.answers.insert({element, int(attrs[i])}, results[i]);
            }
        }
    }
    return std::move(results);
}

std::vector<std::vector<std::pair<AXError, AXValue>>> LinuxAccessibility::copyAttributeValuesOfElements(
    const std::vector<AXElement>& elements, const std::vector<QString>& attributes) {
    using Row = std::vector<Result>;
    std::vector<Row> rows(elements.size(), Row(attributes.size(), Result{AXError::invalidUIElement, {}}));
    if (elements.empty()) return rows;
    std::vector<Attr> attrs;
    attrs.reserve(attributes.size());
    for (const QString& a : attributes) attrs.push_back(attributeNamed(a));
    // The elements this backend can ask, and where their answers go.
    std::vector<AXElement> asked;
    std::vector<std::size_t> at;
    for (std::size_t e = 0; e < elements.size(); ++e) {
        if (!elements[e].as<AtspiRef>()) continue;
        asked.push_back(elements[e]);
        at.push_back(e);
    }
    if (asked.empty()) return rows;
    if (!worker_->isReady()) {
        for (std::size_t e : at) rows[e] = Row(attributes.size(), Result{AXError::apiDisabled, {}});
        return rows;
    }
    const Limits l = limits(&asked.front());
    auto answers = ask<std::vector<Row>>(*worker_, state_, l.requestMs, l.deadline, l.scope,
                                         [asked, attrs](State& s) {
                                             std::vector<const AtspiRef*> refs;
                                             refs.reserve(asked.size());
                                             for (const AXElement& e : asked) refs.push_back(e.as<AtspiRef>());
                                             return s.reads.attributesOf(refs, attrs);
                                         });
    for (std::size_t k = 0; k < at.size(); ++k) {
        Row& row = rows[at[k]];
        if (!answers || k >= answers->size() || (*answers)[k].size() != attributes.size()) {
            row = Row(attributes.size(), Result{AXError::cannotComplete, {}});
            continue;
        }
        row = std::move((*answers)[k]);
        for (auto& [error, value] : row) {
            if (error != AXError::success) value = {};
        }
    }
    return rows;
}

void LinuxAccessibility::prefetch(const QList<AXElement>& elements, const std::vector<QString>& attributes) {
    const auto s = Accessibility::currentScope();
    if (!s || elements.size() < 2 || !worker_->isReady()) return;
    std::vector<Attr> attrs;
    for (const QString& a : attributes) {
        if (keptInScope(attributeNamed(a))) attrs.push_back(attributeNamed(a));
    }
    // Only what the scope does not hold yet.
    std::vector<AXElement> asked;
    const ScopeAnswers& kept = scopeAnswers;
    const bool current = kept.owner == this && kept.scope == s->id;
    for (const AXElement& e : elements) {
        const auto* r = e.as<AtspiRef>();
        if (!r || r->kind != Kind::object) continue;
        const bool known = current && std::all_of(attrs.begin(), attrs.end(), [&](Attr a) {
                               return kept.answers.contains({e, int(a)});
                           });
        if (!known) asked.push_back(e);
    }
    if (asked.size() < 2 || attrs.empty()) return;
    const Limits l = limits(&asked.front());
    auto told = ask<std::vector<AtspiReads::Known>>(*worker_, state_, l.requestMs, l.deadline, l.scope,
                                               [asked, attrs](State& s) {
                                                   std::vector<const AtspiRef*> refs;
                                                   for (const AXElement& e : asked) refs.push_back(e.as<AtspiRef>());
                                                   const auto rows = s.reads.attributesOf(refs, attrs);
                                                   std::vector<AtspiReads::Known> known;
                                                   for (std::size_t e = 0; e < rows.size(); ++e) {
                                                       for (std::size_t i = 0; i < attrs.size(); ++i)
                                                           known.push_back({asked[e], attrs[i], rows[e][i]});
                                                   }
                                                   return known;
                                               });
    if (!told) return;
    for (auto& k : *told) {
        if (k.result.first != AXError::success) k.result.second = {};
    }
    keepInScope(this, l.scope, *told);
}

AXError LinuxAccessibility::setAttributeValue(const AXElement& element, const QString& attribute,
                                              const AXValue& value) {
    const auto* r = element.as<AtspiRef>();
    if (!r) return AXError::invalidUIElement;
    if (!worker_->isReady()) return AXError::apiDisabled;
    // Only focusing has a counterpart here; switches such as the manual
    // accessibility of Chromium-based applications do not exist.
    if (attribute != AXAttribute::focused() || !value.boolean() || !*value.boolean()) {
        return AXError::attributeUnsupported;
    }
    if (r->kind != Kind::object) return AXError::attributeUnsupported;
    const Limits l = limits(&element, 1);
    auto result = ask<AXError>(*worker_, state_, l.requestMs, l.deadline, l.scope,
                               [object = r->object, ms = l.requestMs](State& s) -> AXError {
                                   const QDBusMessage reply = s.session.client.bus().call(
                                       QDBusMessage::createMethodCall(object.bus, object.path,
                                                                      QStringLiteral("org.a11y.atspi.Component"),
                                                                      QStringLiteral("GrabFocus")),
                                       QDBus::Block, ms);
                                   if (reply.type() != QDBusMessage::ReplyMessage)
                                       return AXError::cannotComplete;
                                   const bool ok = !reply.arguments().isEmpty() &&
                                                   reply.arguments().constFirst().toBool();
                                   return ok ? AXError::success : AXError::failure;
                               });
    return result ? *result : AXError::cannotComplete;
}

AXError LinuxAccessibility::copyElementAtPosition(const AXElement& root, float x, float y, AXElement& out) {
    out = {};
    const auto* r = root.as<AtspiRef>();
    if (!r) return AXError::invalidUIElement;
    if (!worker_->isReady()) return AXError::apiDisabled;
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6 || std::fabs(y) > 1e6) return AXError::failure;
    const QPoint point(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
    const Limits l = limits(&root, 8);
    struct Found {
        AXError error = AXError::cannotComplete;
        AXElement element;
        bool popupUnread = false;
        // What the way down told of the element and the ones above it.
        std::vector<AtspiReads::Known> known = {};
    };
    std::optional<Found> result;
    // A popup whose tree is not read yet is asked again, in fresh tasks so
    // that the focus events queued meanwhile are heard, until the deadline.
    std::uint64_t scope = l.scope;
    for (;; scope = 0) {
        result = ask<Found>(*worker_, state_, l.requestMs, l.deadline, scope, [root, point](State& s) -> Found {
            auto [error, found] = s.hits.hitTest(*root.as<AtspiRef>(), point);
            if (s.session.client.incomplete()) return {AXError::cannotComplete, {}, false};
            if (error != AXError::success || !found) return {error, {}, s.hits.popupWasUnread()};
            Found f{AXError::success, s.session.wrap(*found), false};
            if (s.session.client.scope() != 0) f.known = s.reads.knownAbout(*found, ancestorsTold);
            return f;
        });
        if (!result || !result->popupUnread || Clock::now() + popupRetry * 2 >= l.deadline) break;
        std::this_thread::sleep_for(popupRetry);
    }
    if (!result) return AXError::cannotComplete;
    keepInScope(this, scope, result->known);
    if (result->error == AXError::success) out = std::move(result->element);
    return result->error;
}

AXElement LinuxAccessibility::application(qint32 pid) {
    auto pending = [&] { return AXElement(std::make_shared<AtspiRef>(Kind::pendingApplication, AtspiObject{}, pid)); };
    if (!worker_->isReady() || pid <= 0) return pending();
    const Limits l = limits(nullptr, 8);
    auto found = ask<AXElement>(*worker_, state_, l.requestMs, l.deadline, l.scope, [pid](State& s) {
        const auto app = s.session.appForPid(pid);
        return app ? s.session.wrap(*app) : AXElement();
    });
    if (found && !found->isNull()) return *found;
    // Not (yet) on the accessibility bus: a handle that looks again each time.
    return pending();
}

AXElement LinuxAccessibility::systemWide() { return systemWide_; }

void LinuxAccessibility::activeApplicationChanged(std::optional<qint32> pid) {
    // Checked on the worker: asking here would wait for the first look for
    // the bus, and the start-up calls this before the tray icon shows.
    worker_->post([state = state_, worker = worker_.get(), pid] {
        if (!worker->isReady()) return;
        state->session.client.beginTask(150, Clock::now() + 500ms, 0);
        state->focus.activeChanged(pid);
    });
}

bool LinuxAccessibility::keyIsPrivate(std::uint32_t serverTime) {
    if (!worker_->isReady()) return false;
    const auto typedAt = KeyPrivacy::fromServerTime(serverTime, Clock::now());
    if (!privacy_->settledPast(typedAt)) {
        worker_->post([state = state_, worker = worker_.get(), typedAt] {
            state->focus.settle(typedAt, worker->context());
        });
    }
    return privacy_->isPrivate(typedAt, keyVerdictWait);
}

bool LinuxAccessibility::secureFocus() const { return privacy_->secureNow(); }

std::uint64_t LinuxAccessibility::requestCount() { return AtspiClient::requestsSent(); }

AXError LinuxAccessibility::setMessagingTimeout(const AXElement& element, double seconds) {
    const auto* r = element.as<AtspiRef>();
    if (!r) return AXError::invalidUIElement;
    if (!std::isfinite(seconds) || seconds < 0) return AXError::failure;
    // 0 restores the default, as on the platform the design was written for.
    const double value = seconds == 0 ? defaultMessagingTimeout : seconds;
    if (r->kind == Kind::systemWide) globalTimeout_.store(value);
    else r->timeout.store(value);
    return AXError::success;
}

AXError LinuxAccessibility::pid(const AXElement& element, qint32& out) {
    out = 0;
    const auto* r = element.as<AtspiRef>();
    if (!r) return AXError::invalidUIElement;
    if (r->kind == Kind::pendingApplication) {
        out = r->pid;
        return AXError::success;
    }
    if (r->kind == Kind::systemWide) return AXError::failure;
    if (!worker_->isReady()) return AXError::apiDisabled;
    // Told along with the element when the worker knew it.
    if (r->pid > 0) {
        out = r->pid;
        return AXError::success;
    }
    const Limits l = limits(nullptr);
    auto result = ask<qint32>(*worker_, state_, l.requestMs, l.deadline, l.scope,
                              [bus = r->object.bus](State& s) { return s.session.pidOfBus(bus); });
    if (!result) return AXError::cannotComplete;
    if (*result <= 0) return AXError::failure;
    out = *result;
    return AXError::success;
}

bool LinuxAccessibility::isProcessTrusted(bool prompt) {
    if (!worker_->isReady()) return false;
    auto result = worker_->call<bool>(
        [state = state_, prompt]() -> bool {
            if (!state->session.client.bus().isConnected()) return false;
            auto enabled = state->status.statusEnabled();
            // Asking is switching the desktop's accessibility on, as an
            // assistive technology does; toolkits then publish their trees.
            if (prompt && enabled && !*enabled && state->status.enableStatus()) {
                enabled = state->status.statusEnabled();
                if (enabled && *enabled) {
                    logLine(QStringLiteral(
                        "switched the desktop's accessibility on; applications that were already running stay "
                        "unreadable until they are restarted"));
                }
            }
            return enabled.value_or(false);
        },
        std::chrono::milliseconds(2500));
    return result.value_or(false);
}

}  // namespace tipwell
