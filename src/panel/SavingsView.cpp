#include "panel/SavingsView.h"

#include "app/AppState.h"
#include "app/CoreActions.h"
#include "ui/BrandFont.h"
#include "ui/KeyComboView.h"
#include "ui/KeyboardFocus.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tipwell {

namespace {

const QString& dash() {
    static const QString text = QStringLiteral("–");
    return text;
}

constexpr int comboMaxWidth = 180;

// F(x): one decimal and a point, whatever the locale.
QString seconds(double value) {
    return std::isfinite(value) ? QString::asprintf("%.1f s", value) : dash();
}

ElidedLabel* figureLabel(double size, QWidget* parent) {
    auto* label = new ElidedLabel(QString(), size, QFont::DemiBold, Theme::ink(), parent);
    label->setFont(SystemFont::rounded(size, QFont::DemiBold));
    return label;
}

// A wrapping label that takes the width offered and never asks for more: a
// word too long for the card (a figure from a hand-edited file) is cut at
// the card's edge instead of widening the panel.
QLabel* wrappingLabel(const QString& text, double size, const QColor& color, QWidget* parent) {
    QLabel* label = makeWrappingLabel(text, size, QFont::Normal, color, parent);
    label->setMinimumWidth(1);
    // Its height follows the width it is given.
    QSizePolicy policy = label->sizePolicy();
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

// A white tile that takes the width offered, and the row's height so that
// tiles side by side end on one line.
Surface* tile(QWidget* parent) {
    auto* surface = new Surface(10, Qt::white, parent);
    surface->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return surface;
}

QVBoxLayout* tileLayout(QWidget* tile) {
    auto* layout = new QVBoxLayout(tile);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(2);
    return layout;
}

}  // namespace

// The "How we count this" button: a chevron and the title, all of it
// clickable; the chevron turns down while the lines are shown.
class DisclosureButton : public QAbstractButton {
public:
    explicit DisclosureButton(QWidget* parent) : QAbstractButton(parent) {
        setText(QStringLiteral("How we count this"));
        setFont(SystemFont::font(11.5, QFont::Medium));
        setCheckable(true);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        AccessibleRoles::setDisclosure(this);
        KeyboardFocus::setRingRadius(this, 3);
    }

    QSize sizeHint() const override {
        const QFontMetricsF fm(font());
        return {qCeil(chevron + gap + fm.horizontalAdvance(text())), qCeil(std::max(chevron, fm.height()))};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const double mid = height() / 2.0;
        // Drawn like a 9-pixel semibold chevron glyph.
        QPainterPath path;
        if (isChecked()) {
            path.moveTo(1, mid - 2);
            path.lineTo(chevron / 2, mid + 2);
            path.lineTo(chevron - 1, mid - 2);
        } else {
            path.moveTo(chevron / 2 - 2, mid - 4);
            path.lineTo(chevron / 2 + 2, mid);
            path.lineTo(chevron / 2 - 2, mid + 4);
        }
        painter.setPen(QPen(Theme::secondary(), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.setFont(font());
        painter.setPen(Theme::secondary());
        painter.drawText(QRectF(chevron + gap, 0, width() - chevron - gap, height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }

private:
    static constexpr double chevron = 9;
    static constexpr double gap = 4;
};

QString durationText(double seconds) {
    return std::isfinite(seconds) ? Duration::text(seconds) : dash();
}

QString countText(qint64 count, const QLocale& locale) {
    QLocale grouped = locale;
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouped.toString(count);
}

namespace Percent {

QString text(double fraction) {
    const double percent = std::round(fraction * 100);
    // 2^63 itself does not fit; every double below it does.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(percent) || percent >= limit || percent < -limit) {
        return dash();
    }
    return QString::number(static_cast<qint64>(percent)) + QLatin1Char('%');
}

QString text(const std::optional<double>& fraction) {
    return fraction ? text(*fraction) : dash();
}

}  // namespace Percent

WeekBars::WeekBars(double height, double barWidth, QWidget* parent)
    : QWidget(parent), height_(height), barWidth_(barWidth) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void WeekBars::setScores(const Scores& scores) {
    if (scores_ == scores) {
        return;
    }
    scores_ = scores;
    updateGeometry();
    update();
}

QSize WeekBars::sizeHint() const {
    const QSizeF s = size(scores_.size(), height_, barWidth_);
    return {qCeil(s.width()), qCeil(s.height())};
}

QSizeF WeekBars::size(qsizetype count, double height, double barWidth) {
    if (count <= 0) {
        return {0, height};
    }
    const double n = static_cast<double>(count);
    return {n * barWidth + (n - 1) * 0.6 * barWidth, height};
}

std::optional<double> WeekBars::fillHeight(const std::optional<double>& score, double height, double barWidth) {
    if (!score || std::isnan(*score)) {
        return std::nullopt;
    }
    // A hand-edited score outside 0...1 still stays inside its track.
    const double fraction = std::clamp(*score, 0.0, 1.0);
    return std::min(height, std::max(fraction * height, barWidth));
}

void WeekBars::paint(QPainter& painter, QPointF origin, const Scores& scores, double height, double barWidth) {
    const double radius = 0.5 * barWidth;
    QColor faded = Theme::accent();
    faded.setAlphaF(0.35f);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    double x = origin.x();
    for (qsizetype i = 0; i < scores.size(); ++i) {
        const QRectF track(x, origin.y(), barWidth, height);
        QPainterPath trackPath;
        trackPath.addRoundedRect(track, radius, radius);
        painter.fillPath(trackPath, Theme::hairline());
        if (const auto fill = fillHeight(scores[i], height, barWidth)) {
            QPainterPath fillPath;
            fillPath.addRoundedRect(QRectF(x, track.bottom() - *fill, barWidth, *fill), radius, radius);
            painter.fillPath(fillPath, i == scores.size() - 1 ? Theme::accent() : faded);
        }
        x += 1.6 * barWidth;
    }
    painter.restore();
}

void WeekBars::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QPointF(0, 0), scores_, height_, barWidth_);
}

// ScoreTile

ScoreTile::ScoreTile(QWidget* parent) : Surface(10, Qt::white, parent) {
    setObjectName(QStringLiteral("scoreTile"));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QVBoxLayout* layout = tileLayout(this);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    score_ = figureLabel(18, this);
    score_->setObjectName(QStringLiteral("scoreValue"));
    bars_ = new WeekBars(18, 5, this);
    bars_->setObjectName(QStringLiteral("weekBars"));
    row->addWidget(score_, 1, Qt::AlignBottom);
    row->addSpacing(4);
    row->addWidget(bars_, 0, Qt::AlignBottom);
    layout->addLayout(row);
    layout->addWidget(makeLabel(QStringLiteral("Keyboard score"), 11, QFont::Normal, Theme::secondary(), this));
    trend_ = makeLabel(QString(), 11, QFont::Normal, Theme::secondary(), this);
    trend_->setObjectName(QStringLiteral("scoreTrend"));
    layout->addWidget(trend_);
    // Taller than its lines beside a wrapped label: the room goes below.
    layout->addStretch(1);
}

void ScoreTile::setSummary(const SavingsSummary& summary) {
    score_->setText(Percent::text(summary.scoreThisWeek));
    bars_->setScores(summary.weeklyScores);
    trend_->setText(trend(summary));
}

QString ScoreTile::trend(const SavingsSummary& summary) {
    if (summary.weekNumber < 2) {
        return QStringLiteral("Week 1");
    }
    if (!summary.scoreThisWeek || !summary.scoreFirstWeek) {
        return QStringLiteral("Week ") + QString::number(summary.weekNumber);
    }
    const QString first = Percent::text(*summary.scoreFirstWeek);
    if (Percent::text(*summary.scoreThisWeek) == first) {
        return QStringLiteral("same as week 1");
    }
    if (*summary.scoreThisWeek > *summary.scoreFirstWeek) {
        return QStringLiteral("up from ") + first;
    }
    return QStringLiteral("down from ") + first;
}

// SavingsSection

SavingsSection::SavingsSection(CoreActions& core, QWidget* parent)
    : Surface(12, Theme::surface(), parent), core_(core) {
    setObjectName(QStringLiteral("savingsCard"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->addWidget(new SectionLabel(QStringLiteral("Time saved"), this), 0, Qt::AlignVCenter);
    header->addStretch(1);
    auto* share = new TextButton(QStringLiteral("Share card"), 11.5, QFont::Medium, Theme::accent(), this);
    share->setObjectName(QStringLiteral("shareCardButton"));
    share->setToolTip(plainToolTip(QStringLiteral("Save an image of your savings to Downloads")));
    connect(share, &QAbstractButton::clicked, this, [this] { core_.saveShareCard(); });
    shareButton_ = share;
    header->addWidget(share, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    emptyText_ = wrappingLabel(emptyText(), 12, Theme::secondary(), this);
    emptyText_->setObjectName(QStringLiteral("savingsEmptyText"));
    layout->addWidget(emptyText_);

    // The numbers block.
    numbers_ = new QWidget(this);
    numbers_->setObjectName(QStringLiteral("savingsNumbers"));
    auto* numbers = new QVBoxLayout(numbers_);
    numbers->setContentsMargins(0, 0, 0, 0);
    numbers->setSpacing(10);
    auto* totals = new QVBoxLayout;
    totals->setSpacing(1);
    total_ = figureLabel(20, numbers_);
    total_->setObjectName(QStringLiteral("savingsTotal"));
    projection_ = new ElidedLabel(QString(), 11.5, QFont::Normal, Theme::secondary(), numbers_);
    projection_->setObjectName(QStringLiteral("savingsProjection"));
    totals->addWidget(total_);
    totals->addWidget(projection_);
    numbers->addLayout(totals);

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(8);
    scoreTile_ = new ScoreTile(numbers_);
    Surface* tripsTile = tile(numbers_);
    tripsTile->setObjectName(QStringLiteral("tripsTile"));
    QVBoxLayout* trips = tileLayout(tripsTile);
    trips_ = figureLabel(18, tripsTile);
    trips_->setObjectName(QStringLiteral("tripsValue"));
    trips->addWidget(trips_);
    trips->addWidget(wrappingLabel(QStringLiteral("Mouse trips avoided"), 11, Theme::secondary(), tripsTile));
    trips->addStretch(1);
    // Both tiles as tall as the taller one: their bottoms line up.
    tiles->addWidget(scoreTile_, 1);
    tiles->addWidget(tripsTile, 1);
    numbers->addLayout(tiles);

    top_ = new QWidget(numbers_);
    top_->setObjectName(QStringLiteral("topShortcuts"));
    topLayout_ = new QVBoxLayout(top_);
    topLayout_->setContentsMargins(0, 0, 0, 0);
    topLayout_->setSpacing(6);
    numbers->addWidget(top_);
    layout->addWidget(numbers_);

    // "How we count this".
    auto* how = new QVBoxLayout;
    how->setSpacing(4);
    howButton_ = new DisclosureButton(this);
    howButton_->setObjectName(QStringLiteral("howWeCountToggle"));
    connect(howButton_, &QAbstractButton::toggled, this, [this](bool open) { setHowOpen(open); });
    how->addWidget(howButton_, 0, Qt::AlignLeft);
    howLines_ = new QWidget(this);
    howLines_->setObjectName(QStringLiteral("howWeCountLines"));
    auto* lines = new QVBoxLayout(howLines_);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    for (int i = 0; i < 4; ++i) {
        QLabel* line = wrappingLabel(QString(), 11, Theme::secondary(), howLines_);
        lines->addWidget(line);
        lineLabels_.append(line);
    }
    howLines_->setVisible(false);
    how->addWidget(howLines_);
    layout->addLayout(how);

    AppState& state = core_.state();
    connect(&state, &AppState::savingsChanged, this, [this] { refresh(); });
    connect(&state, &AppState::showPacksChanged, this, [this] {
        if (core_.state().showPacks()) {
            setHowOpen(false);
        }
    });
    refresh();
}

QString SavingsSection::emptyText() {
    return QStringLiteral("Press a shortcut Tipwell showed you, and the time it saves you starts counting here.");
}

bool SavingsSection::isEmpty(const SavingsSummary& summary) {
    return summary.tripsAvoided < 1 && !summary.scoreThisWeek;
}

QString SavingsSection::totalText(const SavingsSummary& summary) {
    return QStringLiteral("Saved ") + durationText(summary.totalSeconds) + QStringLiteral(" so far");
}

QString SavingsSection::projectionText(const SavingsSummary& summary) {
    if (!summary.yearSeconds) {
        return QStringLiteral("Projection after 3 days");
    }
    return QStringLiteral("about ") + durationText(*summary.yearSeconds) + QStringLiteral(" a year at this pace");
}

QStringList SavingsSection::explanationLines(const SavingsSettings& settings) {
    const double p = settings.pointSeconds;
    const double c = settings.clickSeconds;
    const double h = settings.handSeconds;
    const double s = settings.shortcutSeconds;
    const double mouse = p + c + h;
    // The same saving the savings model credits for one press.
    double saved = mouse - s;
    if (!(std::isfinite(saved) && saved >= 0)) {
        saved = 0;
    }
    return {
        QStringLiteral("We use a standard research estimate, the Keystroke-Level Model: a mouse action takes ") +
            seconds(mouse) + QStringLiteral(" (") + seconds(p) + QStringLiteral(" to point + ") + seconds(c) +
            QStringLiteral(" to click + ") + seconds(h) + QStringLiteral(" to reach the mouse), a shortcut ") +
            seconds(s) + QStringLiteral("."),
        QStringLiteral("So each press of a shortcut Tipwell taught you saves ") + seconds(saved) +
            QStringLiteral(". Shortcuts you knew before don't count."),
        QStringLiteral("Keyboard score: taught shortcuts you pressed, out of those plus mouse clicks that had one."),
        QStringLiteral("Only counts are stored, never where you clicked or what you typed."),
    };
}

void SavingsSection::refresh() {
    const SavingsSummary& summary = core_.state().savings();
    const bool empty = isEmpty(summary);
    shareButton_->setVisible(!empty);
    emptyText_->setVisible(empty);
    numbers_->setVisible(!empty);
    if (!empty) {
        total_->setText(totalText(summary));
        projection_->setText(projectionText(summary));
        scoreTile_->setSummary(summary);
        trips_->setText(countText(summary.tripsAvoided));
        rebuildTop(summary.top);
    }
    const QStringList lines = explanationLines(summary.settings);
    for (qsizetype i = 0; i < lineLabels_.size() && i < lines.size(); ++i) {
        lineLabels_[i]->setText(lines[i]);
    }
}

void SavingsSection::rebuildTop(const QList<SavingsSummary::Top>& top) {
    while (QLayoutItem* item = topLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const SavingsSummary::Top& entry : top) {
        auto* row = new QWidget(top_);
        row->setObjectName(QStringLiteral("topShortcutRow"));
        row->setProperty("keys", entry.keys);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        KeyComboView* combo = KeyComboView::fromKeys(entry.keys, true, row);
        // Keys from a hand-edited file may not push the card wider than the
        // panel; such a combo is cut at the edge instead.
        combo->setMaximumWidth(comboMaxWidth);
        layout->addWidget(combo, 0, Qt::AlignVCenter);
        auto* saved = new ElidedLabel(QStringLiteral("saved you ") + durationText(entry.seconds), 12, QFont::Normal,
                                      Theme::ink(), row);
        saved->setObjectName(QStringLiteral("topShortcutSaved"));
        layout->addWidget(saved, 1, Qt::AlignVCenter);
        topLayout_->addWidget(row);
        row->show();
    }
    top_->setVisible(!top.isEmpty());
}

void SavingsSection::setHowOpen(bool open) {
    howOpen_ = open;
    if (howButton_->isChecked() != open) {
        howButton_->setChecked(open);
    }
    howLines_->setVisible(open);
}

}  // namespace tipwell
