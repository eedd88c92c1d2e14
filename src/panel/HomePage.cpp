#include "panel/HomePage.h"

#include "app/AppState.h"
#include "app/CoreActions.h"
#include "model/KeyDisplay.h"
#include "model/KeyLayoutSwitch.h"
#include "panel/PanelBlocks.h"
#include "panel/PanelFooter.h"
#include "ui/BrandFont.h"
#include "ui/KeyComboView.h"
#include "ui/KeyboardFocus.h"
#include "ui/Theme.h"
#include "ui/TipwellIcon.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

namespace tipwell {

namespace {

constexpr int pageSpacing = 14;
constexpr int recentShown = 3;

QPainterPath capsulePath(const QRectF& rect) {
    QPainterPath path;
    const double r = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, r, r);
    return path;
}

// One half of the mode switch. Clicking runs the action even when already
// selected; the selection itself only follows AppState.
class ModeSegment : public QAbstractButton {
public:
    ModeSegment(const QString& title, QWidget* parent) : QAbstractButton(parent) {
        setText(title);
        setCheckable(true);
        // A radio pair: arrows move the choice, Tab enters at the chosen one.
        setAutoExclusive(true);
        setFont(SystemFont::font(12.5, QFont::DemiBold));
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(font());
        return {static_cast<int>(std::ceil(fm.horizontalAdvance(text()))) + 12,
                static_cast<int>(std::ceil(fm.height())) + 12};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The checked state is AppState's to set, never a click's.
    void nextCheckState() override {}
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        if (isChecked()) {
            painter.fillPath(capsulePath(QRectF(rect())), Theme::accent());
        }
        painter.setFont(font());
        painter.setPen(isChecked() ? QColor(Qt::white) : Theme::ink());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

// The capsule that holds the two segments.
class ModeSwitch : public QWidget {
public:
    explicit ModeSwitch(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.fillPath(capsulePath(QRectF(rect())), Theme::surface());
    }
};

// One recent hint: its keys, its text and application, and a mute button.
class RecentRow : public Surface {
public:
    RecentRow(std::function<void(const QString& key)> onMute, QWidget* parent)
        : Surface(10, Theme::surface(), parent), onMute_(std::move(onMute)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 8, 10, 8);
        row->setSpacing(10);
        keys_ = new KeyComboView({}, true, this);
        keys_->setObjectName(QStringLiteral("recentKeys"));
        row->addWidget(keys_);
        auto* column = new QVBoxLayout;
        column->setSpacing(1);
        text_ = new ElidedLabel({}, 12.5, QFont::Normal, Theme::ink(), this);
        text_->setObjectName(QStringLiteral("recentText"));
        app_ = new ElidedLabel({}, 11, QFont::Normal, Theme::secondary(), this);
        app_->setObjectName(QStringLiteral("recentApp"));
        column->addWidget(text_);
        column->addWidget(app_);
        row->addLayout(column, 1);
        row->addSpacerItem(new QSpacerItem(4, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
        auto* mute = new IconButton(QStringLiteral("bell.slash"), QStringLiteral("Don't show this hint again"),
                                    [this] { onMute_(key_); }, this);
        mute->setObjectName(QStringLiteral("recentMute"));
        mute->setFrameSide(24);
        row->addWidget(mute);
        KeyboardFocus::markRow(this);
        AccessibleRoles::set(this, QAccessible::ListItem);
    }

    void setHint(const Hint& hint) {
        key_ = hint.key;
        keys_->setKeys(hint.keys);
        text_->setText(KeyDisplay::prose(hint.text));
        app_->setText(hint.appName.value_or(QString()));
        app_->setVisible(hint.appName.has_value());
        QString name = keys_->accessibleName() + u' ' + text_->text();
        if (hint.appName) name += QStringLiteral(", ") + *hint.appName;
        setAccessibleName(name);
    }

private:
    std::function<void(const QString&)> onMute_;
    QString key_;
    KeyComboView* keys_;
    ElidedLabel* text_;
    ElidedLabel* app_;
};

// The mode caption with the mode key at its right. Both wrap: the key takes
// its whole width up to half the row, the caption the rest, so neither is
// ever cut short, however long the key's text.
class KeyedCaption : public QWidget {
public:
    KeyedCaption(QLabel* caption, QLabel* key, QWidget* parent) : QWidget(parent), caption_(caption), key_(key) {
        caption_->setParent(this);
        key_->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const auto [captionWidth, keyWidth] = widths(width);
        int height = caption_->heightForWidth(captionWidth);
        if (!key_->isHidden()) height = std::max(height, key_->heightForWidth(keyWidth));
        return height;
    }
    // Both on one line. Not the height at the width the row has now: a
    // layout keeps the hint it read at another width, and a hint read while
    // the caption wrapped would hold the row to two lines where one does.
    QSize sizeHint() const override {
        int width = natural(caption_);
        if (!key_->isHidden()) width += gap + natural(key_);
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override { return {0, caption_->fontMetrics().height()}; }
    // After either text changed.
    void refit() {
        place();
        updateGeometry();
    }

protected:
    bool event(QEvent* event) override {
        // A label's new text asks for a new layout.
        if (event->type() == QEvent::LayoutRequest) {
            place();
            updateGeometry();
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    static constexpr int gap = 10;

    // A label's text on one line, with a pixel to spare.
    static int natural(const QLabel* label) {
        return static_cast<int>(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(label->text()))) + 1;
    }
    std::pair<int, int> widths(int width) const {
        if (key_->isHidden()) return {width, 0};
        const int key = std::min(natural(key_), width / 2);
        return {std::max(1, width - key - gap), key};
    }
    void place() {
        const auto [captionWidth, keyWidth] = widths(width());
        caption_->setGeometry(0, 0, captionWidth, caption_->heightForWidth(captionWidth));
        key_->setGeometry(width() - keyWidth, 0, keyWidth, key_->heightForWidth(keyWidth));
    }

    QLabel* caption_;
    QLabel* key_;
};

QHBoxLayout* sectionHeading(const QString& title, QWidget* trailing) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new SectionLabel(title));
    row->addStretch(1);
    if (trailing) {
        row->addWidget(trailing);
    }
    return row;
}

QWidget* bareWidget(QWidget* parent, const char* name) {
    auto* widget = new QWidget(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

}  // namespace

HomePage::HomePage(CoreActions& core, const PanelPageFactories& factories, std::function<void()> dismiss,
                   UpdaterController* updater, QWidget* parent)
    : QWidget(parent), core_(core) {
    setObjectName(QStringLiteral("homePage"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(pageSpacing);

    page->addWidget(makeHeader());
    page->addWidget(notices_ = makeNoticeCard());
    page->addWidget(makeModeSection());
    page->addWidget(permission_ = makePermissionCard());
    if (factories.savings) {
        if (QWidget* savings = factories.savings(core_, this)) {
            page->addWidget(savings);
        }
    }
    page->addWidget(makeStatsRow());
    page->addWidget(makeRecentSection());
    if (factories.packsEntry) {
        if (QWidget* entry = factories.packsEntry(core_, this)) {
            page->addWidget(entry);
        }
    }
    page->addWidget(inspector_ = makeInspectorCard());
    page->addWidget(errors_ = makeErrorCard());
    // Esc on the home page closes the panel; the other pages go back.
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape_->setContext(Qt::WindowShortcut);
    connect(escape_, &QShortcut::activated, this, [dismiss] {
        if (dismiss) dismiss();
    });
    footer_ = new PanelFooter(core_, std::move(dismiss), updater, this);
    page->addWidget(footer_);

    connect(&core_.state(), &AppState::changed, this, &HomePage::refresh);
    // Key names on the page follow a keyboard layout switch.
    KeyLayoutSwitch::onSwitch(this, [this] { refresh(); });
    refresh();
}

QString HomePage::statusLine(const AppState& state) {
    if (state.enabled()) {
        return QStringLiteral("Watching for mouse habits");
    }
    if (state.modeShortcut()) {
        return KeyDisplay::prose(QStringLiteral("Off. Press ") + *state.modeShortcut() +
                                 QStringLiteral(" 3 times to turn on"));
    }
    return QStringLiteral("Off");
}

QString HomePage::modeCaption(const AppState& state) {
    if (!state.enabled()) {
        return QStringLiteral("Off: no hints until you turn it on");
    }
    return state.strict() ? QStringLiteral("Every hint, every time, even learned ones")
                          : QStringLiteral("Fewer repeats, stops once learned");
}

QWidget* HomePage::makeHeader() {
    QWidget* header = bareWidget(this, "header");
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The icon's own tile fills its square, so it sits on the margin line;
    // the text keeps its place 40 from the page's edge.
    auto* icon = new TipwellIconView(36, header);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addSpacing(4);

    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    QLabel* title = makeLabel(QStringLiteral("Tipwell"), 14, QFont::DemiBold, Theme::ink(), header);
    AccessibleRoles::set(title, QAccessible::Heading);
    column->addWidget(title);
    status_ = makeWrappingLabel({}, 11.5, QFont::Normal, Theme::secondary(), header);
    status_->setObjectName(QStringLiteral("statusLine"));
    // At most two lines, each shown whole.
    status_->setMaximumHeight(2 * status_->fontMetrics().lineSpacing() + 1);
    column->addWidget(status_);
    row->addLayout(column, 1);
    row->addSpacing(10);

    enabled_ = new Switch(Switch::Size::small, header);
    enabled_->setObjectName(QStringLiteral("enabledSwitch"));
    enabled_->setAccessibleName(QStringLiteral("Hints on"));
    connect(enabled_, &QAbstractButton::clicked, this, [this](bool on) {
        core_.setEnabled(on);
        // The switch shows what AppState holds, whatever the click did.
        enabled_->setChecked(core_.state().enabled());
    });
    row->addWidget(enabled_, 0, Qt::AlignVCenter);
    return header;
}

QWidget* HomePage::makeModeSection() {
    QWidget* section = bareWidget(this, "modeSection");
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    modeSwitch_ = new ModeSwitch(section);
    modeSwitch_->setObjectName(QStringLiteral("modeSwitch"));
    AccessibleRoles::set(modeSwitch_, QAccessible::Grouping);
    modeSwitch_->setAccessibleName(QStringLiteral("Mode"));
    auto* segments = new QHBoxLayout(modeSwitch_);
    segments->setContentsMargins(2, 2, 2, 2);
    segments->setSpacing(2);
    const std::pair<const char*, bool> modes[] = {{"Relaxed", false}, {"Strict", true}};
    for (const auto& [title, strict] : modes) {
        auto* segment = new ModeSegment(QLatin1String(title), modeSwitch_);
        segment->setObjectName(QStringLiteral("mode") + QLatin1String(title));
        connect(segment, &QAbstractButton::clicked, this, [this, strict = strict] { core_.setMode(strict); });
        segments->addWidget(segment, 1);
        segments_.append(segment);
    }
    modeOpacity_ = new QGraphicsOpacityEffect(modeSwitch_);
    modeSwitch_->setGraphicsEffect(modeOpacity_);
    column->addWidget(modeSwitch_);

    caption_ = makeWrappingLabel({}, 11.5, QFont::Normal, Theme::secondary(), section);
    caption_->setObjectName(QStringLiteral("modeCaption"));
    static_cast<WrappingLabel*>(caption_)->setBalanced(true);
    modeKey_ = makeWrappingLabel({}, 11.5, QFont::Normal, Theme::secondary(), section);
    modeKey_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    static_cast<WrappingLabel*>(modeKey_)->setBalanced(true);
    modeKey_->setObjectName(QStringLiteral("modeKey"));
    modeKey_->setToolTip(plainToolTip(QStringLiteral(
        "Press once to switch modes from anywhere. Press 3 times quickly to turn Tipwell on or off.")));
    captionRow_ = new KeyedCaption(caption_, modeKey_, section);
    captionRow_->setObjectName(QStringLiteral("modeCaptionRow"));
    column->addWidget(captionRow_);
    return section;
}

QWidget* HomePage::makePermissionCard() {
    auto* card = new Surface(12, Theme::surface(), this);
    card->setObjectName(QStringLiteral("permissionCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    column->addWidget(makeLabel(QStringLiteral("Accessibility is off"), 13, QFont::DemiBold, Theme::ink(), card));
    column->addWidget(makeWrappingLabel(QStringLiteral("Tipwell reads what you click to find its shortcut. It never "
                                                       "records what you type, and nothing leaves your computer."),
                                        12, QFont::Normal, Theme::secondary(), card));
    auto* open = new PillButton(QStringLiteral("Turn on Accessibility"), card);
    open->setObjectName(QStringLiteral("openSettings"));
    connect(open, &QAbstractButton::clicked, this, [this] { core_.requestAccessibility(); });
    column->addWidget(open, 0, Qt::AlignLeft);
    return card;
}

QWidget* HomePage::makeStatsRow() {
    QWidget* stats = bareWidget(this, "statsRow");
    auto* row = new QHBoxLayout(stats);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const std::pair<const char*, const char*> tiles[] = {
        {"statShown", "Hints today"}, {"statLearned", "Learned"}, {"statMuted", "Muted"}};
    for (const auto& [name, label] : tiles) {
        auto* tile = new StatTile(0, QLatin1String(label), stats);
        tile->setObjectName(QLatin1String(name));
        row->addWidget(tile, 1);
        tiles_.append(tile);
    }
    return stats;
}

QWidget* HomePage::makeRecentSection() {
    QWidget* section = bareWidget(this, "recentSection");
    AccessibleRoles::set(section, QAccessible::List);
    section->setAccessibleName(QStringLiteral("Recent"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    unmute_ = new TextButton(QStringLiteral("Unmute all"), 11.5, QFont::Medium, Theme::accent(), section);
    unmute_->setObjectName(QStringLiteral("unmuteAll"));
    connect(unmute_, &QAbstractButton::clicked, this, [this] { core_.unmuteAll(); });
    column->addLayout(sectionHeading(QStringLiteral("Recent"), unmute_));

    recentEmpty_ = makeWrappingLabel(QString(), 12, QFont::Normal, Theme::secondary(), section);
    recentEmpty_->setObjectName(QStringLiteral("recentEmpty"));
    recentEmpty_->setContentsMargins(0, 4, 0, 4);
    column->addWidget(recentEmpty_);
    for (int i = 0; i < recentShown; ++i) {
        auto* row = new RecentRow([this](const QString& key) { core_.mute(key); }, section);
        row->setObjectName(QStringLiteral("recentRow%1").arg(i));
        column->addWidget(row);
        recentRows_.append(row);
    }
    return section;
}

QWidget* HomePage::makeInspectorCard() {
    QWidget* card = bareWidget(this, "inspectorCard");
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* copy = new TextButton(QStringLiteral("Copy"), 11.5, QFont::Medium, Theme::accent(), card);
    copy->setObjectName(QStringLiteral("copyInspected"));
    connect(copy, &QAbstractButton::clicked, this, [this] { core_.copyInspected(); });
    column->addLayout(sectionHeading(QStringLiteral("Last inspected"), copy));

    auto* box = new Surface(10, Theme::surface(), card);
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(10, 10, 10, 10);
    inspected_ = makeWrappingLabel({}, 11, QFont::Normal, Theme::ink(), box);
    inspected_->setObjectName(QStringLiteral("inspectedText"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(11);
    inspected_->setFont(mono);
    inspected_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    inner->addWidget(inspected_);
    column->addWidget(box);
    return card;
}

QWidget* HomePage::makeErrorCard() {
    QWidget* card = bareWidget(this, "errorCard");
    errorLines_ = new QVBoxLayout(card);
    errorLines_->setContentsMargins(0, 0, 0, 0);
    errorLines_->setSpacing(4);
    errorLines_->addWidget(new SectionLabel(QStringLiteral("Rule files with errors"), card));
    return card;
}

QWidget* HomePage::makeNoticeCard() {
    QWidget* card = bareWidget(this, "noticeCard");
    noticeLines_ = new QVBoxLayout(card);
    noticeLines_->setContentsMargins(0, 0, 0, 0);
    noticeLines_->setSpacing(4);
    return card;
}

void HomePage::refresh() {
    const AppState& state = core_.state();
    // While teaching, Esc is the teaching's: it cancels it.
    escape_->setEnabled(!state.teaching());
    status_->setText(statusLine(state));
    enabled_->setChecked(state.enabled());

    // Checked last, so that the pair never holds two choices.
    segments_[state.strict() ? 0 : 1]->setChecked(false);
    segments_[state.strict() ? 1 : 0]->setChecked(true);
    for (QAbstractButton* segment : segments_) {
        segment->setFocusPolicy(segment->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }
    // Dimmed while hints are off, and still usable.
    modeOpacity_->setOpacity(state.running() ? 1.0 : 0.45);
    caption_->setText(modeCaption(state));
    modeKey_->setText(KeyDisplay::prose(state.modeShortcut().value_or(QString())));
    modeKey_->setVisible(state.modeShortcut().has_value());

    permission_->setVisible(!state.trusted());

    tiles_[0]->setValue(state.shownToday());
    tiles_[1]->setValue(state.learnedCount());
    tiles_[2]->setValue(state.mutedCount());

    unmute_->setVisible(state.mutedCount() > 0);
    refreshRecent();

    inspector_->setVisible(state.lastInspected().has_value());
    inspected_->setText(state.lastInspected().value_or(QString()));
    refreshErrors();
    refreshNotices();
    // The caption and the key may have new texts.
    static_cast<KeyedCaption*>(captionRow_)->refit();
}

void HomePage::refreshRecent() {
    const AppState& state = core_.state();
    const QList<Hint>& recent = state.recent();
    // The list lives only as long as the program, the counters are kept: after
    // a restart the counters may tell of hints the list no longer holds.
    const bool counted = state.shownToday() > 0 || state.learnedCount() > 0 || state.mutedCount() > 0;
    recentEmpty_->setText(counted ? QStringLiteral("No recent hints to show. The next ones appear here.")
                                  : QStringLiteral("Nothing yet. Click a menu item that has a shortcut and a hint "
                                                   "appears next to your cursor."));
    recentEmpty_->setVisible(recent.isEmpty());
    for (int i = 0; i < recentRows_.size(); ++i) {
        auto* row = static_cast<RecentRow*>(recentRows_[i]);
        if (i < recent.size()) {
            row->setHint(recent[i]);
        }
        row->setVisible(i < recent.size());
    }
}

void HomePage::refreshErrors() {
    const QStringList& errors = core_.state().packErrors();
    errors_->setVisible(!errors.isEmpty());
    if (errors == shownErrors_) {
        return;
    }
    shownErrors_ = errors;
    // The heading stays; the lines are made anew for the new list.
    while (errorLines_->count() > 1) {
        QLayoutItem* item = errorLines_->takeAt(1);
        delete item->widget();
        delete item;
    }
    for (const QString& error : errors) {
        QLabel* line = makeWrappingLabel(error, 11.5, QFont::Normal, Theme::error(), errors_);
        line->setObjectName(QStringLiteral("errorLine"));
        errorLines_->addWidget(line);
    }
}

void HomePage::refreshNotices() {
    const AppState& state = core_.state();
    notices_->setVisible(!state.news().isEmpty() || !state.notices().isEmpty());
    if (state.news() == shownNews_ && state.notices() == shownNotices_) {
        return;
    }
    shownNews_ = state.news();
    shownNotices_ = state.notices();
    while (QLayoutItem* item = noticeLines_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // What Tipwell did reads as ordinary text; problems stand out below it.
    for (const QString& news : shownNews_) {
        QLabel* line = makeWrappingLabel(news, 11.5, QFont::Normal, Theme::ink(), notices_);
        line->setObjectName(QStringLiteral("newsLine"));
        noticeLines_->addWidget(line);
    }
    for (const QString& notice : shownNotices_) {
        QLabel* line = makeWrappingLabel(notice, 11.5, QFont::Normal, Theme::error(), notices_);
        line->setObjectName(QStringLiteral("noticeLine"));
        noticeLines_->addWidget(line);
    }
}

}  // namespace tipwell
