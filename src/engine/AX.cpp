#include "engine/AX.h"

#include "engine/AXDetail.h"
#include "model/AXNames.h"
#include "model/Text.h"
#include "platform/Platform.h"

#include <cmath>
#include <functional>
#include <limits>

namespace tipwell::AX {

using namespace Detail;

namespace {

const QSet<QString>& passThroughRoles() {
    static const QSet<QString> roles{AXRole::staticText(), AXRole::image(), AXRole::group(), AXRole::unknown()};
    return roles;
}

const QSet<QString>& typingRoles() {
    static const QSet<QString> roles{AXRole::textField(), AXRole::textArea(), AXRole::comboBox(),
                                     AXRole::searchField()};
    return roles;
}

// Several attributes of one element, asked at once (a backend may fetch them
// in one round trip), read back by name as the single readers would.
class Attributes {
public:
    Attributes(const AXElement& e, std::vector<QString> names)
        : names_(std::move(names)), answers_(ax().copyMultipleAttributeValues(e, names_)) {}

    std::optional<QString> string(const QString& name) const {
        const AXValue* v = value(name);
        const QString* s = v ? v->string() : nullptr;
        if (!s) return std::nullopt;
        return capped(*s);
    }
    std::optional<QString> nonBlank(const QString& name) const {
        std::optional<QString> s = string(name);
        if (!s || Text::isBlank(*s)) return std::nullopt;
        return Text::nfc(*s);
    }
    std::optional<AXElement> element(const QString& name) const {
        const AXValue* v = value(name);
        const AXElement* found = v ? v->element() : nullptr;
        if (!found || found->isNull()) return std::nullopt;
        return *found;
    }

private:
    const AXValue* value(const QString& name) const {
        for (std::size_t i = 0; i < names_.size() && i < answers_.size(); ++i) {
            if (names_[i] == name && answers_[i].first == AXError::success) return &answers_[i].second;
        }
        return nullptr;
    }

    std::vector<QString> names_;
    std::vector<std::pair<AXError, AXValue>> answers_;
};

// Whether an element lies on a web page, below its window.
bool onPage(const AXElement& from, const std::optional<AXElement>& window) {
    std::optional<AXElement> current = parentOf(from);
    for (int step = 0; step < 40 && current && current != window; ++step) {
        if (role(*current) == AXRole::webArea()) return true;
        current = parentOf(*current);
    }
    return false;
}

qint32 ownPid() { return Platform::current().workspace->ownPid(); }

}  // namespace

const QSet<QString>& targets() {
    static const QSet<QString> roles{AXRole::menuItem(),    AXRole::button(),   AXRole::link(),
                                     AXRole::radioButton(), AXRole::checkBox(), AXRole::popUpButton(),
                                     AXRole::menuButton(),  AXRole::dockItem()};
    return roles;
}

AXElement systemWide() {
    Accessibility& access = ax();
    AXElement sw = access.systemWide();
    // The timeout of the system-wide element applies to every request.
    access.setMessagingTimeout(sw, requestTimeout);
    return sw;
}

std::optional<QString> string(const AXElement& e, const QString& attribute) {
    AXValue v;
    if (ax().copyAttributeValue(e, attribute, v) != AXError::success) return std::nullopt;
    const QString* s = v.string();
    if (!s) return std::nullopt;
    return capped(*s);
}

std::optional<qint64> number(const AXElement& e, const QString& attribute) {
    AXValue v;
    if (ax().copyAttributeValue(e, attribute, v) != AXError::success) return std::nullopt;
    const double* n = v.number();
    if (!n || !std::isfinite(*n) || std::trunc(*n) != *n) return std::nullopt;
    if (*n < -9.0e18 || *n > 9.0e18) return std::nullopt;
    return static_cast<qint64>(*n);
}

std::optional<AXElement> element(const AXElement& e, const QString& attribute) {
    AXValue v;
    if (ax().copyAttributeValue(e, attribute, v) != AXError::success) return std::nullopt;
    const AXElement* found = v.element();
    if (!found || found->isNull()) return std::nullopt;
    return *found;
}

QList<AXElement> children(const AXElement& e) {
    QList<AXElement> result;
    AXValue v;
    if (ax().copyAttributeValue(e, AXAttribute::children(), v) != AXError::success) return result;
    const AXValue::List* list = v.list();
    if (!list) return result;
    result.reserve(static_cast<qsizetype>(std::min<size_t>(list->size(), maxChildren)));
    for (const AXValue& item : *list) {
        if (result.size() >= maxChildren) break;
        if (const AXElement* child = item.element(); child && !child->isNull()) result.append(*child);
    }
    return result;
}

std::optional<QRectF> frame(const AXElement& e) {
    AXValue position, size;
    if (ax().copyAttributeValue(e, AXAttribute::position(), position) != AXError::success) return std::nullopt;
    const QPointF* p = position.point();
    if (!p) return std::nullopt;
    if (ax().copyAttributeValue(e, AXAttribute::size(), size) != AXError::success) return std::nullopt;
    const QSizeF* s = size.size();
    if (!s) return std::nullopt;
    return QRectF(*p, *s);
}

std::optional<QUrl> url(const AXElement& e) {
    AXValue v;
    if (ax().copyAttributeValue(e, AXAttribute::url(), v) != AXError::success) return std::nullopt;
    if (const QUrl* u = v.url()) {
        if (u->isValid() && !u->isEmpty()) return *u;
        return std::nullopt;
    }
    if (const QString* s = v.string()) {
        const QUrl parsed(capped(*s), QUrl::StrictMode);
        if (parsed.isValid() && !parsed.isEmpty()) return parsed;
    }
    return std::nullopt;
}

QString role(const AXElement& e) { return string(e, AXAttribute::role()).value_or(QString()); }

std::optional<qint32> pid(const AXElement& e) {
    qint32 value = 0;
    if (ax().pid(e, value) != AXError::success) return std::nullopt;
    return value;
}

bool bubbleCovers(const QList<WindowInfo>& windows, QPointF at) {
    const Platform& p = Platform::current();
    const qint32 own = p.workspace->ownPid();
    const qint64 bubble = p.windowServer->bubbleLevel();
    for (const WindowInfo& w : windows) {
        if (w.ownerPid == own && w.layer == bubble && w.bounds && contains(*w.bounds, at)) return true;
    }
    return false;
}

Under windowOwner(QPointF at) {
    const Platform& p = Platform::current();
    const std::optional<QList<WindowInfo>> windows = p.windowServer->onScreenWindows();
    if (!windows) return Under::noWindow();
    const qint32 own = p.workspace->ownPid();
    const qint64 cursorLevel = p.windowServer->windowLevel(WindowLevelKey::cursor);
    const qint64 bubbleLevel = p.windowServer->bubbleLevel();
    for (const WindowInfo& w : *windows) {
        if (!w.bounds || !contains(*w.bounds, at)) continue;
        if (w.alpha && *w.alpha <= 0) continue;
        if (!w.ownerPid) continue;
        if (w.layer && *w.layer == cursorLevel) continue;
        if (*w.ownerPid == own) {
            // The bubble and the demo layer let clicks through.
            if (w.layer && (*w.layer == bubbleLevel || *w.layer == WindowServer::demoLayerLevel)) continue;
            return Under::ours();
        }
        const std::optional<RunningApplication> app = p.workspace->runningApplication(*w.ownerPid);
        if (!app || !app->bundleId) break;
        if (*app->bundleId != QLatin1String("com.apple.dock")) return Under::app(*w.ownerPid);
        // The Dock's windows cover the screen: only a real Dock element counts.
        AXElement dock = p.accessibility->application(*w.ownerPid);
        p.accessibility->setMessagingTimeout(dock, dockProbeTimeout);
        AXElement found;
        if (p.accessibility->copyElementAtPosition(dock, static_cast<float>(at.x()), static_cast<float>(at.y()),
                                                   found) == AXError::success &&
            !found.isNull())
            return Under::app(*w.ownerPid);
    }
    return bubbleCovers(*windows, at) ? Under::ours() : Under::noWindow();
}

std::optional<AXElement> element(QPointF at, bool* unanswered) {
    if (unanswered) *unanswered = false;
    const Under under = windowOwner(at);
    if (under.kind == Under::Kind::ours) return std::nullopt;
    Accessibility& access = ax();
    AXElement root;
    if (under.kind == Under::Kind::app) {
        root = access.application(under.pid);
        access.setMessagingTimeout(root, requestTimeout);
    } else {
        root = systemWide();
    }
    AXElement found;
    const AXError error =
        access.copyElementAtPosition(root, static_cast<float>(at.x()), static_cast<float>(at.y()), found);
    if (error != AXError::success || found.isNull()) {
        if (unanswered) *unanswered = error == AXError::cannotComplete;
        return std::nullopt;
    }
    if (pid(found) == ownPid()) return std::nullopt;
    return found;
}

AXElement actionable(const AXElement& e, QPointF at) {
    const QString r = role(e);
    if (!passThroughRoles().contains(r)) return e;
    std::optional<AXElement> parent = parentOf(e);
    for (int i = 0; i < 3 && parent; ++i) {
        const Attributes a(*parent, {AXAttribute::role(), AXAttribute::subrole(), AXAttribute::parent()});
        if (targets().contains(a.string(AXAttribute::role()).value_or(QString()))) {
            // A target the click is not on holds it without being it: a
            // notebook's tab holds its page, placed where its label is or,
            // while the tabs are hidden, nowhere.
            const std::optional<QRectF> f = frame(*parent);
            const bool placed = f && f->width() > 0 && f->height() > 0;
            const bool tab = a.string(AXAttribute::subrole()) == AXRole::tabButton();
            if (placed ? contains(*f, at) : !tab) return *parent;
            break;
        }
        parent = i < 2 ? a.element(AXAttribute::parent()) : std::nullopt;
    }
    if (r != AXRole::group()) return e;
    if (std::optional<QString> title = string(e, AXAttribute::title()); title && !title->isEmpty()) return e;
    return target(e, at).value_or(e);
}

namespace {

std::optional<AXElement> searchBelow(const AXElement& node, int depth, QPointF at, int& budget) {
    if (depth > 7) return std::nullopt;
    const QList<AXElement> kids = children(node);
    // Each child's place is asked next, one after the other.
    ax().prefetch(kids.mid(0, std::max(budget, 0)), {AXAttribute::position(), AXAttribute::size()});
    for (const AXElement& child : kids) {
        if (--budget < 0) return std::nullopt;
        const std::optional<QRectF> f = frame(child);
        if (!f || !contains(*f, at)) continue;
        std::optional<AXElement> below = searchBelow(child, depth + 1, at, budget);
        if (targets().contains(role(child))) return below ? below : child;
        if (below) return below;
    }
    return std::nullopt;
}

}  // namespace

std::optional<AXElement> target(const AXElement& near, QPointF at) {
    int budget = 200;
    AXElement current = near;
    for (int i = 0; i < 5; ++i) {
        if (std::optional<AXElement> found = searchBelow(current, 0, at, budget)) return found;
        std::optional<AXElement> parent = parentOf(current);
        if (!parent || role(*parent) == AXRole::window()) return std::nullopt;
        current = *parent;
    }
    return std::nullopt;
}

ElementInfo read(const AXElement& e) {
    const Platform& p = Platform::current();
    ElementInfo info;
    info.pid = pid(e).value_or(0);
    if (info.pid != 0) {
        if (std::optional<RunningApplication> app = p.workspace->runningApplication(info.pid)) {
            if (app->bundleId) info.bundleId = Text::nfc(*app->bundleId);
            if (app->localizedName) info.appName = Text::nfc(*app->localizedName);
        }
    }
    const Attributes own(e, {AXAttribute::role(), AXAttribute::title(), AXAttribute::description(), AXAttribute::help(),
                             AXAttribute::subrole(), AXAttribute::domIdentifier(), AXAttribute::parent()});
    if (std::optional<QString> r = own.string(AXAttribute::role())) info.role = *r;
    const QString& r = info.role;

    const std::optional<QString> title = own.nonBlank(AXAttribute::title());
    const std::optional<QString> description = own.nonBlank(AXAttribute::description());
    info.title = title ? title : description;
    if (description && description != info.title) info.detail = description;
    info.help = own.nonBlank(AXAttribute::help());
    info.subrole = own.string(AXAttribute::subrole());
    info.domId = own.nonBlank(AXAttribute::domIdentifier());

    if (r == AXRole::staticText()) {
        if (std::optional<QString> value = nonBlank(e, AXAttribute::value())) {
            if (Text::graphemeCount(*value) < 61) info.textValue = value;
            else info.textIsLong = true;
        }
    }

    const std::optional<AXElement> parent = own.element(AXAttribute::parent());
    if (parent) {
        const Attributes labels(*parent, {AXAttribute::title(), AXAttribute::description(), AXAttribute::help()});
        for (const QString& attribute : {AXAttribute::title(), AXAttribute::description(), AXAttribute::help()}) {
            std::optional<QString> label = labels.nonBlank(attribute);
            if (label && !info.parentLabels.contains(*label)) info.parentLabels.append(*label);
        }
        if (!info.domId && info.title && info.parentLabels.contains(*info.title))
            info.domId = nonBlank(*parent, AXAttribute::domIdentifier());
    }

    if (r == AXRole::webArea()) info.webArea = e;

    std::optional<AXElement> ancestor = parent;
    // The window the element lies in as its ancestors tell it: a dialog
    // drawn inside its application's window (Swing's internal option panes)
    // is one, where the element's own window is the outer one.
    std::optional<AXElement> innerWindow;
    for (int step = 0; step < 40 && ancestor; ++step) {
        const Attributes a(*ancestor, {AXAttribute::role(), AXAttribute::subrole(), AXAttribute::parent()});
        const QString ancestorRole = a.string(AXAttribute::role()).value_or(QString());
        info.ancestorRoles.append(ancestorRole);
        if (!info.webArea && ancestorRole == AXRole::webArea()) info.webArea = *ancestor;
        info.ancestorSubroles.append(a.string(AXAttribute::subrole()).value_or(QString()));
        if (ancestorRole == AXRole::window()) {
            innerWindow = *ancestor;
            break;
        }
        ancestor = a.element(AXAttribute::parent());
    }

    const bool unlabelledPage = info.webArea.has_value() && info.labels().isEmpty();
    if (r == AXRole::group() && unlabelledPage) {
        info.nearbyButtons = buttons(e);
        info.ancestorIds = pageIds(e, 3);
    }
    if ((r == AXRole::group() || r == AXRole::image()) && unlabelledPage) info.domClasses = pageClasses(e, 2);

    if (r == AXRole::menuItem()) {
        info.shortcut = menuItemShortcut(e);
    } else if (r == AXRole::button()) {
        const std::optional<AXElement> window = element(e, AXAttribute::window());
        if (window) {
            const QString defaultButton = AXAttribute::defaultButton();
            const QString cancelButton = AXAttribute::cancelButton();
            const Attributes buttons(*window, {defaultButton, cancelButton});
            info.isDefaultButton = buttons.element(defaultButton) == std::optional(e);
            info.isCancelButton = buttons.element(cancelButton) == std::optional(e);
        }
        // A page's dialogs may not close on Esc: only an application's.
        if (!info.isCancelButton && innerWindow && innerWindow != window &&
            info.ancestorSubroles.constLast() == AXRole::dialog() &&
            element(*innerWindow, AXAttribute::cancelButton()) == std::optional(e) && !onPage(*innerWindow, window))
            info.isCancelButton = true;
        const std::optional<QString> identifier = string(e, AXAttribute::identifier());
        if (identifier == QLatin1String("OKButton")) info.isDefaultButton = true;
        if (identifier == QLatin1String("CancelButton")) info.isCancelButton = true;
    } else if (r == AXRole::dockItem()) {
        AXValue v;
        if (p.accessibility->copyAttributeValue(e, AXAttribute::url(), v) == AXError::success && v.url()) {
            if (std::optional<QString> id = p.workspace->bundleIdentifier(*v.url())) info.targetBundleId = *id;
        }
    }
    info.clickTime = 0;
    return info;
}

bool isInSheet(const AXElement& e) {
    AXElement current = e;
    for (int i = 0; i < 10; ++i) {
        const QString r = role(current);
        if (r == QLatin1String("AXSheet")) return true;
        if (r == AXRole::window()) return false;
        std::optional<AXElement> parent = parentOf(current);
        if (!parent) return false;
        current = *parent;
    }
    return false;
}

std::optional<quint32> display(const AXElement& e) {
    const std::optional<QRectF> f = frame(e);
    if (!f) return std::nullopt;
    return Platform::current().windowServer->displayAt(f->center());
}

std::optional<AXElement> window(const AXElement& e) {
    if (std::optional<AXElement> w = element(e, AXAttribute::window())) return w;
    AXElement current = e;
    for (int i = 0; i < 12; ++i) {
        if (role(current) == AXRole::window()) return current;
        std::optional<AXElement> parent = parentOf(current);
        if (!parent) break;
        current = *parent;
    }
    return std::nullopt;
}

std::optional<AXElement> focusedElement() {
    const AXElement sw = systemWide();
    if (std::optional<AXElement> app = element(sw, AXAttribute::focusedApplication()); app && pid(*app) == ownPid())
        return std::nullopt;
    return element(sw, AXAttribute::focusedUIElement());
}

std::optional<AXElement> focusedWindow() {
    const std::optional<AXElement> app = element(systemWide(), AXAttribute::focusedApplication());
    if (!app || pid(*app) == ownPid()) return std::nullopt;
    return element(*app, AXAttribute::focusedWindow());
}

std::optional<AXElement> textField(const AXElement& from) {
    AXElement current = from;
    for (int i = 0; i < 6; ++i) {
        const std::optional<QString> sub = string(current, AXAttribute::subrole());
        const QString r = role(current);
        if (sub != AXRole::secureTextField() && (TextFocus::roles().contains(r) || sub == AXRole::searchField()))
            return current;
        if (r == AXRole::webArea() || r == AXRole::window()) return std::nullopt;
        std::optional<AXElement> parent = parentOf(current);
        if (!parent) return std::nullopt;
        current = *parent;
    }
    return std::nullopt;
}

bool same(const std::optional<AXElement>& a, const std::optional<AXElement>& b) {
    if (!a || !b || a->isNull() || b->isNull()) return false;
    if (*a == *b) return true;
    if (pid(*a).value_or(0) != pid(*b).value_or(0)) return false;
    if (string(*a, AXAttribute::role()) != string(*b, AXAttribute::role())) return false;
    const std::optional<QRectF> fa = frame(*a);
    if (!fa) return false;
    const std::optional<QRectF> fb = frame(*b);
    return fb && *fa == *fb;
}

bool isTyping() {
    const AXElement sw = systemWide();
    if (std::optional<AXElement> app = element(sw, AXAttribute::focusedApplication()); app && pid(*app) == ownPid())
        return true;
    const std::optional<AXElement> focused = element(sw, AXAttribute::focusedUIElement());
    if (!focused) return true;
    if (typingRoles().contains(role(*focused)) || string(*focused, AXAttribute::subrole()) == AXRole::searchField())
        return true;
    AXValue editable;
    return ax().copyAttributeValue(*focused, AXAttribute::editableAncestor(), editable) == AXError::success &&
           !editable.isEmpty();
}

}  // namespace tipwell::AX
