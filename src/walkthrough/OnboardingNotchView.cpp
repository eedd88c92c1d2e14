#include "walkthrough/OnboardingNotchView.h"

#include "app/AppState.h"
#include "model/KeyDisplay.h"
#include "model/KeyLayoutSwitch.h"
#include "ui/BrandFont.h"
#include "ui/KeyComboView.h"
#include "ui/KeyboardFocus.h"
#include "ui/LinkStyle.h"
#include "ui/Motion.h"
#include "ui/PillStyle.h"
#include "ui/RoundedBox.h"
#include "ui/Theme.h"
#include "ui/TipwellIcon.h"
#include "walkthrough/BrandText.h"
#include "walkthrough/FloatingWindow.h"
#include "walkthrough/GlassPanel.h"
#include "walkthrough/OnboardingController.h"
#include "walkthrough/StepKeys.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace tipwell {

namespace {

using Colors::withAlpha;

using Step = OnboardingFlow::Step;

BrandText* text(const QString& content, BrandText::Style style, QWidget* parent) {
    return new BrandText(content, std::move(style), parent);
}

// A step's title, read as a heading.
BrandText* headingText(const QString& content, BrandText::Style style, QWidget* parent) {
    BrandText* shown = text(content, std::move(style), parent);
    AccessibleRoles::set(shown, QAccessible::Heading);
    return shown;
}

BrandText::Style title(double size) { return {BrandFont::display(size), Brand::onDark()}; }
BrandText::Style small() { return {BrandFont::font(12.5), Brand::onDarkSecondary()}; }
BrandText::Style body() { return {BrandFont::font(13.5), Brand::onDarkSecondary(), 2}; }

RoundedBox* darkRow(QWidget* parent) { return new RoundedBox({14, withAlpha(Qt::white, 0.07), std::nullopt}, parent); }

// The mint check mark of a granted permission, centred across the row; it
// enters by scaling up from nothing while it fades in.
class CheckBadge : public QWidget {
public:
    static constexpr double side = 36;

    explicit CheckBadge(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("checkMark"));
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedHeight(static_cast<int>(side));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        animation_.setDuration(Motion::ms(0.25));
        animation_.setEasingCurve(Motion::easeOut());
        QObject::connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            amount_ = value.toDouble();
            update();
        });
    }

    void enter(bool animated) {
        animation_.stop();
        if (!animated) {
            amount_ = 1;
            update();
            return;
        }
        animation_.setStartValue(0.0);
        animation_.setEndValue(1.0);
        amount_ = 0;
        animation_.start();
    }

    QSize sizeHint() const override { return {static_cast<int>(side), static_cast<int>(side)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QPointF centre = QRectF(rect()).center();
        painter.translate(centre);
        const double scale = std::max(0.00001, amount_);
        painter.scale(scale, scale);
        painter.setOpacity(std::clamp(amount_, 0.0, 1.0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Brand::mint());
        painter.drawEllipse(QPointF(0, 0), side / 2, side / 2);
        QPainterPath tick;
        tick.moveTo(-6, 0.5);
        tick.lineTo(-1.8, 4.8);
        tick.lineTo(6.2, -4.6);
        painter.setPen(QPen(Brand::ink(), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    }

private:
    double amount_ = 1;
    QVariantAnimation animation_;
};

// An exclamation mark in a circle, in the notice's colour and size.
class NoticeGlyph : public QWidget {
public:
    explicit NoticeGlyph(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(15, 15);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QPointF c = QRectF(rect()).center();
        painter.setPen(QPen(Brand::lemon(), 1.4));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(c, 6.3, 6.3);
        painter.setPen(QPen(Brand::lemon(), 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(c.x(), c.y() - 3.4), QPointF(c.x(), c.y() + 0.8));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Brand::lemon());
        painter.drawEllipse(QPointF(c.x(), c.y() + 3.3), 0.95, 0.95);
    }
};

QAbstractButton* link(const QString& label, QWidget* parent) {
    auto* button = new LinkStyleButton(label, LinkStyle{true}, parent);
    // Tab reaches it; a click leaves the keyboard with the panel's view.
    button->setFocusPolicy(Qt::TabFocus);
    KeyboardFocus::setRingRadius(button, 4);
    return button;
}

QAbstractButton* pill(const QString& label, QWidget* parent) {
    auto* button = new PillStyleButton(label, PillStyle{Brand::lemon(), Brand::ink()}, parent);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// An icon beside a title and a line under it.
QWidget* heading(int iconSize, BrandText* titleText, BrandText* line, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(new TipwellIconView(iconSize, row), 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    column->addWidget(titleText);
    column->addWidget(line);
    layout->addLayout(column, 1);
    return row;
}

// A flexible space of at least `minimum`. The row's spacing stands once
// between the items on either side of it (a box layout puts none around a
// space), so a stack's spacing on both sides of its spacer is `minimum`.
void addFlexibleSpace(QHBoxLayout* layout, int minimum) {
    if (minimum > 0) layout->addSpacing(minimum);
    layout->addStretch(1);
}

}  // namespace

OnboardingNotchView::OnboardingNotchView(OnboardingController& controller, AppState& state, QWidget* parent)
    : QWidget(parent), controller_(controller), state_(state), shownStep_(controller.flow().step) {
    setObjectName(QStringLiteral("notchView"));
    setAttribute(Qt::WA_TranslucentBackground);
    // It holds the keyboard between steps (Return, Esc); Tab visits only
    // its buttons.
    setFocusPolicy(Qt::ClickFocus);
    shownTrusted_ = controller_.trusted();
    build();
    refresh();
    connect(&controller_, &OnboardingController::changed, this, [this] { refresh(); });
    connect(&state_, &AppState::shortcutsChanged, this, [this] { refresh(); });
    KeyLayoutSwitch::onSwitch(this, [this] { refresh(); });
}

void OnboardingNotchView::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    welcome_ = buildWelcome();
    permission_ = buildPermission();
    closing_ = buildClosing();
    layout->addWidget(welcome_);
    layout->addWidget(permission_);
    layout->addWidget(closing_);
    // The content keeps its height; the panel fits itself to it.
    layout->addStretch(1);
}

QWidget* OnboardingNotchView::buildWelcome() {
    auto* section = new QWidget(this);
    section->setObjectName(QStringLiteral("welcomeSection"));
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    BrandText* titleText = headingText(QStringLiteral("Meet Tipwell"), title(23), section);
    welcomeLead_ = text({}, small(), section);
    layout->addWidget(heading(58, titleText, welcomeLead_, section));
    welcomeText_ = text({}, body(), section);
    layout->addWidget(welcomeText_);
    setDemoShown(FloatingWindow::compositing());

    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    BrandText::Style footnote{BrandFont::font(11.5), withAlpha(Brand::onDarkSecondary(), 0.75)};
    footnote.wrap = false;
    footnote.minimumScale = 0.85;
    auto* offline = text(QStringLiteral("Offline. Never stores what you type."), footnote, section);
    offline->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(offline, 0, Qt::AlignVCenter);
    addFlexibleSpace(row, 14);
    skip_ = link(QStringLiteral("Skip"), section);
    skip_->setObjectName(QStringLiteral("skip"));
    connect(skip_, &QAbstractButton::clicked, this, [this] { controller_.skipLessons(); });
    row->addWidget(skip_, 0, Qt::AlignVCenter);
    showMe_ = pill(QStringLiteral("Show me"), section);
    showMe_->setObjectName(QStringLiteral("showMe"));
    connect(showMe_, &QAbstractButton::clicked, this, [this] { controller_.primary(); });
    row->addWidget(showMe_, 0, Qt::AlignVCenter);
    layout->addLayout(row);
    return section;
}

void OnboardingNotchView::setDemoShown(bool shown) {
    // Without a compositing manager there is no demo layer: the welcome says
    // what a trip costs instead of pointing at a screen where nothing moves.
    welcomeLead_->setText(shown ? QStringLiteral("Watch the pointer on your screen")
                                : QStringLiteral("Clicks cost more than keys"));
    welcomeText_->setText(shown ? QStringLiteral("That trip took 1.8 seconds. Two keys take 0.2 seconds. Tipwell shows "
                                                 "you the keys behind every click, right where you clicked.")
                                : QStringLiteral("A trip to a button takes about 1.8 seconds. Two keys take 0.2 "
                                                 "seconds. Tipwell shows you the keys behind every click, right where "
                                                 "you clicked."));
}

QWidget* OnboardingNotchView::buildPermission() {
    auto* section = new QWidget(this);
    section->setObjectName(QStringLiteral("permissionSection"));
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    permissionTitle_ = headingText({}, title(21), section);
    permissionText_ = text({}, body(), section);
    layout->addWidget(permissionTitle_);
    layout->addWidget(permissionText_);

    check_ = new CheckBadge(section);
    layout->addWidget(check_);

    dragRow_ = darkRow(section);
    dragRow_->setObjectName(QStringLiteral("dragRow"));
    auto* drag = new QHBoxLayout(dragRow_);
    drag->setContentsMargins(10, 10, 10, 10);
    drag->setSpacing(12);
    // The desktop has no list of allowed programs to drag the icon into: the
    // row says what the button does and what it leaves to the user.
    auto* icon = new TipwellIconView(44, dragRow_);
    icon->setObjectName(QStringLiteral("appIcon"));
    drag->addWidget(icon, 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(text(QStringLiteral("The button turns it on for your desktop."), small(), dragRow_));
    lines->addWidget(text(QStringLiteral("Apps already open need a restart."), small(), dragRow_));
    drag->addLayout(lines, 1);
    layout->addWidget(dragRow_);

    permissionButtons_ = new QWidget(section);
    auto* buttons = new QHBoxLayout(permissionButtons_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(14);
    auto* back = link(QStringLiteral("‹ Back"), permissionButtons_);
    back->setObjectName(QStringLiteral("back"));
    back->setAccessibleName(QStringLiteral("Back"));
    connect(back, &QAbstractButton::clicked, this, [this] { controller_.back(); });
    buttons->addWidget(back, 0, Qt::AlignVCenter);
    addFlexibleSpace(buttons, 14);
    skipForNow_ = link(QStringLiteral("Skip for now"), permissionButtons_);
    skipForNow_->setObjectName(QStringLiteral("skipForNow"));
    connect(skipForNow_, &QAbstractButton::clicked, this, [this] { controller_.skip(); });
    buttons->addWidget(skipForNow_, 0, Qt::AlignVCenter);
    openSettings_ = pill(QStringLiteral("Turn on Accessibility"), permissionButtons_);
    openSettings_->setObjectName(QStringLiteral("openSettings"));
    connect(openSettings_, &QAbstractButton::clicked, this, [this] { controller_.primary(); });
    buttons->addWidget(openSettings_, 0, Qt::AlignVCenter);
    layout->addWidget(permissionButtons_);
    return section;
}

QWidget* OnboardingNotchView::buildClosing() {
    auto* section = new QWidget(this);
    section->setObjectName(QStringLiteral("closingSection"));
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    modeName_ = text({}, small(), section);
    layout->addWidget(
        heading(58, headingText(QStringLiteral("You're all set"), title(23), section), modeName_, section));
    closingLine_ = text(controller_.closingLine(), body(), section);
    layout->addWidget(closingLine_);

    notice_ = new QWidget(section);
    notice_->setObjectName(QStringLiteral("notice"));
    auto* notice = new QHBoxLayout(notice_);
    notice->setContentsMargins(0, 0, 0, 0);
    notice->setSpacing(6);
    notice->addWidget(new NoticeGlyph(notice_), 0, Qt::AlignVCenter);
    notice->addWidget(text(QStringLiteral("Hints start once Accessibility is on."),
                           {BrandFont::font(12.5, QFont::Medium), Brand::lemon()}, notice_),
                      1, Qt::AlignVCenter);
    layout->addWidget(notice_);

    teachRow_ = darkRow(section);
    teachRow_->setObjectName(QStringLiteral("teachRow"));
    auto* teach = new QHBoxLayout(teachRow_);
    teach->setContentsMargins(10, 10, 10, 10);
    teach->setSpacing(10);
    teach->addWidget(text(QStringLiteral("Teach a shortcut for any button"), small(), teachRow_), 0, Qt::AlignVCenter);
    addFlexibleSpace(teach, 10);
    teachKeys_ = new KeyComboView({}, true, teachRow_);
    teachKeys_->setObjectName(QStringLiteral("teachKeys"));
    teach->addWidget(teachKeys_, 0, Qt::AlignVCenter);
    layout->addWidget(teachRow_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* back = link(QStringLiteral("‹ Back"), section);
    back->setObjectName(QStringLiteral("back"));
    back->setAccessibleName(QStringLiteral("Back"));
    connect(back, &QAbstractButton::clicked, this, [this] { controller_.back(); });
    buttons->addWidget(back, 0, Qt::AlignVCenter);
    addFlexibleSpace(buttons, 16);
    startClicking_ = pill(QStringLiteral("Start clicking"), section);
    startClicking_->setObjectName(QStringLiteral("startClicking"));
    connect(startClicking_, &QAbstractButton::clicked, this, [this] { controller_.primary(); });
    buttons->addWidget(startClicking_, 0, Qt::AlignVCenter);
    layout->addLayout(buttons);
    return section;
}

void OnboardingNotchView::refresh() {
    const Step before = shownStep_;
    if (OnboardingFlow::panel(controller_.flow().step) == GlassPanelKind::notch) shownStep_ = controller_.flow().step;
    const Step step = shownStep_;
    const bool trusted = controller_.trusted();
    layout()->setContentsMargins(24, 14, 24, 20);

    welcome_->setVisible(step != Step::done && step != Step::permission);
    permission_->setVisible(step == Step::permission);
    closing_->setVisible(step == Step::done);

    permissionTitle_->setText(trusted ? QStringLiteral("Allowed. Thank you") : QStringLiteral("One permission"));
    permissionText_->setText(trusted ? QStringLiteral("Starting your first lesson…")
                                     : QStringLiteral("Tipwell needs the desktop's accessibility on to read the name "
                                                      "and shortcut of what you click. It can't see what you type, "
                                                      "and it can't click for you."));
    dragRow_->setVisible(!trusted);
    permissionButtons_->setVisible(!trusted);
    check_->setVisible(trusted);
    // The check mark springs in when trust arrives while the step shows.
    if (trusted && !shownTrusted_) static_cast<CheckBadge*>(check_)->enter(permission_->isVisibleTo(this));
    shownTrusted_ = trusted;

    modeName_->setText(controller_.strict() ? QStringLiteral("Strict mode") : QStringLiteral("Relaxed mode"));
    if (step == Step::done) closingLine_->setText(controller_.closingLine());
    notice_->setVisible(controller_.flow().skippedPermission && !trusted);
    const std::optional<QString>& teachShortcut = state_.teachShortcut();
    teachRow_->setVisible(teachShortcut.has_value());
    if (teachShortcut) {
        teachKeys_->setKeys(*teachShortcut);
    }
    BrandText::relayout(this);
    StepKeys::keepFocus(this, before != step);
}

QAbstractButton* OnboardingNotchView::defaultButton() const {
    for (QAbstractButton* button : {showMe_, openSettings_, startClicking_}) {
        if (button->isVisibleTo(this) && button->isEnabled()) return button;
    }
    return nullptr;
}

QAbstractButton* OnboardingNotchView::cancelButton() const {
    for (QAbstractButton* button : {skip_, skipForNow_}) {
        if (button->isVisibleTo(this) && button->isEnabled()) return button;
    }
    return nullptr;
}

void OnboardingNotchView::keyPressEvent(QKeyEvent* event) {
    if (StepKeys::press(event, defaultButton(), cancelButton())) return;
    QWidget::keyPressEvent(event);
}

void OnboardingNotchView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(GlassPanel::shape(GlassPanelKind::notch, QRectF(rect())), withAlpha(Brand::ink(), 0.62));
}

}  // namespace tipwell
