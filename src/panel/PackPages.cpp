#include "panel/PackPages.h"

#include "app/AppState.h"
#include "app/CoreActions.h"
#include "model/DesktopEntry.h"
#include "model/GuardedFile.h"
#include "model/KeyDisplay.h"
#include "panel/PackListOrder.h"
#include "panel/PanelBlocks.h"
#include "panel/ShortcutRowView.h"
#include "ui/BrandFont.h"
#include "ui/KeyboardFocus.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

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

using PackListOrder::arrange;
using PackListOrder::retire;

namespace {

// A button drawn only by the children laid out on it; the whole rectangle,
// gaps included, takes the click.
class AreaButton : public QAbstractButton {
public:
    explicit AreaButton(QWidget* parent) : QAbstractButton(parent) {
        setFocusPolicy(Qt::StrongFocus);
        KeyboardFocus::setRingRadius(this, 8);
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

}  // namespace tipwell
