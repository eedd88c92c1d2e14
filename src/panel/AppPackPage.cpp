// The page of one application group (the list of groups and the entry row
// are in PackPages.cpp).
#include "panel/PackPages.h"

#include "app/AppState.h"
#include "app/CoreActions.h"
#include "model/KeyDisplay.h"
#include "model/KeyLayoutSwitch.h"
#include "panel/PackListOrder.h"
#include "panel/PanelBlocks.h"
#include "panel/ShortcutRowView.h"
#include "ui/BrandFont.h"
#include "ui/KeyboardFocus.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace tipwell {

using PackListOrder::arrange;
using PackListOrder::findGroup;
using PackListOrder::retire;

namespace {

int ceilInt(double value) {
    return static_cast<int>(std::ceil(value));
}

}  // namespace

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
    KeyLayoutSwitch::onSwitch(this, [this] { refresh(); });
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
    header_->setTitle(group.name);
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
