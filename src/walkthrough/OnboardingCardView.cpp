#include "walkthrough/OnboardingCardView.h"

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
#include "walkthrough/BrandText.h"
#include "walkthrough/LessonBubble.h"
#include "walkthrough/LessonKeyCap.h"
#include "walkthrough/ModeTile.h"
#include "walkthrough/OnboardingController.h"
#include "walkthrough/StepKeys.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace tipwell {

namespace {

using Colors::withAlpha;
using Colors::mix;

using Step = OnboardingFlow::Step;

BrandText* titleText(QWidget* parent) {
    auto* title = new BrandText({}, {BrandFont::display(23), Brand::ink(), 0, Qt::AlignHCenter}, parent);
    title->setObjectName(QStringLiteral("lessonTitle"));
    AccessibleRoles::set(title, QAccessible::Heading);
    return title;
}

BrandText* subtitleText(const QString& text, QWidget* parent) {
    return new BrandText(text, {BrandFont::font(13.5), Brand::muted(), 2, Qt::AlignHCenter}, parent);
}

QAbstractButton* continueButton(QWidget* parent) {
    auto* button = new PillStyleButton(QStringLiteral("Continue"), PillStyle{Brand::ink(), Qt::white}, parent);
    button->setObjectName(QStringLiteral("continue"));
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// A value that eases to each new target; `apply` gets every step.
class Easing : public QVariantAnimation {
public:
    Easing(double seconds, QObject* parent) : QVariantAnimation(parent) {
        setDuration(Motion::ms(seconds));
        setEasingCurve(Motion::easeOut());
    }
    void to(double from, double target) {
        stop();
        setStartValue(from);
        setEndValue(target);
        start();
    }
};

// The lesson's place among the three: a row of capsules, the current one long.
class LessonDots : public QWidget {
public:
    static constexpr double height = 6;
    static constexpr double gap = 5;
    static constexpr double shortWidth = 6;
    static constexpr double longWidth = 18;

    explicit LessonDots(QWidget* parent) : QWidget(parent), easing_(0.2, this) {
        setObjectName(QStringLiteral("lessonDots"));
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(static_cast<int>(longWidth + 2 * shortWidth + 2 * gap), static_cast<int>(height));
        QObject::connect(&easing_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            shown_ = value.toDouble();
            update();
        });
    }

    void setLesson(int lesson, bool animated) {
        if (lesson == lesson_) return;
        lesson_ = lesson;
        if (animated) {
            easing_.to(shown_, lesson);
        } else {
            easing_.stop();
            shown_ = lesson;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        double x = 0;
        for (int i = 1; i <= 3; ++i) {
            // How much this capsule is the current one (between two lessons
            // while the change eases).
            const double current = std::clamp(1 - std::abs(shown_ - i), 0.0, 1.0);
            const double w = shortWidth + (longWidth - shortWidth) * current;
            painter.fillPath(PillStyle::capsule(QRectF(x, 0, w, height)), mix(withAlpha(Brand::ink(), 0.15), Brand::ink(), current));
            x += w + gap;
        }
    }

private:
    int lesson_ = 0;
    double shown_ = 0;
    Easing easing_;
};

// Five capsules sharing the row, filled one by one as the presses count.
class PracticeBar : public QWidget {
public:
    static constexpr double height = 8;
    static constexpr double gap = 6;
    static constexpr double inset = 10;

    explicit PracticeBar(QWidget* parent) : QWidget(parent), easing_(0.25, this) {
        setObjectName(QStringLiteral("practiceBar"));
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedHeight(static_cast<int>(height));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QObject::connect(&easing_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            shown_ = value.toDouble();
            update();
        });
    }

    void setCount(int count, bool animated) {
        if (count == count_) return;
        count_ = count;
        if (animated) {
            easing_.to(shown_, count);
        } else {
            easing_.stop();
            shown_ = count;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const int goal = OnboardingFlow::practiceGoal;
        const double w = (width() - 2 * inset - (goal - 1) * gap) / goal;
        for (int i = 0; i < goal; ++i) {
            const double filled = std::clamp(shown_ - i, 0.0, 1.0);
            painter.fillPath(PillStyle::capsule(QRectF(inset + i * (w + gap), 0, w, height)),
                             mix(withAlpha(Brand::ink(), 0.08), Brand::lemonDeep(), filled));
        }
    }

private:
    int count_ = 0;
    double shown_ = 0;
    Easing easing_;
};

// The mock toolbar's "‹ Back": a small white button to click with the mouse.
class MockBackButton : public QAbstractButton {
public:
    static constexpr double padX = 14;
    static constexpr double padY = 6;
    static constexpr double radius = 8;

    explicit MockBackButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("mockBack"));
        setText(QStringLiteral("‹ Back"));
        setAccessibleName(QStringLiteral("Back"));
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    static QFont font() { return BrandFont::font(13, QFont::Medium); }

    QSize sizeHint() const override {
        const QFontMetricsF fm(font());
        return {static_cast<int>(std::ceil(fm.horizontalAdvance(text()) + 2 * padX)),
                static_cast<int>(std::ceil(fm.height() + 2 * padY))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QRectF box(rect());
        QPainterPath face;
        face.addRoundedRect(box, radius, radius);
        painter.fillPath(face, isDown() ? Brand::wash() : QColor(Qt::white));
        QPainterPath edge;
        edge.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
        painter.setPen(QPen(Brand::edge(), 1));
        painter.drawPath(edge);
        painter.setFont(font());
        painter.setPen(Brand::ink());
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

// The mock address bar: a faint capsule filling the rest of the toolbar.
class AddressBar : public QWidget {
public:
    explicit AddressBar(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedHeight(8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.fillPath(PillStyle::capsule(QRectF(rect())), withAlpha(Brand::ink(), 0.07));
    }
};

// The room the practice bubble takes in the column: the bubble itself. Its
// shadow reaches past it into the spacing around, as a shadow takes no room.
class BubbleSlot : public QWidget {
public:
    BubbleSlot(LessonBubble* bubble, QWidget* parent) : QWidget(parent), bubble_(bubble) {
        setAttribute(Qt::WA_TranslucentBackground);
        const QSizeF size = LessonBubble::bubbleSize();
        setFixedSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
        bubble_->lower();
    }

protected:
    void moveEvent(QMoveEvent*) override { place(); }
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    void place() { bubble_->setGeometry(geometry().marginsAdded(LessonBubble::shadowMargins())); }

    LessonBubble* bubble_;
};

// Widgets of which one shows at a time, in one place: the place is as large
// as the largest of them, shown or not, so that switching moves nothing.
QGridLayout* onePlace(std::initializer_list<QWidget*> widgets, Qt::Alignment alignment = {}) {
    auto* place = new QGridLayout;
    place->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : widgets) {
        QSizePolicy policy = widget->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        widget->setSizePolicy(policy);
        place->addWidget(widget, 0, 0, alignment);
    }
    return place;
}

// The first lesson's title and subtitle before the click, after it and once
// the keys were pressed.
struct TryItTexts {
    QString title;
    QString subtitle;
};

TryItTexts tryItTexts(bool clicked, bool tried) {
    if (tried) {
        return {QStringLiteral("Same click. No mouse."),
                QStringLiteral("That's the whole idea. You'll see hints like that in every app.")};
    }
    if (clicked) {
        const Shortcut lesson = OnboardingFlow::lessonShortcut();
        return {QStringLiteral("Now press %1 instead").arg(OnboardingFlow::lessonKeys()),
                QStringLiteral("The bubble by your pointer shows the key. Hold %1 and tap %2.")
                    .arg(lesson.modifiers.symbols(), lesson.key)};
    }
    return {QStringLiteral("Click Back with your mouse"), QStringLiteral("Like you would in any app.")};
}

QString practiceTitle(bool learned) {
    return learned ? QStringLiteral("Learned. It goes quiet now") : QStringLiteral("Use it five times");
}

QWidget* section(const QString& name, QWidget* parent) {
    auto* widget = new QWidget(parent);
    widget->setObjectName(name);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    return widget;
}

QVBoxLayout* headingColumn(QWidget* parent) {
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    static_cast<QVBoxLayout*>(parent->layout())->addLayout(column);
    return column;
}

}  // namespace

OnboardingCardView::OnboardingCardView(OnboardingController& controller, AppState& state, QWidget* parent)
    : QWidget(parent), controller_(controller), state_(state), shownStep_(controller.flow().step) {
    setObjectName(QStringLiteral("cardView"));
    setAttribute(Qt::WA_TranslucentBackground);
    // It holds the keyboard between lessons (Return, Esc); Tab visits only
    // its buttons, which a click leaves the keyboard without.
    setFocusPolicy(Qt::ClickFocus);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(26, 16, 26, 22);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addSpacing(12);
    tryIt_ = buildTryIt();
    practice_ = buildPractice();
    mode_ = buildMode();
    // The card is as tall as its tallest lesson in any of its states; a
    // shorter one keeps its heading at the top and its button at the bottom.
    layout->addLayout(onePlace({tryIt_, practice_, mode_}), 1);

    refresh(false);
    connect(&controller_, &OnboardingController::changed, this, [this] { refresh(true); });
    connect(&state_, &AppState::shortcutsChanged, this, [this] { refresh(true); });
    KeyLayoutSwitch::onSwitch(this, [this] { refresh(false); });
}

double OnboardingCardView::bubbleOpacity(int practiced) { return std::max(0.1, 1 - 0.2 * practiced); }

QWidget* OnboardingCardView::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* previous = new LinkStyleButton(QStringLiteral("‹ Previous"), LinkStyle{false}, header);
    previous->setObjectName(QStringLiteral("previous"));
    previous->setAccessibleName(QStringLiteral("Previous"));
    previous->setFocusPolicy(Qt::TabFocus);
    KeyboardFocus::setRingRadius(previous, 4);
    connect(previous, &QAbstractButton::clicked, this, [this] { controller_.back(); });
    row->addWidget(previous, 0, Qt::AlignVCenter);
    row->addStretch(1);
    dots_ = new LessonDots(header);
    row->addWidget(dots_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    skip_ = new LinkStyleButton(QStringLiteral("Skip"), LinkStyle{false}, header);
    skip_->setObjectName(QStringLiteral("skip"));
    skip_->setFocusPolicy(Qt::TabFocus);
    KeyboardFocus::setRingRadius(skip_, 4);
    connect(skip_, &QAbstractButton::clicked, this, [this] { controller_.skipLessons(); });
    row->addWidget(skip_, 0, Qt::AlignVCenter);
    return header;
}

QWidget* OnboardingCardView::buildTryIt() {
    QWidget* widget = section(QStringLiteral("tryItSection"), this);
    auto* layout = static_cast<QVBoxLayout*>(widget->layout());
    QVBoxLayout* heading = headingColumn(widget);
    tryTitle_ = titleText(widget);
    trySubtitle_ = subtitleText({}, widget);
    QStringList titles;
    QStringList subtitles;
    for (const auto& [clicked, tried] : {std::pair{false, false}, {true, false}, {true, true}}) {
        const TryItTexts texts = tryItTexts(clicked, tried);
        titles << texts.title;
        subtitles << texts.subtitle;
    }
    tryTitle_->setReservedTexts(titles);
    trySubtitle_->setReservedTexts(subtitles);
    heading->addWidget(tryTitle_);
    heading->addWidget(trySubtitle_);

    auto* toolbar = new RoundedBox({14, withAlpha(Brand::wash(), 0.9), Brand::line()}, widget);
    toolbar->setObjectName(QStringLiteral("mockToolbar"));
    auto* bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(10, 10, 10, 10);
    bar->setSpacing(10);
    auto* back = new MockBackButton(toolbar);
    connect(back, &QAbstractButton::clicked, this, [this] { controller_.tryHint(); });
    bar->addWidget(back, 0, Qt::AlignVCenter);
    bar->addWidget(new AddressBar(toolbar), 1, Qt::AlignVCenter);
    layout->addWidget(toolbar);

    auto* caps = new QHBoxLayout;
    caps->setContentsMargins(0, 2, 0, 0);
    caps->setSpacing(8);
    caps->addStretch(1);
    const Shortcut lesson = OnboardingFlow::lessonShortcut();
    modifierCap_ = new LessonKeyCap(lesson.modifiers.symbols(), controller_.triedHint(), widget);
    keyCap_ = new LessonKeyCap(lesson.key, controller_.triedHint(), widget);
    caps->addWidget(modifierCap_, 0, Qt::AlignVCenter);
    caps->addWidget(keyCap_, 0, Qt::AlignVCenter);
    caps->addStretch(1);
    layout->addLayout(caps);

    BrandText::Style status{BrandFont::font(12), Brand::muted(), 0, Qt::AlignHCenter};
    status.wrap = false;
    tryStatus_ = new BrandText({}, status, widget);
    tryStatus_->setObjectName(QStringLiteral("status"));
    tryStatus_->setFixedHeight(30);
    tryContinue_ = continueButton(widget);
    connect(tryContinue_, &QAbstractButton::clicked, this, [this] { controller_.primary(); });
    layout->addStretch(1);
    layout->addLayout(onePlace({tryStatus_, tryContinue_}, Qt::AlignHCenter | Qt::AlignBottom));
    return widget;
}

QWidget* OnboardingCardView::buildPractice() {
    QWidget* widget = section(QStringLiteral("practiceSection"), this);
    auto* layout = static_cast<QVBoxLayout*>(widget->layout());
    QVBoxLayout* heading = headingColumn(widget);
    practiceTitle_ = titleText(widget);
    practiceTitle_->setReservedTexts({practiceTitle(false), practiceTitle(true)});
    heading->addWidget(practiceTitle_);
    heading->addWidget(subtitleText(QStringLiteral("Each time you press the keys instead of clicking, the hint fades. "
                                                   "After five, it's gone for good."),
                                    widget));

    bar_ = new PracticeBar(widget);
    layout->addWidget(bar_);
    bubble_ = new LessonBubble(widget);
    bubble_->setObjectName(QStringLiteral("lessonBubble"));
    layout->addWidget(new BubbleSlot(bubble_, widget), 0, Qt::AlignHCenter);
    bubbleFade_ = new Easing(0.3, this);
    connect(bubbleFade_, &QVariantAnimation::valueChanged, bubble_,
            [this](const QVariant& value) { bubble_->setOpacity(value.toDouble()); });

    counter_ = new PillStyleButton({}, PillStyle{Brand::lemon(), Brand::ink()}, widget);
    counter_->setObjectName(QStringLiteral("counter"));
    counter_->setFocusPolicy(Qt::TabFocus);
    connect(counter_, &QAbstractButton::clicked, this, [this] { controller_.practiceOnce(); });
    practiceContinue_ = continueButton(widget);
    connect(practiceContinue_, &QAbstractButton::clicked, this, [this] { controller_.primary(); });
    layout->addStretch(1);
    layout->addLayout(onePlace({counter_, practiceContinue_}, Qt::AlignHCenter | Qt::AlignBottom));
    return widget;
}

QWidget* OnboardingCardView::buildMode() {
    QWidget* widget = section(QStringLiteral("modeSection"), this);
    auto* layout = static_cast<QVBoxLayout*>(widget->layout());
    QVBoxLayout* heading = headingColumn(widget);
    BrandText* title = titleText(widget);
    title->setText(QStringLiteral("How much should Tipwell talk?"));
    heading->addWidget(title);

    modeKeyRow_ = new QWidget(widget);
    modeKeyRow_->setObjectName(QStringLiteral("modeKeyRow"));
    auto* keyRow = new QHBoxLayout(modeKeyRow_);
    keyRow->setContentsMargins(0, 0, 0, 0);
    keyRow->setSpacing(6);
    keyRow->addStretch(1);
    BrandText::Style lead{BrandFont::font(13.5), Brand::muted()};
    lead.wrap = false;
    keyRow->addWidget(new BrandText(QStringLiteral("Switch any time with"), lead, modeKeyRow_), 0, Qt::AlignVCenter);
    modeKeys_ = new KeyComboView({}, true, modeKeyRow_);
    modeKeys_->setObjectName(QStringLiteral("modeKeys"));
    keyRow->addWidget(modeKeys_, 0, Qt::AlignVCenter);
    keyRow->addStretch(1);
    modeSubtitle_ = subtitleText(QStringLiteral("You can switch any time from the tray icon."), widget);
    heading->addLayout(onePlace({modeKeyRow_, modeSubtitle_}, Qt::AlignTop));

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    const bool strict = controller_.strict();
    relaxed_ = new ModeTile(QStringLiteral("Relaxed"), QStringLiteral("Fewer repeats. Only hints that save real time."),
                            false, !strict, [this] { controller_.chooseMode(false); }, widget);
    relaxed_->setObjectName(QStringLiteral("relaxedTile"));
    strict_ = new ModeTile(QStringLiteral("Strict"), QStringLiteral("Every hint, every time."), true, strict,
                           [this] { controller_.chooseMode(true); }, widget);
    strict_->setObjectName(QStringLiteral("strictTile"));
    for (ModeTile* tile : {relaxed_, strict_}) {
        KeyboardFocus::setRingRadius(tile, ModeTile::radius);
        tiles->addWidget(tile, 1);
    }
    layout->addLayout(tiles);

    modeContinue_ = continueButton(widget);
    connect(modeContinue_, &QAbstractButton::clicked, this, [this] { controller_.primary(); });
    layout->addStretch(1);
    layout->addWidget(modeContinue_, 0, Qt::AlignHCenter | Qt::AlignBottom);
    return widget;
}

void OnboardingCardView::refresh(bool animated) {
    const Step before = shownStep_;
    QAbstractButton* wasDefault = defaultButton();
    if (OnboardingFlow::panel(controller_.flow().step) == GlassPanelKind::card) shownStep_ = controller_.flow().step;
    const Step step = shownStep_;
    static_cast<LessonDots*>(dots_)->setLesson(OnboardingFlow::lesson(step).value_or(0), animated);
    tryIt_->setVisible(step != Step::practice && step != Step::mode);
    practice_->setVisible(step == Step::practice);
    mode_->setVisible(step == Step::mode);

    // The first lesson.
    const bool clicked = controller_.clickedHint();
    const bool tried = controller_.triedHint();
    const TryItTexts texts = tryItTexts(clicked, tried);
    tryTitle_->setText(texts.title);
    trySubtitle_->setText(texts.subtitle);
    modifierCap_->setLit(tried);
    keyCap_->setLit(tried);
    tryStatus_->setText(clicked ? QStringLiteral("Waiting for ") + OnboardingFlow::lessonKeys()
                                : QStringLiteral("Waiting for your click"));
    tryStatus_->setVisible(!tried);
    tryContinue_->setVisible(tried);

    // The second.
    const int practiced = controller_.practiced();
    const bool practicedEnough = practiced > OnboardingFlow::practiceGoal - 1;
    practiceTitle_->setText(practiceTitle(practicedEnough));
    static_cast<PracticeBar*>(bar_)->setCount(practiced, animated);
    const double opacity = bubbleOpacity(practiced);
    bubbleFade_->stop();
    if (animated && bubble_->opacity() != opacity) {
        bubbleFade_->setStartValue(bubble_->opacity());
        bubbleFade_->setEndValue(opacity);
        bubbleFade_->start();
    } else {
        bubble_->setOpacity(opacity);
    }
    counter_->setText(KeyDisplay::prose(QStringLiteral("Press %1   %2/%3")
                                            .arg(OnboardingFlow::lessonKeys())
                                            .arg(practiced)
                                            .arg(OnboardingFlow::practiceGoal)));
    counter_->updateGeometry();
    counter_->setVisible(!practicedEnough);
    practiceContinue_->setVisible(practicedEnough);

    // The third.
    const std::optional<QString>& modeShortcut = state_.modeShortcut();
    modeKeyRow_->setVisible(modeShortcut.has_value());
    modeSubtitle_->setVisible(!modeShortcut.has_value());
    if (modeShortcut) {
        modeKeys_->setKeys(*modeShortcut);
    }
    relaxed_->setChosen(!controller_.strict());
    strict_->setChosen(controller_.strict());
    BrandText::relayout(this);
    StepKeys::keepFocus(this, before != step);
    // A lesson's Continue appearing under a focused button takes the
    // keyboard: it is what comes next.
    QWidget* focused = focusWidget();
    QAbstractButton* nowDefault = defaultButton();
    const bool onAButton = focused && focused != this && isAncestorOf(focused);
    if (before == step && nowDefault && nowDefault != wasDefault && onAButton) {
        KeyboardFocus::focus(nowDefault);
    }
}

QAbstractButton* OnboardingCardView::defaultButton() const {
    for (QAbstractButton* button : {tryContinue_, practiceContinue_, modeContinue_}) {
        if (button->isVisibleTo(this) && button->isEnabled()) return button;
    }
    return nullptr;
}

QAbstractButton* OnboardingCardView::cancelButton() const { return skip_; }

void OnboardingCardView::keyPressEvent(QKeyEvent* event) {
    if (StepKeys::press(event, defaultButton(), cancelButton())) return;
    QWidget::keyPressEvent(event);
}

void OnboardingCardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, withAlpha(Qt::white, 0.5));
    QPainterPath edge;
    edge.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.setPen(QPen(withAlpha(Qt::white, 0.85), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(edge);
}

}  // namespace tipwell
