#include "app/TrayIcon.h"

#include "app/AppState.h"
#include "app/TrayColors.h"
#include "ui/DrawnIcon.h"

#include <QEvent>
#include <QGuiApplication>
#include <QIconEngine>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>

namespace tipwell {

namespace {

// The drawings work on an 18-unit square.
constexpr double unit = 18.0;

void drawBody(QPainter& p, TrayIcon::Look look) {
    p.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The cap, with its lower lip.
    p.drawRoundedRect(QRectF(2.2, 2.2, 13.6, 12.4), 3.2, 3.2);
    p.drawLine(QPointF(4.2, 14.6), QPointF(13.8, 14.6));
    if (look == TrayIcon::Look::paused) {
        // Two bars inside the cap.
        p.setPen(QPen(Qt::black, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(7.2, 6.0), QPointF(7.2, 10.6));
        p.drawLine(QPointF(10.8, 6.0), QPointF(10.8, 10.6));
        return;
    }
    // The pointer resting on the cap.
    QPainterPath arrow;
    const QPointF tip(7.6, 5.0);
    arrow.moveTo(tip);
    arrow.lineTo(tip + QPointF(0, 8.2));
    arrow.lineTo(tip + QPointF(2.1, 6.2));
    arrow.lineTo(tip + QPointF(3.6, 9.2));
    arrow.lineTo(tip + QPointF(5.0, 8.5));
    arrow.lineTo(tip + QPointF(3.6, 5.6));
    arrow.lineTo(tip + QPointF(6.3, 5.5));
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(arrow);
}

void drawTape(QPainter& p, TrayIcon::Look look) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // A short strip across a corner of the cap: Relaxed tapes one corner,
    // Strict two, opposite each other.
    auto strip = [&p](QPointF centre) {
        p.save();
        p.translate(centre);
        p.rotate(-45);
        p.drawRoundedRect(QRectF(-4.6, -1.5, 9.2, 3.0), 0.6, 0.6);
        p.restore();
    };
    strip(QPointF(4.4, 4.4));
    if (look == TrayIcon::Look::strict) strip(QPointF(13.6, 12.6));
}

// One layer: what `draw` inks, tinted with `color`.
QImage layer(int pixels, const QColor& color, const std::function<void(QPainter&)>& draw) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(pixels / unit, pixels / unit);
    draw(p);
    p.resetTransform();
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    p.fillRect(image.rect(), color);
    return image;
}

// The drawing under a theme icon's name. A StatusNotifier item publishes
// both: the host draws the named icon where its theme has it, the pixels
// otherwise; the XEmbed tray only ever takes the pixels.
class NamedIconEngine : public QIconEngine {
public:
    NamedIconEngine(QIcon drawn, QString name) : drawn_(std::move(drawn)), name_(std::move(name)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        drawn_.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return drawn_.pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return drawn_.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return drawn_.availableSizes(mode, state);
    }
    QString iconName() override { return name_; }
    QString key() const override { return QStringLiteral("tipwell-named"); }
    QIconEngine* clone() const override { return new NamedIconEngine(drawn_, name_); }

private:
    QIcon drawn_;
    QString name_;
};

}  // namespace

TrayIcon::TrayIcon(AppState& state, QObject* parent)
    : QObject(parent), state_(state), menu_(std::make_unique<QMenu>()), tray_(std::make_unique<QSystemTrayIcon>()) {
    connect(menu_->addAction(QStringLiteral("Open Tipwell")), &QAction::triggered, this, [this] {
        if (onOpenPanel) onOpenPanel(tray_->geometry());
    });
    enabledAction_ = menu_->addAction(QStringLiteral("Hints on"));
    enabledAction_->setCheckable(true);
    // `triggered` only: the box follows the state without calling back.
    connect(enabledAction_, &QAction::triggered, this, [this](bool on) {
        if (onSetEnabled) onSetEnabled(on);
    });
    menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("Quit")), &QAction::triggered, this, [this] {
        if (onQuit) onQuit();
    });
    tray_->setContextMenu(menu_.get());
    connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && onActivate) onActivate(tray_->geometry());
        // The tray may have been restyled since the last look: after the
        // panel is up, so that opening it waits for no grab.
        QTimer::singleShot(0, this, [this] { rereadTray(); });
    });
    // The tray's pixels can be read once it has embedded the icon and drawn
    // itself, which no signal tells, and a window over the icon (the
    // walkthrough's layer, a full-screen player) shows for a while instead:
    // they are read twice a second for the first 20 seconds, then every 10
    // (a grab of the icon's square). Until the first read the palette decides.
    embedWait_ = new QTimer(this);
    embedWait_->setInterval(500);
    connect(embedWait_, &QTimer::timeout, this, [this] {
        // TIPWELL_TRAY_FAST_READS shortens the quick reads (for tests).
        static const int fastReads = qEnvironmentVariableIsSet("TIPWELL_TRAY_FAST_READS")
                                         ? qMax(1, qEnvironmentVariableIntValue("TIPWELL_TRAY_FAST_READS"))
                                         : 40;
        if (++embedTries_ == fastReads) embedWait_->setInterval(10000);
        rereadTray();
    });
    connect(&state_, &AppState::strictChanged, this, [this] { redraw(); });
    connect(&state_, &AppState::enabledChanged, this, [this] { redraw(); });
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        app->installNativeEventFilter(this);
    }
    body_ = bodyColor(TrayColors::announcedForeground(), std::nullopt, darkTray());
    redraw();
}

TrayIcon::~TrayIcon() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

void TrayIcon::show() {
    tray_->show();
    embedTries_ = 0;
    embedWait_->start();
}

QColor TrayIcon::bodyColor(const std::optional<QColor>& announced, const std::optional<QColor>& behind,
                           bool darkPalette) {
    if (announced && announced->isValid()) return *announced;
    if (behind && behind->isValid()) return TrayColors::bodyFor(*behind);
    return darkPalette ? QColor(Qt::white) : QColor(Qt::black);
}

void TrayIcon::rereadTray() {
    const QRect geometry = tray_->isVisible() ? tray_->geometry() : QRect();
    // What the tray announces wins: no grab of its pixels is needed then.
    const std::optional<QColor> announced = TrayColors::announcedForeground();
    const std::optional<QColor> behind =
        announced && announced->isValid() ? std::nullopt : TrayColors::shownBehind(geometry);
    const QColor body = bodyColor(announced, behind, darkTray());
    if (body != body_) {
        body_ = body;
        redraw();
    }
}

TrayIcon::Look TrayIcon::look(bool strict, bool active) {
    if (!active) return Look::paused;
    return strict ? Look::strict : Look::relaxed;
}

QColor TrayIcon::tapeColor() { return QColor::fromRgbF(0.96f, 0.73f, 0.0f, 1.0f); }

QImage TrayIcon::image(Look look, int pixels, bool darkTray) {
    return image(look, pixels, darkTray ? QColor(Qt::white) : QColor(Qt::black));
}

QImage TrayIcon::image(Look look, int pixels, const QColor& body) {
    QImage out = layer(pixels, body, [look](QPainter& p) { drawBody(p, look); });
    if (look != Look::paused) {
        const QImage tape = layer(pixels, tapeColor(), [look](QPainter& p) { drawTape(p, look); });
        QPainter p(&out);
        p.drawImage(0, 0, tape);
    }
    return out;
}

QString TrayIcon::symbolicName(Look look) {
    switch (look) {
    case Look::paused: return QStringLiteral("tipwell-paused-symbolic");
    case Look::strict: return QStringLiteral("tipwell-strict-symbolic");
    case Look::relaxed: break;
    }
    return QStringLiteral("tipwell-symbolic");
}

QString TrayIcon::symbolicFile(Look look) {
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                  QStringLiteral("icons/hicolor/scalable/status/") + symbolicName(look) +
                                      QStringLiteral(".svg"));
}

QIcon TrayIcon::trayIcon(Look look, const QColor& body) {
    QIcon drawn = icon(look, body);
    // A name the desktop cannot find would leave some hosts with no icon.
    if (symbolicFile(look).isEmpty()) return drawn;
    return QIcon(new NamedIconEngine(std::move(drawn), symbolicName(look)));
}

QIcon TrayIcon::icon(Look look, bool darkTray) {
    return icon(look, darkTray ? QColor(Qt::white) : QColor(Qt::black));
}

QIcon TrayIcon::icon(Look look, const QColor& body) {
    return DrawnIcon::make({16, 18, 22, 24, 32, 36, 44, 48, 64},
                           [look, body](int size) { return image(look, size, body); });
}

bool TrayIcon::darkTray() {
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightnessF() < 0.5;
}

QString TrayIcon::toolTip(bool strict, bool enabled) {
    if (!enabled) return QStringLiteral("Tipwell · off");
    return strict ? QStringLiteral("Tipwell · Strict") : QStringLiteral("Tipwell · Relaxed");
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) {
        rereadTray();
    }
    return QObject::eventFilter(watched, event);
}

bool TrayIcon::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // Read after the event is handled: no request to the server from inside
    // its dispatch.
    if (TrayColors::isAnnouncement(eventType, message)) QTimer::singleShot(0, this, [this] { rereadTray(); });
    return false;
}

void TrayIcon::redraw() {
    tray_->setIcon(trayIcon(look(state_.strict(), state_.running()), body_));
    tray_->setToolTip(toolTip(state_.strict(), state_.enabled()));
    enabledAction_->setChecked(state_.enabled());
}

}  // namespace tipwell
