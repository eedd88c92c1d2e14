#include "panel/PackPageParts.h"

#include "app/AppState.h"
#include "app/CoreActions.h"
#include "model/DesktopEntry.h"
#include "model/GuardedFile.h"
#include "panel/PanelBlocks.h"
#include "panel/ShortcutRowView.h"
#include "ui/BrandFont.h"
#include "ui/KeyboardFocus.h"
#include "ui/PanelStyle.h"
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

namespace {

// Desktop files and icon files are read whole; larger ones are not ours to
// show.
constexpr qint64 maxDesktopFileBytes = 1024 * 1024;
constexpr qint64 maxIconFileBytes = 4 * 1024 * 1024;

int ceilInt(double value) {
    return static_cast<int>(std::ceil(value));
}


// The back button of a page header: a chevron and the back text.
class BackButton : public QAbstractButton {
public:
    BackButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
        setText(text);
        setFont(SystemFont::font(12.5, QFont::Medium));
        setAccessibleName(QStringLiteral("Back to ") + text);
        setFocusPolicy(Qt::StrongFocus);
        KeyboardFocus::setRingRadius(this, 4);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(font());
        return {ceilInt(chevronWidth + spacing + fm.horizontalAdvance(text())), ceilInt(fm.height())};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The chevron's strokes fill the middle of its square; its left edge
        // starts the button.
        const double side = 14;
        const QRectF chevron(-4, (height() - side) / 2, side, side);
        Symbols::paint(painter, QStringLiteral("chevron.left"), chevron, Theme::accent(), QFont::DemiBold);
        painter.setFont(font());
        painter.setPen(Theme::accent());
        painter.drawText(QRectF(chevronWidth + spacing, 0, width() - chevronWidth - spacing, height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }

private:
    static constexpr double chevronWidth = 6;
    static constexpr double spacing = 3;
};
// --- Application icons ---

bool usableDesktopId(const QString& id) {
    if (id.isEmpty() || id.startsWith(QLatin1Char('.')) || id.contains(QLatin1Char('/'))) {
        return false;
    }
    return std::none_of(id.begin(), id.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

QString desktopFile(const QString& bundleId) {
    if (!usableDesktopId(bundleId)) {
        return {};
    }
    return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, bundleId + QStringLiteral(".desktop"));
}


// An icon that draws something.
std::optional<QIcon> drawable(const QIcon& icon) {
    if (icon.isNull() || icon.pixmap(QSize(32, 32)).isNull()) {
        return std::nullopt;
    }
    return icon;
}

std::optional<QIcon> loadIcon(const QString& bundleId) {
    const QString path = desktopFile(bundleId);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    const GuardedFile::Result entry = GuardedFile::read(path, maxDesktopFileBytes);
    if (!entry.ok()) {
        return std::nullopt;
    }
    const std::optional<QString> name = DesktopEntry::value(entry.bytes, QStringLiteral("Icon"));
    if (!name) {
        return std::nullopt;
    }
    if (QDir::isAbsolutePath(*name)) {
        // The entry names its own image file; read it like any outside file.
        const GuardedFile::Result image = GuardedFile::read(*name, maxIconFileBytes);
        if (!image.ok()) {
            return std::nullopt;
        }
        const QImage picture = QImage::fromData(image.bytes);
        return picture.isNull() ? std::nullopt : drawable(QIcon(QPixmap::fromImage(picture)));
    }
    if (name->contains(QLatin1Char('/'))) {
        return std::nullopt;
    }
    return drawable(QIcon::fromTheme(*name));
}

QHash<QString, QIcon>& iconCache() {
    static QHash<QString, QIcon> cache;
    return cache;
}

}  // namespace

// --- PageHeader ---

PageHeader::PageHeader(const QString& back, const std::optional<QString>& title, std::function<void()> action,
                       QWidget* parent)
    : QWidget(parent), backText_(back) {
    setObjectName(QStringLiteral("pageHeader"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    back_ = new BackButton(back, this);
    back_->setObjectName(QStringLiteral("backButton"));
    layout->addWidget(back_, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    if (title) {
        QLabel* label = makeLabel(*title, 13, QFont::DemiBold, Theme::ink(), this);
        label->setObjectName(QStringLiteral("pageTitle"));
        AccessibleRoles::set(label, QAccessible::Heading);
        layout->addWidget(label, 0, Qt::AlignVCenter);
        layout->addStretch(1);
        // As wide as the back text, so the title sits near the middle.
        layout->addSpacing(ceilInt(QFontMetricsF(SystemFont::font(12.5)).horizontalAdvance(back)));
    }
    auto run = [action = std::move(action)] {
        if (action) {
            action();
        }
    };
    connect(back_, &QAbstractButton::clicked, this, run);
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape_->setContext(Qt::WindowShortcut);
    connect(escape_, &QShortcut::activated, this, run);
}

void PageHeader::setTitle(const QString& title) {
    if (!shortenedTitle_) {
        shortenedTitle_ = new ElidedLabel(title, 13, QFont::DemiBold, Theme::ink(), this);
        shortenedTitle_->setObjectName(QStringLiteral("pageTitle"));
        AccessibleRoles::set(shortenedTitle_, QAccessible::Heading);
        auto* row = static_cast<QHBoxLayout*>(layout());
        row->addWidget(shortenedTitle_, 0, Qt::AlignVCenter);
        row->addStretch(1);
        // As wide as the back text, so the title sits near the middle.
        row->addSpacing(ceilInt(QFontMetricsF(SystemFont::font(12.5)).horizontalAdvance(backText_)));
    }
    shortenedTitle_->setText(title);
}

void PageHeader::setEscapeEnabled(bool enabled) {
    escape_->setEnabled(enabled);
}

bool PageHeader::escapeEnabled() const {
    return escape_->isEnabled();
}

// --- LinkButton ---

namespace {
constexpr double linkIconSide = 13;
constexpr double linkGap = 4;
}  // namespace

LinkButton::LinkButton(const QString& title, const QString& icon, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), icon_(icon) {
    setText(title);
    setFont(SystemFont::font(12, QFont::Medium));
    setFocusPolicy(Qt::StrongFocus);
    KeyboardFocus::setRingRadius(this, 4);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    if (action) {
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
}

void LinkButton::setElideMode(Qt::TextElideMode mode) {
    if (elide_ != mode) {
        elide_ = mode;
        update();
    }
}

QString LinkButton::shownTitle() const {
    const double room = width() - linkIconSide - linkGap;
    return QFontMetricsF(font()).elidedText(text(), elide_, std::max(0.0, room));
}

QSize LinkButton::sizeHint() const {
    const QFontMetricsF fm(font());
    return {ceilInt(linkIconSide + linkGap + fm.horizontalAdvance(text())), ceilInt(std::max(fm.height(), linkIconSide))};
}

QSize LinkButton::minimumSizeHint() const {
    // A few letters and the ellipsis stay readable.
    const QFontMetricsF fm(font());
    const int shortest = ceilInt(linkIconSide + linkGap + fm.horizontalAdvance(QStringLiteral("Wwww…")));
    return {std::min(shortest, sizeHint().width()), sizeHint().height()};
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF symbol(0, (height() - linkIconSide) / 2, linkIconSide, linkIconSide);
    Symbols::paint(painter, icon_, symbol, Theme::accent(), QFont::Medium);
    painter.setFont(font());
    painter.setPen(Theme::accent());
    const double x = linkIconSide + linkGap;
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     shownTitle());
}

void LinkButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    setToolTip(shownTitle() == text() ? QString() : plainToolTip(text()));
}

// --- Notice ---

Notice::Notice(QWidget* parent) : WrappingLabel(parent) {
    setObjectName(QStringLiteral("notice"));
    setFont(SystemFont::font(11));
    setTextColor(this, Theme::secondary());
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    hide();
}

void Notice::setNotice(const std::optional<QString>& text) {
    setText(text.value_or(QString()));
    setVisible(text.has_value());
}

// --- AppIconView ---

AppIconView::AppIconView(int size, QWidget* parent) : QWidget(parent), size_(size) {
    setObjectName(QStringLiteral("appIcon"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    symbol_ = fallbackSymbol(std::nullopt, false);
}

QString AppIconView::fallbackSymbol(const std::optional<QString>& bundleId, bool isGlobal) {
    if (isGlobal) {
        return QStringLiteral("macwindow");
    }
    return bundleId ? QStringLiteral("app.dashed") : QStringLiteral("square.on.square");
}

void AppIconView::setGroup(const std::optional<QString>& bundleId, bool isGlobal) {
    icon_ = bundleId ? icon(*bundleId) : std::nullopt;
    symbol_ = icon_ ? QString() : fallbackSymbol(bundleId, isGlobal);
    update();
}

std::optional<QIcon> AppIconView::icon(const QString& bundleId) {
    QHash<QString, QIcon>& cache = iconCache();
    if (const auto hit = cache.constFind(bundleId); hit != cache.constEnd()) {
        return *hit;
    }
    std::optional<QIcon> found = loadIcon(bundleId);
    if (found) {
        cache.insert(bundleId, *found);
    }
    return found;
}

bool AppIconView::isInstalled(const QString& bundleId) {
    return !desktopFile(bundleId).isEmpty();
}

std::optional<QString> AppIconView::installedId(const AppGroup& group) {
    const QStringList ids = group.bundleIds.isEmpty() && group.bundleId ? QStringList{*group.bundleId} : group.bundleIds;
    const auto found = std::find_if(ids.cbegin(), ids.cend(), [](const QString& id) { return isInstalled(id); });
    return found != ids.cend() ? std::optional<QString>(*found) : std::nullopt;
}

void AppIconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRectF frame(0, 0, size_, size_);
    if (icon_) {
        const QPixmap pixmap = icon_->pixmap(QSize(size_, size_), devicePixelRatioF());
        painter.drawPixmap(frame, pixmap, QRectF(pixmap.rect()));
        return;
    }
    const double tileSide = 0.85 * size_;
    const double radius = 0.22 * size_;
    const QRectF tile(frame.center() - QPointF(tileSide / 2, tileSide / 2), QSizeF(tileSide, tileSide));
    QPainterPath shape;
    shape.addRoundedRect(tile, radius, radius);
    painter.fillPath(shape, Qt::white);
    QPainterPath border;
    border.addRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.setPen(QPen(Theme::hairline(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);
    const double symbolSide = 0.62 * size_;
    const QRectF symbol(frame.center() - QPointF(symbolSide / 2, symbolSide / 2), QSizeF(symbolSide, symbolSide));
    Symbols::paint(painter, symbol_, symbol, Theme::secondary(), QFont::Medium);
}

// --- ListHeight and FittedScroll ---

namespace ListHeight {

double cap(std::optional<double> visibleHeight) {
    if (!visibleHeight) {
        return 560;
    }
    const double cap = *visibleHeight - 240;
    // Also catches a NaN.
    return cap >= 240 ? cap : 240;
}

double cap(const QScreen* screen) {
    return screen ? cap(std::optional<double>(screen->availableGeometry().height())) : cap(std::nullopt);
}

double fitted(double content, double cap) {
    return std::min(cap, std::max(0.0, content));
}

}  // namespace ListHeight

FittedScroll::FittedScroll(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("fittedScroll"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab goes to the rows' controls; the list scrolls to the one with focus.
    setFocusPolicy(Qt::NoFocus);
    PanelStyle::useThinScrollBar(this);
    // Layouts take the height from heightForWidth at the real width; a hint
    // from the width before the first layout must not hold the page open.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    viewport()->setAutoFillBackground(false);

    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("fittedScrollContent"));
    AccessibleRoles::set(content_, QAccessible::List);
    list_ = new QVBoxLayout(content_);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(4);
    setWidget(content_);
    // The page shows through; an opaque list would also be drawn over
    // nothing when the list is dimmed.
    content_->setAutoFillBackground(false);
    content_->installEventFilter(this);
}

void FittedScroll::setListName(const QString& name) {
    content_->setAccessibleName(name);
}

int FittedScroll::contentHeight() const {
    return contentHeight(viewport()->width());
}

int FittedScroll::contentHeight(int width) const {
    if (list_->hasHeightForWidth()) {
        return list_->totalHeightForWidth(width);
    }
    return list_->totalSizeHint().height();
}

int FittedScroll::heightForWidth(int width) const {
    // Without a frame, and without a scroll bar unless capped anyway, the
    // list is as wide as the area.
    return ceilInt(ListHeight::fitted(contentHeight(width), cap()));
}

void FittedScroll::setCap(std::optional<int> cap) {
    if (cap == cap_) return;
    cap_ = cap;
    updateGeometry();
}

double FittedScroll::cap() const {
    return cap_ ? double(*cap_) : ListHeight::cap(screen());
}

QSize FittedScroll::sizeHint() const {
    const double height = ListHeight::fitted(contentHeight(), cap());
    return {list_->totalSizeHint().width(), ceilInt(height)};
}

QSize FittedScroll::minimumSizeHint() const {
    return {0, 0};
}

bool FittedScroll::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
    }
    return QScrollArea::eventFilter(watched, event);
}

void FittedScroll::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // A new width rewraps the rows, and so changes their height.
    if (event->size().width() != event->oldSize().width()) {
        updateGeometry();
    }
}

}  // namespace tipwell
