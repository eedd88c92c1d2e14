#include "panel/PackPages.h"

#include "app/AppState.h"
#include "app/BrandFont.h"
#include "app/CoreActions.h"
#include "app/KeyboardFocus.h"
#include "app/Theme.h"
#include "panel/PanelBlocks.h"
#include "panel/ShortcutRowView.h"
#include "panel/Symbols.h"
#include "model/DesktopEntry.h"
#include "model/KeyDisplay.h"
#include "model/GuardedFile.h"

#include <QDir>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tipwell {

namespace {

int ceilInt(double value) {
    return static_cast<int>(std::ceil(value));
}

// A button drawn only by the children laid out on it; the whole rectangle,
// gaps included, takes the click.
class AreaButton : public QAbstractButton {
public:
    explicit AreaButton(QWidget* parent) : QAbstractButton(parent) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {}
};

// A button drawn as one symbol centred in a fixed frame.
class SymbolButton : public QAbstractButton {
public:
    SymbolButton(const QString& symbol, double size, QFont::Weight weight, const QColor& color, QSize frame,
                 QWidget* parent)
        : QAbstractButton(parent), symbol_(symbol), size_(size), weight_(weight), color_(color), frame_(frame) {
        // A second way to what the row's wide button does: a pointer's
        // target, not another stop for Tab.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return frame_; }
    QSize minimumSizeHint() const override { return frame_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRectF box(QRectF(rect()).center() - QPointF(size_ / 2, size_ / 2), QSizeF(size_, size_));
        Symbols::paint(painter, symbol_, box, color_, weight_);
    }

private:
    QString symbol_;
    double size_;
    QFont::Weight weight_;
    QColor color_;
    QSize frame_;
};

const AppGroup* findGroup(const QList<AppGroup>& groups, const std::optional<QString>& id) {
    if (!id) {
        return nullptr;
    }
    for (const AppGroup& group : groups) {
        if (group.id == *id) {
            return &group;
        }
    }
    return nullptr;
}

// Brings the widgets of a list into the given order in `layout`, from the
// top, without touching the ones already in place.
void arrange(QVBoxLayout* layout, const QList<QWidget*>& order) {
    for (int i = 0; i < order.size(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item && item->widget() == order[i]) {
            continue;
        }
        layout->removeWidget(order[i]);
        layout->insertWidget(i, order[i]);
    }
}

// Takes a widget out of its list; it goes once the current event is over,
// since the click that caused this may still be running inside it.
void retire(QWidget* widget, QLayout* layout) {
    widget->hide();
    layout->removeWidget(widget);
    widget->deleteLater();
}

}  // namespace

// --- PacksEntryRow ---

namespace {
constexpr int entryIconCount = 3;
}  // namespace

PacksEntryRow::PacksEntryRow(CoreActions& core, QWidget* parent) : QAbstractButton(parent), state_(core.state()) {
    setObjectName(QStringLiteral("packsEntry"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Shortcut packs"));
    KeyboardFocus::setRingRadius(this, 12);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(10);

    auto* icons = new QHBoxLayout;
    icons->setSpacing(2);
    for (int i = 0; i < entryIconCount; ++i) {
        auto* icon = new AppIconView(22, this);
        icon->hide();
        icons->addWidget(icon);
        icons_ << icon;
    }
    layout->addLayout(icons);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* title = new ElidedLabel(QStringLiteral("Shortcut packs"), 13, QFont::Medium, Theme::ink(), this);
    title->setObjectName(QStringLiteral("packsEntryTitle"));
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    summary_ = new ElidedLabel(QString(), 11, QFont::Normal, Theme::secondary(), this);
    summary_->setObjectName(QStringLiteral("packsEntrySummary"));
    summary_->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title);
    texts->addWidget(summary_);
    layout->addLayout(texts, 1);
    layout->addSpacing(4);
    auto* chevron = new SymbolView(QStringLiteral("chevron.right"), 14, Theme::secondary(), QSize(10, 14), this,
                                   QFont::DemiBold);
    layout->addWidget(chevron, 0, Qt::AlignVCenter);

    connect(this, &QAbstractButton::clicked, this, [this] { state_.setShowPacks(true); });
    connect(&state_, &AppState::groupsChanged, this, [this] { refresh(); });
    refresh();
}

QString PacksEntryRow::summary(const QList<AppGroup>& groups) {
    const auto on = std::count_if(groups.begin(), groups.end(), [](const AppGroup& g) { return g.enabled(); });
    return QStringLiteral("%1 of %2 on · edit, teach, share").arg(on).arg(groups.size());
}

QList<AppGroup> PacksEntryRow::iconGroups(const QList<AppGroup>& groups) {
    QList<AppGroup> shown;
    for (const AppGroup& group : groups) {
        if (shown.size() == entryIconCount) {
            break;
        }
        if (group.enabled() && AppIconView::installedId(group)) {
            shown << group;
        }
    }
    return shown;
}

QList<AppIconView*> PacksEntryRow::shownIcons() const {
    QList<AppIconView*> shown;
    for (AppIconView* icon : icons_) {
        if (!icon->isHidden()) {
            shown << icon;
        }
    }
    return shown;
}

void PacksEntryRow::refresh() {
    const QList<AppGroup> groups = iconGroups(state_.groups());
    for (int i = 0; i < icons_.size(); ++i) {
        if (i < groups.size()) {
            icons_[i]->setGroup(groups[i]);
            icons_[i]->setProperty("groupId", groups[i].id);
        }
        icons_[i]->setVisible(i < groups.size());
    }
    summary_->setText(summary(state_.groups()));
    setAccessibleDescription(summary_->text());
}

void PacksEntryRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(path, Theme::surface());
}

// --- PackGroupRow ---

PackGroupRow::PackGroupRow(CoreActions& core, const AppGroup& group, QWidget* parent)
    : QWidget(parent), core_(core) {
    setObjectName(QStringLiteral("groupRow"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    KeyboardFocus::markRow(this);
    AccessibleRoles::set(this, QAccessible::ListItem);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(10);

    open_ = new AreaButton(this);
    open_->setObjectName(QStringLiteral("openGroup"));
    open_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* label = new QHBoxLayout(open_);
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(10);
    icon_ = new AppIconView(26, open_);
    label->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    name_ = new ElidedLabel(QString(), 13, QFont::Normal, Theme::ink(), open_);
    name_->setObjectName(QStringLiteral("groupName"));
    name_->setAttribute(Qt::WA_TransparentForMouseEvents);
    subtitle_ = new ElidedLabel(QString(), 11, QFont::Normal, Theme::secondary(), open_);
    subtitle_->setObjectName(QStringLiteral("groupSubtitle"));
    subtitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(name_);
    texts->addWidget(subtitle_);
    label->addLayout(texts, 1);
    label->addSpacing(4);
    connect(open_, &QAbstractButton::clicked, this, [this] { openGroup(); });
    layout->addWidget(open_, 1);

    switch_ = new Switch(Switch::Size::mini, this);
    switch_->setObjectName(QStringLiteral("groupSwitch"));
    connect(switch_, &QAbstractButton::clicked, this, [this](bool on) {
        core_.setGroup(group_, on);
        // Shows the group as Core left it, also when nothing changed.
        switch_->setChecked(group_.enabled());
    });
    layout->addWidget(switch_, 0, Qt::AlignVCenter);

    chevron_ = new SymbolButton(QStringLiteral("chevron.right"), 14, QFont::DemiBold, Theme::secondary(),
                                QSize(16, 26), this);
    chevron_->setObjectName(QStringLiteral("groupChevron"));
    connect(chevron_, &QAbstractButton::clicked, this, [this] { openGroup(); });
    layout->addWidget(chevron_, 0, Qt::AlignVCenter);

    setGroup(group);
}

void PackGroupRow::setGroup(const AppGroup& group, bool nameShared) {
    group_ = group;
    setProperty("groupId", group.id);
    const bool on = group.enabled();
    icon_->setGroup(group);
    name_->setText(group.name);
    name_->setColor(on ? Theme::ink() : Theme::secondary());
    subtitle_->setText(PackListPage::subtitle(group, nameShared));
    switch_->setChecked(on);
    switch_->setToolTip(plainToolTip((on ? QStringLiteral("Switch off hints for ") : QStringLiteral("Switch on hints for ")) +
                                     group.name));
    switch_->setAccessibleName(QStringLiteral("Hints for ") + group.name);
    setAccessibleName(group.name);
    open_->setAccessibleName(group.name);
    open_->setAccessibleDescription(subtitle_->text());
    chevron_->setAccessibleName(QStringLiteral("Open ") + group.name);
}

void PackGroupRow::openGroup() {
    core_.state().setOpenGroup(group_.id);
}

void PackGroupRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(path, Theme::surface());
}

// --- PackListPage ---

PackListPage::PackListPage(CoreActions& core, QWidget* parent)
    : QWidget(parent), core_(core), state_(core.state()) {
    setObjectName(QStringLiteral("packList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    header_ = new PageHeader(QStringLiteral("Home"), QStringLiteral("Shortcut packs"),
                             [this] { state_.setShowPacks(false); }, this);
    layout->addWidget(header_);

    QLabel* intro = makeWrappingLabel(
        QStringLiteral("Hints for each app. Switch off what you don't need, or open an app to change its shortcuts."),
        12, QFont::Normal, Theme::secondary(), this);
    intro->setObjectName(QStringLiteral("packListIntro"));
    layout->addWidget(intro);

    scroll_ = new FittedScroll(this);
    scroll_->setListName(QStringLiteral("Shortcut packs"));
    layout->addWidget(scroll_);

    auto* links = new QHBoxLayout;
    links->setSpacing(14);
    teach_ = new LinkButton(QStringLiteral("Teach a shortcut"), QStringLiteral("graduationcap"),
                            [this] { core_.startTeaching(); }, this);
    teach_->setObjectName(QStringLiteral("teachLink"));
    import_ = new LinkButton(QStringLiteral("Import pack…"), QStringLiteral("square.and.arrow.down"),
                             [this] { core_.importPack(); }, this);
    import_->setObjectName(QStringLiteral("importLink"));
    links->addWidget(teach_);
    links->addWidget(import_);
    links->addStretch(1);
    layout->addLayout(links);

    notice_ = new Notice(this);
    layout->addWidget(notice_);
    // Height beyond the page's own goes below it.
    layout->addStretch(1);

    connect(&state_, &AppState::groupsChanged, this, [this] { refreshGroups(); });
    connect(&state_, &AppState::packNoticeChanged, this, [this] { notice_->setNotice(state_.packNotice()); });
    refreshGroups();
    notice_->setNotice(state_.packNotice());
}

QString PackListPage::subtitle(const AppGroup& group, bool nameShared) {
    QStringList parts;
    if (!group.enabled()) {
        parts << QStringLiteral("Off");
    } else {
        const qsizetype n = group.activeCount();
        parts << QString::number(n) + (n == 1 ? QStringLiteral(" shortcut") : QStringLiteral(" shortcuts"));
        if (group.isEdited()) {
            parts << QStringLiteral("changed by you");
        }
        if (group.bundleId && !AppIconView::installedId(group)) {
            parts << QStringLiteral("not installed");
        }
    }
    if (nameShared) {
        parts << distinction(group);
    }
    return parts.join(QStringLiteral(" · "));
}

QString PackListPage::distinction(const AppGroup& group) {
    if (group.bundleId) {
        return *group.bundleId;
    }
    if (group.isGlobal) {
        return QStringLiteral("all apps");
    }
    if (group.packs.isEmpty()) {
        return group.id;
    }
    const PackRow& pack = group.packs.first();
    return pack.name.isEmpty() || pack.name == group.name ? pack.file : pack.name;
}

void PackListPage::refreshGroups() {
    QHash<QString, PackGroupRow*> existing;
    for (PackGroupRow* row : rows_) {
        existing.insert(row->group().id, row);
    }
    // Names that more than one row would show.
    QHash<QString, int> names;
    for (const AppGroup& group : state_.groups()) {
        ++names[group.name.toCaseFolded()];
    }
    QList<PackGroupRow*> rows;
    QList<QWidget*> order;
    for (const AppGroup& group : state_.groups()) {
        const bool shared = names.value(group.name.toCaseFolded()) > 1;
        PackGroupRow* row = existing.take(group.id);
        if (!row) {
            row = new PackGroupRow(core_, group, scroll_->widget());
        }
        row->setGroup(group, shared);
        rows << row;
        order << row;
    }
    for (PackGroupRow* gone : std::as_const(existing)) {
        retire(gone, scroll_->list());
    }
    arrange(scroll_->list(), order);
    for (PackGroupRow* row : rows) {
        row->show();
    }
    rows_ = rows;
    KeyboardFocus::chainAfter(header_->backButton(), order);
}

// --- AppPackPage ---

AppPackPage::AppPackPage(CoreActions& core, QWidget* parent)
    : QWidget(parent), core_(core), state_(core.state()) {
    setObjectName(QStringLiteral("appPackPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    header_ = new PageHeader(QStringLiteral("Packs"), std::nullopt, [this] { leave(); }, this);
    layout->addWidget(header_);

    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    icon_ = new AppIconView(32, this);
    top->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    name_ = makeWrappingLabel(QString(), 15, QFont::DemiBold, Theme::ink(), this);
    name_->setObjectName(QStringLiteral("groupName"));
    AccessibleRoles::set(name_, QAccessible::Heading);
    stateLine_ = makeWrappingLabel(QString(), 11.5, QFont::Normal, Theme::secondary(), this);
    stateLine_->setObjectName(QStringLiteral("stateLine"));
    texts->addWidget(name_);
    texts->addWidget(stateLine_);
    top->addLayout(texts, 1);
    switch_ = new Switch(Switch::Size::small, this);
    switch_->setObjectName(QStringLiteral("groupSwitch"));
    connect(switch_, &QAbstractButton::clicked, this, [this](bool on) {
        if (group_) {
            core_.setGroup(*group_, on);
        }
        switch_->setChecked(group_ && group_->enabled());
    });
    top->addWidget(switch_, 0, Qt::AlignVCenter);
    layout->addLayout(top);

    note_ = new QWidget(this);
    note_->setObjectName(QStringLiteral("noteLine"));
    auto* note = new QHBoxLayout(note_);
    note->setContentsMargins(0, 0, 0, 0);
    note->setSpacing(5);
    const int lineHeight = ceilInt(QFontMetricsF(SystemFont::font(11.5)).height());
    note->addWidget(new SymbolView(QStringLiteral("info.circle"), 12, Theme::secondary(), QSize(13, lineHeight), note_),
                    0, Qt::AlignTop);
    noteText_ = makeWrappingLabel(QString(), 11.5, QFont::Normal, Theme::secondary(), note_);
    noteText_->setObjectName(QStringLiteral("note"));
    note->addWidget(noteText_, 1);
    layout->addWidget(note_);

    empty_ = makeWrappingLabel(QStringLiteral("No shortcuts left. Teach one, or reset to the defaults."), 12,
                               QFont::Normal, Theme::secondary(), this);
    empty_->setObjectName(QStringLiteral("noShortcuts"));
    layout->addWidget(empty_);

    scroll_ = new FittedScroll(this);
    scroll_->setListName(QStringLiteral("Shortcuts"));
    scroll_->setGraphicsEffect(new QGraphicsOpacityEffect(scroll_));
    layout->addWidget(scroll_);

    links_ = new QVBoxLayout;
    links_->setSpacing(8);
    auto* firstLinks = new QHBoxLayout;
    firstLinks->setSpacing(14);
    add_ = new LinkButton(QStringLiteral("Add a shortcut"), QStringLiteral("plus"), [this] { core_.startTeaching(); },
                          this);
    add_->setObjectName(QStringLiteral("addLink"));
    share_ = new LinkButton(QStringLiteral("Share"), QStringLiteral("square.and.arrow.up"), [this] {
        if (group_) {
            core_.exportGroup(*group_);
        }
    }, this);
    share_->setObjectName(QStringLiteral("shareLink"));
    firstLinks->addWidget(add_);
    firstLinks->addWidget(share_);
    firstLinks->addStretch(1);
    links_->addLayout(firstLinks);
    reset_ = new LinkButton(QStringLiteral("Reset to default"), QStringLiteral("arrow.uturn.backward"), [this] {
        if (group_) {
            core_.resetGroup(*group_);
        }
    }, this);
    reset_->setObjectName(QStringLiteral("resetLink"));
    links_->addWidget(reset_, 0, Qt::AlignLeft);
    layout->addLayout(links_);

    notice_ = new Notice(this);
    layout->addWidget(notice_);
    layout->addStretch(1);

    connect(&state_, &AppState::groupsChanged, this, [this] { refresh(); });
    connect(&state_, &AppState::openGroupChanged, this, [this] { refresh(); });
    connect(&state_, &AppState::capturingKeysChanged, this, [this] { refresh(); });
    connect(&state_, &AppState::packNoticeChanged, this, [this] { notice_->setNotice(state_.packNotice()); });
    refresh();
    notice_->setNotice(state_.packNotice());
}

QString AppPackPage::captureKey(const ShortcutRow& row) {
    return row.indices.isEmpty() ? QString() : row.id();
}

QString AppPackPage::stateLine(bool enabled) {
    return enabled ? QStringLiteral("Click the keys to change them") : QStringLiteral("Hints for this app are off");
}

double AppPackPage::listOpacity() const {
    const auto* effect = static_cast<const QGraphicsOpacityEffect*>(scroll_->graphicsEffect());
    return effect->opacity();
}

void AppPackPage::refresh() {
    const AppGroup* found = findGroup(state_.groups(), state_.openGroup());
    // The group went away under an open page: the page is gone for the user,
    // and so is any capture started from it.
    if (!found && group_ && isVisible() && state_.capturingKeys()) {
        core_.stopCapturingKeys();
    }
    // Another group starts at its top; the same group keeps its place.
    if (found && (!group_ || group_->id != found->id)) {
        scroll_->verticalScrollBar()->setValue(0);
    }
    group_ = found ? std::optional<AppGroup>(*found) : std::nullopt;
    const AppGroup group = group_.value_or(AppGroup{});
    const bool on = group.enabled();

    setProperty("groupId", group.id);
    icon_->setGroup(group);
    name_->setText(group.name);
    stateLine_->setText(stateLine(on));
    switch_->setChecked(on);
    switch_->setAccessibleName(QStringLiteral("Hints for ") + group.name);
    noteText_->setText(KeyDisplay::prose(group.note.value_or(QString())));
    note_->setVisible(group.note.has_value());
    empty_->setVisible(group.shortcuts.isEmpty());
    static_cast<QGraphicsOpacityEffect*>(scroll_->graphicsEffect())->setOpacity(on ? 1.0 : 0.6);
    refreshRows(group);
    reset_->setVisible(group.isEdited());
    refreshRemoveLinks(group);
    // While keys are being recorded, Escape belongs to the capture.
    header_->setEscapeEnabled(!state_.capturingKeys());
}

void AppPackPage::refreshRows(const AppGroup& group) {
    const std::optional<QString>& capturing = state_.capturingKeys();
    const bool dimmed = !group.enabled();
    QHash<QString, ShortcutRowView*> existing;
    for (ShortcutRowView* view : rows_) {
        existing.insert(view->row().id(), view);
    }
    QList<ShortcutRowView*> rows;
    QList<QWidget*> order;
    for (const ShortcutRow& row : group.shortcuts) {
        const QString key = captureKey(row);
        const bool isCapturing = !key.isEmpty() && capturing && *capturing == key;
        ShortcutRowView* view = existing.take(row.id());
        if (view) {
            view->setRow(row);
            view->setCapturing(isCapturing);
            view->setDimmed(dimmed);
        } else {
            view = new ShortcutRowView(core_, row, isCapturing, dimmed, scroll_->widget());
        }
        rows << view;
        order << view;
    }
    for (ShortcutRowView* gone : std::as_const(existing)) {
        retire(gone, scroll_->list());
    }
    arrange(scroll_->list(), order);
    for (ShortcutRowView* view : rows) {
        view->show();
    }
    rows_ = rows;
    KeyboardFocus::chainAfter(switch_, order);
}

void AppPackPage::refreshRemoveLinks(const AppGroup& group) {
    QList<PackRow> imported;
    for (const PackRow& pack : group.packs) {
        if (pack.kind == PackRow::Kind::imported) {
            imported << pack;
        }
    }
    QStringList files;
    for (const PackRow& pack : imported) {
        files << pack.file + QLatin1Char('\n') + pack.name;
    }
    if (files == removeFiles_) {
        return;
    }
    for (LinkButton* link : std::as_const(removeLinks_)) {
        retire(link, links_);
    }
    removeLinks_.clear();
    for (const PackRow& pack : imported) {
        const QString file = pack.file;
        auto* link = new LinkButton(QStringLiteral("Remove “") + pack.name + QStringLiteral("”"),
                                    QStringLiteral("trash"), [this, file] { core_.removePack(file); }, this);
        // The verb and the closing quote stay; a long name gives way inside.
        link->setElideMode(Qt::ElideMiddle);
        link->setObjectName(QStringLiteral("removeLink"));
        link->setProperty("packFile", file);
        links_->addWidget(link, 0, Qt::AlignLeft);
        removeLinks_ << link;
    }
    removeFiles_ = files;
}

void AppPackPage::leave() {
    core_.stopCapturingKeys();
    state_.setOpenGroup(std::nullopt);
}

void AppPackPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Leaving the panel or this page ends a capture; a row going away does not.
    core_.stopCapturingKeys();
}

}  // namespace tipwell
