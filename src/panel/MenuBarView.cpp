#include "panel/MenuBarView.h"

#include "app/AppState.h"
#include "app/CoreActions.h"
#include "app/Updater.h"
#include "panel/HomePage.h"
#include "panel/PackPageParts.h"
#include "panel/PanelFooter.h"
#include "ui/KeyboardFocus.h"
#include "ui/PanelStyle.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tipwell {

namespace {

// The scrolled content. Its height is the height for its width: the layout's
// minimum height guesses narrow wrapped labels and is taller, which would put
// up a scroll bar where none is needed.
class PanelContent : public QWidget {
public:
    QSize minimumSizeHint() const override { return {QWidget::minimumSizeHint().width(), 0}; }
};

}  // namespace

MenuBarView::MenuBarView(CoreActions& core, const PanelPageFactories& factories, QWidget* parent,
                         UpdaterController* updater)
    : QWidget(parent), core_(core) {
    setObjectName(QStringLiteral("trayPanel"));
    // Always the light scheme, whatever the desktop uses.
    setPalette(Theme::palette());
    PanelStyle::styleToolTips(this);
    setAutoFillBackground(true);
    setFixedWidth(panelWidth);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes to the controls; the page scrolls to the one with focus.
    scroll_->setFocusPolicy(Qt::NoFocus);
    PanelStyle::useThinScrollBar(scroll_);
    outer->addWidget(scroll_);

    content_ = new PanelContent;
    content_->setObjectName(QStringLiteral("panelContent"));
    content_->setAutoFillBackground(true);
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(margin, margin, margin, margin);
    stack->setSpacing(14);

    home_ = new HomePage(core_, factories, [this] { dismiss(); }, updater, content_);
    stack->addWidget(home_);
    home_->footer()->bindKeys(this);
    if (factories.packList) {
        packList_ = factories.packList(core_, content_);
    }
    if (factories.appPage) {
        appPage_ = factories.appPage(core_, content_);
    }
    for (QWidget* page : {packList_, appPage_}) {
        if (page) {
            page->hide();
            stack->addWidget(page);
        }
    }
    // A window taller than the content shows the page at its top.
    stack->addStretch(1);
    scroll_->setWidget(content_);
    content_->installEventFilter(this);

    const AppState& state = core_.state();
    connect(&state, &AppState::openGroupChanged, this, &MenuBarView::choose);
    connect(&state, &AppState::groupsChanged, this, &MenuBarView::choose);
    connect(&state, &AppState::showPacksChanged, this, &MenuBarView::choose);
    choose();
}

MenuBarView::Page MenuBarView::choosePage(const AppState& state) {
    if (const auto& open = state.openGroup()) {
        const QList<AppGroup>& groups = state.groups();
        if (std::any_of(groups.begin(), groups.end(), [&](const AppGroup& g) { return g.id == *open; })) {
            return Page::appPage;
        }
    }
    return state.showPacks() ? Page::packList : Page::home;
}

QWidget* MenuBarView::pageWidget() const {
    switch (page_) {
    case Page::appPage: return appPage_;
    case Page::packList: return packList_;
    case Page::home: break;
    }
    return home_;
}

void MenuBarView::choose() {
    const Page before = page_;
    page_ = choosePage(core_.state());
    QWidget* shown = pageWidget();
    // Whether the keyboard was on the page that goes.
    QWidget* focused = QApplication::focusWidget();
    const bool hadFocus = focused && (focused == window() || isAncestorOf(focused));
    for (QWidget* page : {static_cast<QWidget*>(home_), packList_, appPage_}) {
        if (page) {
            page->setVisible(page == shown);
        }
    }
    if (before != page_ && hadFocus) {
        KeyboardFocus::focus(arrivalControl(before));
    }
    if (const auto& open = core_.state().openGroup()) {
        lastGroup_ = *open;
    }
    scheduleRefit();
}

QWidget* MenuBarView::arrivalControl(Page from) const {
    QWidget* shown = pageWidget();
    if (!shown) {
        return nullptr;
    }
    // Back where the page was opened from: the control that opened it.
    if (page_ == Page::home && from != Page::home) {
        if (auto* entry = home_->findChild<QWidget*>(QStringLiteral("packsEntry")); entry && entry->isVisible()) {
            return entry;
        }
    }
    if (page_ == Page::packList && from == Page::appPage && lastGroup_) {
        for (QWidget* row : shown->findChildren<QWidget*>(QStringLiteral("groupRow"))) {
            if (row->isVisible() && row->property("groupId").toString() == *lastGroup_) {
                if (auto* open = row->findChild<QWidget*>(QStringLiteral("openGroup"))) {
                    return open;
                }
            }
        }
    }
    return KeyboardFocus::firstControl(shown);
}

int MenuBarView::contentHeight() const {
    // Measured for the full width: while the window is capped the scroll bar
    // takes some of it, but the natural height is what the window wants.
    if (content_->hasHeightForWidth()) {
        return content_->heightForWidth(panelWidth);
    }
    return content_->sizeHint().height();
}

void MenuBarView::scheduleRefit() {
    if (refitPending_) {
        return;
    }
    refitPending_ = true;
    // After the event loop turns: outside the layout pass that changed the
    // height; a view that is gone by then is not touched.
    QTimer::singleShot(0, this, [this] {
        refitPending_ = false;
        refit();
    });
}

void MenuBarView::refit() {
    if (contentHeight() <= 0) {
        return;
    }
    QWidget* window = this->window();
    if (!window->isVisible()) {
        return;  // fitted when it is shown
    }
    // Whatever the window holds besides this view.
    const int chrome = window == this ? 0 : std::max(0, window->height() - this->height());
    // Never taller than the work area from the window's top down (or from
    // its anchored bottom up), nor than the window may be; the page scrolls.
    int room = window->maximumHeight();
    QScreen* screen = window->screen();
    if (screen) {
        const QRect available = screen->availableGeometry();
        const int frameBelow = std::max(0, window->frameGeometry().bottom() - window->geometry().bottom());
        const int frameAbove = std::max(0, window->geometry().top() - window->frameGeometry().top());
        const int below = bottomAnchor_ ? std::min(*bottomAnchor_, available.bottom() + 1 - frameBelow) - frameAbove -
                                              available.top()
                                        : available.bottom() + 1 - frameBelow - window->geometry().top();
        room = std::min(room, std::max(below, margin * 2));
    }
    fitList(room - chrome);
    const int height = contentHeight();
    const int target = std::min(height + chrome, room);
    // A scroll bar only for a page cut short. One that came while the window
    // was still small would otherwise stay: the page at the narrower width
    // wraps more and needs more than the height for the full width.
    scroll_->setVerticalScrollBarPolicy(target < height + chrome ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (bottomAnchor_ && screen) {
        const int top = std::max(*bottomAnchor_ - target, screen->availableGeometry().top());
        if (window->geometry() != QRect(window->x(), top, window->width(), target)) {
            window->setGeometry(window->x(), top, window->width(), target);
        }
    } else if (window->height() != target) {
        // resize() keeps the top-left corner: the bottom edge moves.
        window->resize(window->width(), target);
    }
}

void MenuBarView::fitList(int room) {
    QWidget* page = pageWidget();
    FittedScroll* list = nullptr;
    if (page) {
        for (QScrollArea* area : page->findChildren<QScrollArea*>(QStringLiteral("fittedScroll"))) {
            auto* candidate = dynamic_cast<FittedScroll*>(area);
            if (candidate && candidate->isVisibleTo(content_)) {
                list = candidate;
                break;
            }
        }
    }
    if (!list) {
        return;
    }
    // Everything but the list, measured with the list as it is now.
    const int width = list->width() > 0 ? list->width() : panelWidth - 2 * margin;
    const int others = contentHeight() - list->heightForWidth(width);
    // A few rows at least, however little room there is: then the page
    // scrolls too.
    constexpr int fewRows = 120;
    list->setCap(std::max(fewRows, room - others));
}

void MenuBarView::dismiss() {
    window()->close();
}

bool MenuBarView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::LayoutRequest) {
        scheduleRefit();
    }
    return QWidget::eventFilter(watched, event);
}

void MenuBarView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    KeyboardFocus::install(window(), Theme::accent());
    if (!event->spontaneous()) {
        // The figures may have gone stale while the panel was off screen.
        core_.refreshSavings();
        scheduleRefit();
    }
}

}  // namespace tipwell
