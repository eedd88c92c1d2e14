#include "platform/fake/FakePlatform.h"

#include "model/AXNames.h"
#include "platform/fake/ScreenRect.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace tipwell::fake {

// ---- element handles ----

struct FakeAccessibility::Ref final : AXElementRef {
    explicit Ref(std::shared_ptr<FakeNode> n) : node(std::move(n)) {}
    bool equals(const AXElementRef& other) const override {
        const auto* o = dynamic_cast<const Ref*>(&other);
        return o && o->node == node;
    }
    std::size_t hash() const override { return std::hash<const void*>()(node.get()); }
    std::shared_ptr<FakeNode> node;
    mutable std::atomic<double> timeout{0};  // 0: the global timeout
};

std::shared_ptr<FakeNode> FakeAccessibility::nodeOf(const AXElement& element) {
    const auto* ref = element.as<Ref>();
    return ref ? ref->node : nullptr;
}

AXElement FakeAccessibility::wrap(const std::shared_ptr<FakeNode>& node) const {
    if (!node) return {};
    return AXElement(std::make_shared<Ref>(node));
}

// ---- FakeElement ----

AXElement FakeElement::element() const {
    if (!node_) return {};
    return AXElement(std::make_shared<FakeAccessibility::Ref>(node_));
}

FakeElement FakeElement::add(const QString& role, std::optional<QRectF> frame) {
    auto child = ax_->makeNode(node_->pid, role);
    child->parent = node_;
    child->frame = frame;
    node_->children.push_back(child);
    return {ax_, child};
}

FakeElement FakeElement::button(const QString& title, std::optional<QRectF> frame) {
    FakeElement b = add(AXRole::button(), frame);
    b.title(title).name(title);
    return b;
}

FakeElement FakeElement::staticText(const QString& value, std::optional<QRectF> frame) {
    FakeElement t = add(AXRole::staticText(), frame);
    t.value(value).name(value.left(20));
    return t;
}

FakeElement FakeElement::group(std::optional<QRectF> frame) { return add(AXRole::group(), frame); }
FakeElement FakeElement::toolbar(std::optional<QRectF> frame) { return add(AXRole::toolbar(), frame); }

FakeElement FakeElement::textField(std::optional<QRectF> frame, std::optional<QString> subrole) {
    FakeElement f = add(AXRole::textField(), frame);
    if (subrole) f.subrole(*subrole);
    return f;
}

FakeElement FakeElement::windowButton(const QString& subrole, QRectF frame) {
    FakeElement b = add(AXRole::button(), frame);
    b.subrole(subrole).name(subrole);
    return b;
}

FakeElement& FakeElement::set(const QString& attribute, AXValue value) {
    node_->attributes.insert(attribute, std::move(value));
    return *this;
}

FakeElement& FakeElement::unset(const QString& attribute) {
    node_->attributes.remove(attribute);
    return *this;
}

FakeElement& FakeElement::fail(const QString& attribute, AXError error) {
    node_->failures.insert(attribute, error);
    return *this;
}

FakeElement& FakeElement::frame(std::optional<QRectF> frame) {
    node_->frame = frame;
    return *this;
}

FakeElement& FakeElement::name(const QString& debugName) {
    node_->debugName = debugName;
    return *this;
}

FakeElement& FakeElement::withoutWindowAttribute() {
    node_->windowAttribute = false;
    return *this;
}

FakeElement& FakeElement::hitsAs(const FakeElement& target) {
    node_->hitTarget = target.node_;
    return *this;
}

FakeElement FakeElement::parent() const {
    return {ax_, node_ ? node_->parent.lock() : nullptr};
}

FakeElement FakeElement::child(int index) const {
    if (!node_ || index < 0 || index >= static_cast<int>(node_->children.size())) return {};
    return {ax_, node_->children[static_cast<size_t>(index)]};
}

int FakeElement::childCount() const { return node_ ? static_cast<int>(node_->children.size()) : 0; }

void FakeElement::remove() {
    auto p = node_->parent.lock();
    if (!p) return;
    std::erase(p->children, node_);
    node_->parent.reset();
}

void FakeElement::invalidate() { node_->invalid = true; }

qint32 FakeElement::pid() const { return node_ ? node_->pid : 0; }

FakeElement FakeApp::window(const QString& title, QRectF frame, const QString& subrole, qint64 level) {
    FakeElement w = add(AXRole::window(), frame);
    w.title(title).subrole(subrole).name(QStringLiteral("window ") + title);
    os_->windows.windows.append(WindowInfo{frame, 1.0, pid(), level});
    return w;
}

void FakeApp::setResponsive(bool responsive) { ax_->setResponsive(pid(), responsive); }

void FakeApp::answerAfter(double seconds) {
    if (ax_) ax_->answerAfter(pid(), seconds);
}

// ---- FakeAccessibility ----

FakeAccessibility::FakeAccessibility(VirtualTime& time) : time_(time) {
    systemWide_ = makeNode(0, AXRole::systemWide());
    systemWide_->debugName = QStringLiteral("system-wide");
}

FakeAccessibility::~FakeAccessibility() {
    for (const auto& weak : made_) {
        if (auto node = weak.lock()) {
            node->attributes.clear();
            node->children.clear();
        }
    }
}

std::shared_ptr<FakeNode> FakeAccessibility::makeNode(qint32 pid, const QString& role) {
    auto node = std::make_shared<FakeNode>();
    {
        std::lock_guard guard(mutex_);
        made_.push_back(node);
    }
    node->pid = pid;
    node->attributes.insert(AXAttribute::role(), role);
    node->debugName = role;
    return node;
}

FakeElement FakeAccessibility::applicationNode(qint32 pid) {
    {
        std::lock_guard guard(mutex_);
        if (auto it = applications_.constFind(pid); it != applications_.constEnd()) return {this, *it};
    }
    auto node = makeNode(pid, AXRole::application());
    node->debugName = QStringLiteral("application %1").arg(pid);
    std::lock_guard guard(mutex_);
    // Another thread may have made it meanwhile: the first one stays.
    auto it = applications_.constFind(pid);
    if (it == applications_.constEnd()) it = applications_.insert(pid, node);
    return {this, *it};
}

void FakeAccessibility::setFocus(const FakeElement& element) {
    auto node = element.node();
    systemWide_->attributes.insert(AXAttribute::focusedUIElement(), element.element());
    FakeElement app = applicationNode(node->pid);
    systemWide_->attributes.insert(AXAttribute::focusedApplication(), app.element());
    for (auto n = node; n; n = n->parent.lock()) {
        const AXValue& role = n->attributes.value(AXAttribute::role());
        if (role.string() && *role.string() == AXRole::window()) {
            app.node()->attributes.insert(AXAttribute::focusedWindow(), wrap(n));
            break;
        }
    }
}

void FakeAccessibility::clearFocus() {
    systemWide_->attributes.remove(AXAttribute::focusedUIElement());
    systemWide_->attributes.remove(AXAttribute::focusedApplication());
}

void FakeAccessibility::setResponsive(qint32 pid, bool responsive) {
    std::lock_guard guard(mutex_);
    if (responsive) unresponsive_.remove(pid);
    else unresponsive_.insert(pid);
}

void FakeAccessibility::answerAfter(qint32 pid, double seconds) {
    const double until = time_.now() + seconds;
    std::lock_guard guard(mutex_);
    busyUntil_.insert(pid, until);
}

double FakeAccessibility::globalTimeout() const {
    std::lock_guard guard(mutex_);
    return globalTimeout_;
}

void FakeAccessibility::log(FakeCall call) {
    if (const auto scope = Accessibility::currentScope()) call.scope = scope->id;
    std::lock_guard guard(mutex_);
    calls_.push_back(std::move(call));
}

std::vector<FakeCall> FakeAccessibility::calls() const {
    std::lock_guard guard(mutex_);
    return calls_;
}

void FakeAccessibility::clearCalls() {
    std::lock_guard guard(mutex_);
    calls_.clear();
}

int FakeAccessibility::count(const QString& op, const QString& attribute) const {
    std::lock_guard guard(mutex_);
    int n = 0;
    for (const FakeCall& c : calls_) n += (c.op == op && (attribute.isEmpty() || c.attribute == attribute)) ? 1 : 0;
    return n;
}

bool FakeAccessibility::unresponsive(const AXElement& element, const std::shared_ptr<FakeNode>& node, FakeCall& call) {
    double wait = 0;
    bool fails = true;
    const std::optional<Accessibility::Scope> scope = Accessibility::currentScope();
    const double now = time_.now();
    {
        std::lock_guard guard(mutex_);
        if (!node || node == systemWide_) return false;
        const auto* ref = element.as<Ref>();
        const double own = ref ? ref->timeout.load() : 0.0;
        double timeout = own > 0 ? own : globalTimeout_;
        if (scope) timeout = std::max(timeout, scope->requestTimeout);
        const auto busy = busyUntil_.constFind(node->pid);
        if (unresponsive_.contains(node->pid)) {
            wait = timeout;
        } else if (busy != busyUntil_.constEnd() && *busy > now) {
            fails = *busy - now > timeout;
            wait = fails ? timeout : *busy - now;
        } else {
            return false;
        }
    }
    // A read with a deadline gives up there: that deadline passes for real,
    // as the reader measures it on the steady clock.
    if (scope) {
        const auto real = std::chrono::steady_clock::now();
        const double left = std::max(0.0, std::chrono::duration<double>(scope->deadline - real).count());
        if (wait >= left) {
            std::this_thread::sleep_until(scope->deadline);
            wait = left;
            fails = true;
        }
    }
    time_.elapse(wait);
    call.seconds = wait;
    return fails;
}

AXError FakeAccessibility::request(const QString& op, const QString& attribute, const AXElement& element,
                                   std::shared_ptr<FakeNode>& node) {
    node = nodeOf(element);
    FakeCall call{op, attribute, node ? node->debugName : QString(), node ? node->pid : 0, 0};
    if (!node) {
        log(std::move(call));
        return AXError::invalidUIElement;
    }
    const bool hung = unresponsive(element, node, call);
    log(std::move(call));
    if (hung) return AXError::cannotComplete;
    if (node->invalid) return AXError::invalidUIElement;
    return AXError::success;
}

AXError FakeAccessibility::copyAttributeValue(const AXElement& element, const QString& attribute, AXValue& out) {
    out = {};
    std::shared_ptr<FakeNode> node;
    if (const AXError error = request(QStringLiteral("copy"), attribute, element, node); error != AXError::success)
        return error;
    if (auto f = node->failures.constFind(attribute); f != node->failures.constEnd()) return *f;
    if (auto a = node->attributes.constFind(attribute); a != node->attributes.constEnd()) {
        out = *a;
        return AXError::success;
    }
    if (attribute == AXAttribute::children()) {
        AXValue::List list;
        list.reserve(node->children.size());
        for (const auto& c : node->children) list.push_back(wrap(c));
        out = AXValue(std::move(list));
        return AXError::success;
    }
    if (attribute == AXAttribute::parent()) {
        auto p = node->parent.lock();
        if (!p) return AXError::noValue;
        out = wrap(p);
        return AXError::success;
    }
    if (attribute == AXAttribute::position()) {
        if (!node->frame) return AXError::noValue;
        out = AXValue(node->frame->topLeft());
        return AXError::success;
    }
    if (attribute == AXAttribute::size()) {
        if (!node->frame) return AXError::noValue;
        out = AXValue(node->frame->size());
        return AXError::success;
    }
    if (attribute == AXRole::window() && node->windowAttribute) {
        for (auto p = node->parent.lock(); p; p = p->parent.lock()) {
            const AXValue& role = p->attributes.value(AXAttribute::role());
            if (role.string() && *role.string() == AXRole::window()) {
                out = wrap(p);
                return AXError::success;
            }
        }
        return AXError::noValue;
    }
    return AXError::attributeUnsupported;
}

AXError FakeAccessibility::setAttributeValue(const AXElement& element, const QString& attribute, const AXValue& value) {
    std::shared_ptr<FakeNode> node;
    if (const AXError error = request(QStringLiteral("set"), attribute, element, node); error != AXError::success)
        return error;
    node->attributes.insert(attribute, value);
    return AXError::success;
}

std::shared_ptr<FakeNode> FakeAccessibility::hit(const std::shared_ptr<FakeNode>& node, QPointF point) const {
    for (const auto& child : node->children) {
        if (child->frame && !holds(*child->frame, point)) continue;
        auto deeper = hit(child, point);
        if (deeper) return deeper;
        if (child->frame) {
            auto target = child->hitTarget.lock();
            return target ? target : child;
        }
    }
    return nullptr;
}

AXError FakeAccessibility::copyElementAtPosition(const AXElement& root, float x, float y, AXElement& out) {
    out = {};
    std::shared_ptr<FakeNode> node;
    if (const AXError error = request(QStringLiteral("elementAt"), {}, root, node); error != AXError::success)
        return error;
    const QPointF point(x, y);
    if (node == systemWide_) {
        const QList<qint32> owners = ownersAt ? ownersAt(point) : QList<qint32>{};
        for (qint32 pid : owners) {
            std::shared_ptr<FakeNode> app;
            {
                std::lock_guard guard(mutex_);
                app = applications_.value(pid);
            }
            if (!app) continue;
            if (auto found = hit(app, point)) {
                out = wrap(found);
                if (afterElementAt) afterElementAt(point);
                return AXError::success;
            }
        }
        return AXError::noValue;
    }
    if (auto found = hit(node, point)) {
        out = wrap(found);
        if (afterElementAt) afterElementAt(point);
        return AXError::success;
    }
    return AXError::noValue;
}

AXElement FakeAccessibility::application(qint32 pid) {
    log({QStringLiteral("application"), {}, {}, pid, 0});
    return wrap(applicationNode(pid).node());
}

AXElement FakeAccessibility::systemWide() { return wrap(systemWide_); }

AXError FakeAccessibility::setMessagingTimeout(const AXElement& element, double seconds) {
    auto node = nodeOf(element);
    log({QStringLiteral("timeout"), {}, node ? node->debugName : QString(), node ? node->pid : 0, seconds});
    if (!node) return AXError::invalidUIElement;
    if (node == systemWide_) {
        std::lock_guard guard(mutex_);
        globalTimeout_ = seconds;
        return AXError::success;
    }
    element.as<Ref>()->timeout.store(seconds);
    return AXError::success;
}

AXError FakeAccessibility::pid(const AXElement& element, qint32& out) {
    out = 0;
    auto node = nodeOf(element);
    log({QStringLiteral("pid"), {}, node ? node->debugName : QString(), node ? node->pid : 0, 0});
    if (!node || node == systemWide_) return AXError::failure;
    if (node->invalid) return AXError::invalidUIElement;
    out = node->pid;
    return AXError::success;
}

bool FakeAccessibility::isProcessTrusted(bool prompt) {
    log({QStringLiteral("trusted"), {}, {}, 0, 0});
    trustQueues.append(time_.currentLabel());
    if (prompt) {
        ++trustPrompts;
        if (promptSwitchesOn) trusted = true;
    }
    return trusted;
}

}  // namespace tipwell::fake
