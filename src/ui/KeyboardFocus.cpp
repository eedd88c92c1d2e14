#include "ui/KeyboardFocus.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <algorithm>
#include <mutex>

namespace tipwell {

namespace {

constexpr char focusProperty[] = "tipwellKeyboardFocus";
constexpr char rowProperty[] = "tipwellListRow";
constexpr char radiusProperty[] = "tipwellRingRadius";
constexpr char roleProperty[] = "tipwellAccessibleRole";
// The ring stands this far outside the control, this thick.
constexpr int ringGap = 3;
constexpr double ringWidth = 2;

class Ring : public QWidget {
public:
    explicit Ring(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }
    QColor color;
    double radius = 8;
    // Where the whole ring lies, in this widget's coordinates (a part may
    // be cut off by a scrolled list's edge).
    QRectF shape;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(color, ringWidth));
        painter.setBrush(Qt::NoBrush);
        const QRectF box = shape.adjusted(ringWidth / 2, ringWidth / 2, -ringWidth / 2, -ringWidth / 2);
        const double r = std::min({radius, box.width() / 2, box.height() / 2});
        painter.drawRoundedRect(box, r, r);
    }
};

bool takesTab(const QWidget* widget) {
    return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
}

QWidget* rowOf(QWidget* widget, QWidget* stop) {
    for (QWidget* w = widget; w && w != stop; w = w->parentWidget()) {
        if (w->property(rowProperty).toBool()) return w;
    }
    return nullptr;
}

// The application-wide watcher: focus arrivals, keys and movements of the
// windows that have keyboard focus handling.
class Watcher : public QObject {
public:
    static void ensure() {
        static Watcher* watcher = nullptr;
        if (!watcher && qApp) {
            watcher = new Watcher;
            watcher->setParent(qApp);
            qApp->installEventFilter(watcher);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::KeyPress:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::MouseButtonPress:
            break;
        default:
            return false;
        }
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        KeyboardFocus* focus = KeyboardFocus::of(widget->window());
        return focus && focus->handle(widget, event);
    }
};

}  // namespace

KeyboardFocus::KeyboardFocus(QWidget* window, const QColor& ring) : QObject(window), window_(window) {
    auto* painted = new Ring(window);
    painted->color = ring;
    ring_ = painted;
    window->setProperty(focusProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    Watcher::ensure();
}

KeyboardFocus* KeyboardFocus::install(QWidget* window, const QColor& ring) {
    if (KeyboardFocus* existing = of(window)) {
        static_cast<Ring*>(existing->ring_)->color = ring;
        return existing;
    }
    return new KeyboardFocus(window, ring);
}

KeyboardFocus* KeyboardFocus::of(const QWidget* window) {
    if (!window) return nullptr;
    return static_cast<KeyboardFocus*>(window->property(focusProperty).value<QObject*>());
}

void KeyboardFocus::markRow(QWidget* row) { row->setProperty(rowProperty, true); }

void KeyboardFocus::setRingRadius(QWidget* control, double radius) { control->setProperty(radiusProperty, radius); }

void KeyboardFocus::focus(QWidget* widget) {
    if (!widget) return;
    widget->setFocus(Qt::OtherFocusReason);
    // The nearest scrolled list shows it whole.
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            area->ensureWidgetVisible(widget, 0, ringGap + 2);
            break;
        }
    }
}

QWidget* KeyboardFocus::firstControl(QWidget* within) {
    if (!within) return nullptr;
    // The focus chain runs in the order the controls were made, which is
    // reading order on these pages.
    QWidget* w = within;
    do {
        w = w->nextInFocusChain();
        if (w != within && within->isAncestorOf(w) && takesTab(w)) return w;
    } while (w && w != within && w != within->window());
    return nullptr;
}

void KeyboardFocus::chainAfter(QWidget* before, const QList<QWidget*>& rows) {
    if (!before) return;
    QWidget* previous = before;
    for (QWidget* row : rows) {
        QList<QWidget*> controls;
        for (QWidget* w = row->nextInFocusChain(); w && w != row && row->isAncestorOf(w); w = w->nextInFocusChain()) {
            if (w->focusPolicy() & Qt::TabFocus) controls << w;
        }
        for (QWidget* control : std::as_const(controls)) {
            QWidget::setTabOrder(previous, control);
            previous = control;
        }
    }
}

QWidget* KeyboardFocus::ringTarget() const { return ring_->isVisible() ? target_.data() : nullptr; }

QRect KeyboardFocus::ringGeometry() const { return ring_->isVisible() ? ring_->geometry() : QRect(); }

void KeyboardFocus::follow(QWidget* now, Qt::FocusReason reason) {
    // Focus given by the program keeps the ring as it was.
    if (reason == Qt::MouseFocusReason || reason == Qt::ActiveWindowFocusReason) keyboard_ = false;
    else if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
        keyboard_ = true;
    // A pane that holds the focus only to hear keys (no Tab stop of its own,
    // Tab stops inside) gets no ring: drawn around it, it rims the window.
    const auto isPane = [](const QWidget* w) {
        if (w->focusPolicy() & Qt::TabFocus) return false;
        const QList<QWidget*> inside = w->findChildren<QWidget*>();
        return std::any_of(inside.cbegin(), inside.cend(), [](const QWidget* c) { return c->focusPolicy() & Qt::TabFocus; });
    };
    target_ = now == window_ || isPane(now) ? nullptr : now;
    watched_.clear();
    for (QWidget* w = target_; w && w != window_; w = w->parentWidget()) watched_ << w;
    place();
}

void KeyboardFocus::place() {
    auto* ring = static_cast<Ring*>(ring_);
    QWidget* target = target_;
    if (!keyboard_ || !target || !target->isVisible() || !target->hasFocus()) {
        ring->hide();
        return;
    }
    const QRect control(target->mapTo(window_, QPoint(0, 0)), target->size());
    const QRect whole = control.adjusted(-ringGap, -ringGap, ringGap, ringGap);
    // Cut where a scrolled list's edge cuts the control.
    QRect shown = whole & window_->rect();
    for (QWidget* w = target->parentWidget(); w && w != window_; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget()); area && area->viewport() == w) {
            shown &= QRect(w->mapTo(window_, QPoint(0, 0)), w->size());
        }
    }
    if (shown.isEmpty()) {
        ring->hide();
        return;
    }
    const QVariant radius = target->property(radiusProperty);
    const double inner = radius.isValid() ? radius.toDouble()
                                          : (control.height() <= 30 ? control.height() / 2.0 : 8.0);
    ring->radius = inner + ringGap;
    ring->shape = QRectF(whole.translated(-shown.topLeft()));
    ring->setGeometry(shown);
    ring->raise();
    ring->show();
    ring->update();
}

bool KeyboardFocus::stepRow(QWidget* from, bool down) {
    QWidget* row = rowOf(from, window_);
    if (!row || !row->parentWidget()) return false;
    QList<QWidget*> rows;
    for (QObject* child : row->parentWidget()->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && w->property(rowProperty).toBool() && w->isVisible()) rows << w;
    }
    std::sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    const qsizetype at = rows.indexOf(row);
    const qsizetype next = at + (down ? 1 : -1);
    if (at < 0 || next < 0 || next >= rows.size()) return true;  // the list's end: stay
    QWidget* control = nullptr;
    // The same control of the next row when it has one; else its first.
    if (!from->objectName().isEmpty()) {
        const QList<QWidget*> same = rows[next]->findChildren<QWidget*>(from->objectName());
        const auto found = std::find_if(same.begin(), same.end(), [](QWidget* w) { return takesTab(w); });
        if (found != same.end()) control = *found;
    }
    if (!control) control = firstControl(rows[next]);
    if (control) focus(control);
    return true;
}

bool KeyboardFocus::handle(QWidget* widget, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn:
        if (widget->hasFocus()) follow(widget, static_cast<QFocusEvent*>(event)->reason());
        return false;
    case QEvent::MouseButtonPress:
        if (keyboard_) {
            keyboard_ = false;
            place();
        }
        return false;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        QWidget* focused = QApplication::focusWidget();
        if (focused != widget || focused->window() != window_) return false;
        if (!keyboard_) {
            keyboard_ = true;
            place();
        }
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods != Qt::NoModifier) return false;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            auto* button = qobject_cast<QAbstractButton*>(focused);
            if (button && button->isEnabled()) {
                button->click();
                return true;
            }
            return false;
        }
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) return stepRow(focused, key->key() == Qt::Key_Down);
        return false;
    }
    default:
        // A move, resize, show or hide of the control or a widget it sits in.
        if (watched_.contains(widget) || widget == window_) place();
        return false;
    }
}

// --- AccessibleRoles ---

namespace {

// A widget Qt would read as a plain pane or label, with the role it plays.
class RoleAccessible : public QAccessibleWidget {
public:
    RoleAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
    QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) {
            if (auto* label = qobject_cast<QLabel*>(widget())) text = label->text();
        }
        return text;
    }
};

constexpr int disclosureRole = -1;

// A button that shows or hides a part of the page.
class DisclosureAccessible : public QAccessibleWidget {
public:
    explicit DisclosureAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) {}
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
    QString text(QAccessible::Text t) const override {
        const QString text = QAccessibleWidget::text(t);
        return t == QAccessible::Name && text.isEmpty() ? button()->text() : text;
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = button()->isChecked();
        // Qt's AT-SPI bridge passes a checked change on, and reads the state
        // to say which way it went; the expanded one it may drop.
        state.checkable = true;
        state.checked = button()->isChecked();
        return state;
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override {
        if (action == pressAction()) button()->click();
        else QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* roleFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    const QVariant role = object->property(roleProperty);
    if (!role.isValid()) return nullptr;
    if (role.toInt() == disclosureRole) {
        if (auto* button = qobject_cast<QAbstractButton*>(object)) return new DisclosureAccessible(button);
        return nullptr;
    }
    return new RoleAccessible(static_cast<QWidget*>(object), static_cast<QAccessible::Role>(role.toInt()));
}

void installFactory() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(roleFactory); });
}

}  // namespace

namespace AccessibleRoles {

// An interface Qt made before the role was set (a label's text announces
// itself as it is set) goes, so that the next query makes the right one.
void forgetStale(QWidget* widget, QAccessible::Role role) {
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
    if (made && made->role() != role) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void set(QWidget* widget, QAccessible::Role role) {
    installFactory();
    widget->setProperty(roleProperty, static_cast<int>(role));
    forgetStale(widget, role);
}

void setDisclosure(QAbstractButton* button) {
    installFactory();
    button->setProperty(roleProperty, disclosureRole);
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(button);
    if (made && !made->state().expandable) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    QObject::connect(button, &QAbstractButton::toggled, button, [button] {
        QAccessible::State changed;
        changed.expanded = true;
        QAccessibleStateChangeEvent event(button, changed);
        QAccessible::updateAccessibility(&event);
    });
}

void announce(QWidget* widget) {
    // Qt's AT-SPI bridge drops Alert events; screen readers speak a
    // notification as it starts showing (Orca does), so the widget becomes
    // one and says it shows.
    set(widget, QAccessible::Notification);
    QAccessibleEvent shown(widget, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    QAccessibleEvent event(widget, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

void clear(QWidget* widget) {
    if (!widget->property(roleProperty).isValid()) return;
    widget->setProperty(roleProperty, QVariant());
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

}  // namespace AccessibleRoles

}  // namespace tipwell
