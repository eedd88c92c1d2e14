#include "panel/ShareCard.h"

#include "model/KeyDisplay.h"
#include "panel/SavingsView.h"
#include "store/StoreFiles.h"
#include "ui/BrandFont.h"
#include "ui/KeyComboView.h"
#include "ui/Theme.h"
#include "ui/TipwellIcon.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QThread>
#include <QTimeZone>

#include <unicode/udat.h>

#include <algorithm>
#include <memory>

namespace tipwell {

namespace ShareCard {

namespace {

// Sizes in pixels (one pixel per point).
constexpr double iconSlot = 44;
constexpr double iconDrawn = 54;
constexpr double headerSpacing = 14;
constexpr double headlineLargest = 60;
constexpr double headlineSmallest = 36;
constexpr double yearGap = 8;
constexpr double tileSpacing = 20;
constexpr double tilePadding = 20;
constexpr double tileMinHeight = 150;
constexpr double tileRadius = 20;
constexpr double tileLineGap = 6;
constexpr double valueGap = 8;
constexpr double barsHeight = 44;
constexpr double barWidth = 10;
constexpr double shortcutRowGap = 12;
// Room for "Ctrl + Shift + T" at full scale; longer combos shrink to fit.
constexpr double comboBoxWidth = 180;
constexpr double comboBoxHeight = 34;
constexpr double comboScale = 1.3;

QFont titleFont() { return SystemFont::font(24, QFont::DemiBold); }
QFont dateFont() { return SystemFont::font(20); }
QFont headlineFont(double size) { return SystemFont::rounded(size, QFont::Bold); }
QFont yearFont() { return SystemFont::font(28); }
QFont valueFont() { return SystemFont::rounded(52, QFont::DemiBold); }
QFont labelFont() { return SystemFont::font(20); }
QFont durationFont() { return SystemFont::font(24, QFont::Medium); }

double lineHeight(const QFont& font) {
    return QFontMetricsF(font).height();
}

QString elided(const QString& text, const QFont& font, double width) {
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max(0.0, width));
}

struct Wrapped {
    QStringList lines;
    bool overflow = false;  // a line wider than the width (a word that cannot break)
};

Wrapped wrap(const QString& text, const QFont& font, double maxWidth, QTextOption::WrapMode mode) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(mode);
    layout.setTextOption(option);
    Wrapped result;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(maxWidth);
        if (line.naturalTextWidth() > maxWidth + 0.5) {
            result.overflow = true;
        }
        result.lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return result;
}

// The score and trips tiles: the value row (value text, bars at the right
// end) and the label under it.
double valueTileHeight() {
    const double row = std::max(lineHeight(valueFont()), barsHeight);
    return std::max(tileMinHeight, tilePadding + row + tileLineGap + lineHeight(labelFont()) + tilePadding);
}

double shortcutRowHeight() {
    return std::max(comboBoxHeight, lineHeight(durationFont()));
}

QString headlineText(const SavingsSummary& summary) {
    return QStringLiteral("I saved ") + durationText(summary.totalSeconds) + QStringLiteral(" with keyboard shortcuts");
}

void drawText(QPainter& painter, const QRectF& rect, const QFont& font, const QColor& color, const QString& text,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, int(alignment) | Qt::TextSingleLine, text);
}

void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

// One value tile: the value with an optional chart at the right of its row,
// and the label under them.
void paintValueTile(QPainter& painter, const QRectF& tile, const QString& value, const QString& label,
                    const WeekBars::Scores* bars) {
    fillRounded(painter, tile, tileRadius, Theme::surface());
    const QRectF inner = tile.adjusted(tilePadding, tilePadding, -tilePadding, -tilePadding);
    const double valueHeight = lineHeight(valueFont());
    const double row = std::max(valueHeight, barsHeight);
    double valueWidth = inner.width();
    if (bars) {
        const QSizeF chart = WeekBars::size(bars->size(), barsHeight, barWidth);
        WeekBars::paint(painter, QPointF(inner.right() - chart.width(), inner.top() + row - barsHeight), *bars,
                        barsHeight, barWidth);
        valueWidth -= chart.width() + valueGap;
    }
    const QRectF valueRect(inner.left(), inner.top() + row - valueHeight, std::max(0.0, valueWidth), valueHeight);
    drawText(painter, valueRect, valueFont(), Theme::ink(), elided(value, valueFont(), valueRect.width()));
    const QRectF labelRect(inner.left(), inner.top() + row + tileLineGap, inner.width(), lineHeight(labelFont()));
    drawText(painter, labelRect, labelFont(), Theme::secondary(), elided(label, labelFont(), labelRect.width()));
}

}  // namespace

Headline fitHeadline(const QString& text, double maxWidth) {
    Headline headline;
    for (double size = headlineLargest; size >= headlineSmallest; size -= 1) {
        const QFont font = headlineFont(size);
        const Wrapped wrapped = wrap(text, font, maxWidth, QTextOption::WordWrap);
        if (!wrapped.overflow && wrapped.lines.size() <= 2) {
            headline.pixelSize = size;
            headline.lines = wrapped.lines;
            headline.lineHeight = lineHeight(font);
            return headline;
        }
    }
    // Still too long at the smallest size: break anywhere and cut the rest.
    const QFont font = headlineFont(headlineSmallest);
    const Wrapped wrapped = wrap(text, font, maxWidth, QTextOption::WrapAtWordBoundaryOrAnywhere);
    headline.pixelSize = headlineSmallest;
    headline.lineHeight = lineHeight(font);
    headline.cut = true;
    if (!wrapped.lines.isEmpty()) {
        headline.lines.append(elided(wrapped.lines.first(), font, maxWidth));
    }
    if (wrapped.lines.size() > 1) {
        const QString rest = wrapped.lines.mid(1).join(QLatin1Char(' '));
        headline.lines.append(elided(rest, font, maxWidth));
    }
    return headline;
}

QString dateText(const QDate& date, const QLocale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray name = locale.name().toLatin1();
    // The date is given as midnight UTC and formatted in UTC, so the time
    // zone cannot move it to another day.
    const std::u16string zone = u"UTC";
    std::unique_ptr<UDateFormat, decltype(&udat_close)> format(
        udat_open(UDAT_NONE, UDAT_MEDIUM, name.constData(), zone.data(), static_cast<int32_t>(zone.size()), nullptr,
                  0, &status),
        &udat_close);
    if (U_SUCCESS(status) && format) {
        const UDate when = static_cast<UDate>(date.startOfDay(Qt::UTC).toMSecsSinceEpoch());
        char16_t buffer[128];
        const int32_t length = udat_format(format.get(), when, buffer, 128, nullptr, &status);
        if (U_SUCCESS(status) && length > 0 && length <= 128) {
            return QString(reinterpret_cast<const QChar*>(buffer), length);
        }
    }
    return locale.toString(date, QLocale::ShortFormat);
}

Layout layout(const SavingsSummary& summary, const QDate& today, const QLocale& locale) {
    Layout l;
    l.content = QRectF(margin, margin, width - 2 * margin, height - 2 * margin);
    const QRectF& c = l.content;

    // Header: the icon takes 44 pixels of the row and is drawn 54 square.
    const double header = std::max({iconSlot, lineHeight(titleFont()), lineHeight(dateFont())});
    const QRectF slot(c.left(), c.top() + (header - iconSlot) / 2, iconSlot, iconSlot);
    l.icon = slot.adjusted(-(iconDrawn - iconSlot) / 2, -(iconDrawn - iconSlot) / 2, (iconDrawn - iconSlot) / 2,
                           (iconDrawn - iconSlot) / 2);
    const double titleWidth = QFontMetricsF(titleFont()).horizontalAdvance(QStringLiteral("Tipwell"));
    l.title = QRectF(slot.right() + headerSpacing, c.top(), titleWidth, header);
    l.dateText = dateText(today, locale);
    const double dateLeft = l.title.right() + headerSpacing;
    l.date = QRectF(dateLeft, c.top(), c.right() - dateLeft, header);

    // Tiles at the bottom, top-aligned, each as tall as its own content.
    const int count = summary.top.isEmpty() ? 2 : 3;
    const double tileWidth = (c.width() - tileSpacing * (count - 1)) / count;
    double rowHeight = valueTileHeight();
    double shortcutsHeight = 0;
    if (!summary.top.isEmpty()) {
        const qsizetype rows = summary.top.size();
        shortcutsHeight = std::max(tileMinHeight, 2 * tilePadding + static_cast<double>(rows) * shortcutRowHeight() +
                                                      static_cast<double>(rows - 1) * shortcutRowGap);
        rowHeight = std::max(rowHeight, shortcutsHeight);
    }
    const double rowTop = c.bottom() - rowHeight;
    for (int i = 0; i < count; ++i) {
        const double h = i == 2 ? shortcutsHeight : valueTileHeight();
        l.tiles.append(QRectF(c.left() + i * (tileWidth + tileSpacing), rowTop, tileWidth, h));
    }
    if (count == 3) {
        const QRectF inner = l.tiles[2].adjusted(tilePadding, tilePadding, -tilePadding, -tilePadding);
        double y = inner.top();
        for (const SavingsSummary::Top& entry : summary.top) {
            Layout::Shortcut s;
            s.caps = KeyDisplay::caps(entry.keys);
            const double rowH = shortcutRowHeight();
            s.box = QRectF(inner.left(), y + (rowH - comboBoxHeight) / 2, comboBoxWidth, comboBoxHeight);
            // Enlarged about its leading edge, but only as far as its frame
            // allows: a long combo would otherwise run over the duration.
            const QSizeF natural = KeyComboPainter::size(s.caps, false);
            s.scale = comboScale;
            if (natural.width() > 0) {
                s.scale = std::min(s.scale, comboBoxWidth / natural.width());
            }
            if (natural.height() > 0) {
                s.scale = std::min(s.scale, comboBoxHeight / natural.height());
            }
            const double mid = s.box.center().y();
            s.combo = QRectF(s.box.left(), mid - natural.height() * s.scale / 2, natural.width() * s.scale,
                             natural.height() * s.scale);
            const double textLeft = s.box.right() + headerSpacing;
            s.duration = QRectF(textLeft, y, std::max(0.0, inner.right() - textLeft), rowH);
            s.durationText = elided(durationText(entry.seconds), durationFont(), s.duration.width());
            l.shortcuts.append(s);
            y += rowH + shortcutRowGap;
        }
    }

    // The headline block sits in the middle of the free height between the
    // header and the tiles.
    l.headline = fitHeadline(headlineText(summary), c.width());
    const double headlineHeight = l.headline.lineHeight * static_cast<double>(l.headline.lines.size());
    double block = headlineHeight;
    if (summary.yearSeconds) {
        l.yearText = elided(QStringLiteral("About ") + durationText(*summary.yearSeconds) +
                                QStringLiteral(" a year at this pace"),
                            yearFont(), c.width());
        block += yearGap + lineHeight(yearFont());
    }
    const double top = c.top() + header;
    const double gap = std::max(0.0, (rowTop - top - block) / 2);
    l.headlineRect = QRectF(c.left(), top + gap, c.width(), headlineHeight);
    if (summary.yearSeconds) {
        l.yearLine = QRectF(c.left(), l.headlineRect.bottom() + yearGap, c.width(), lineHeight(yearFont()));
    }
    return l;
}

QImage image(const SavingsSummary& summary, const QDate& today, const QLocale& locale) {
    QImage picture(width, height, QImage::Format_RGB32);
    if (picture.isNull()) {
        return picture;
    }
    picture.setDevicePixelRatio(1);
    picture.fill(Qt::white);
    const Layout l = layout(summary, today, locale);

    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    TipwellIcon::paint(painter, l.icon);
    drawText(painter, l.title, titleFont(), Theme::ink(), QStringLiteral("Tipwell"));
    drawText(painter, l.date, dateFont(), Theme::secondary(), elided(l.dateText, dateFont(), l.date.width()),
             Qt::AlignRight | Qt::AlignVCenter);

    const QFont headline = headlineFont(l.headline.pixelSize);
    double y = l.headlineRect.top();
    for (const QString& line : l.headline.lines) {
        drawText(painter, QRectF(l.headlineRect.left(), y, l.headlineRect.width(), l.headline.lineHeight), headline,
                 Theme::ink(), line);
        y += l.headline.lineHeight;
    }
    if (l.yearLine) {
        drawText(painter, *l.yearLine, yearFont(), Theme::secondary(), l.yearText);
    }

    paintValueTile(painter, l.tiles[0], Percent::text(summary.scoreThisWeek), QStringLiteral("Keyboard score"),
                   &summary.weeklyScores);
    paintValueTile(painter, l.tiles[1], countText(summary.tripsAvoided, locale), QStringLiteral("Mouse trips avoided"),
                   nullptr);
    if (l.tiles.size() > 2) {
        fillRounded(painter, l.tiles[2], tileRadius, Theme::surface());
        for (const Layout::Shortcut& s : l.shortcuts) {
            painter.save();
            painter.translate(s.combo.topLeft());
            painter.scale(s.scale, s.scale);
            KeyComboPainter::paint(painter, QPointF(0, 0), s.caps, false);
            painter.restore();
            drawText(painter, s.duration, durationFont(), Theme::ink(), s.durationText);
        }
    }
    painter.end();
    return picture;
}

bool render(const SavingsSummary& summary, const QString& path) {
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    const QImage picture = image(summary, QDate::currentDate());
    if (picture.isNull()) {
        return false;
    }
    // Encoded whole first, then written in one checked write: a disk that
    // takes only part of it leaves the older file, never a cut-off picture.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture)) {
        return false;
    }
    return StoreFiles::replaceFile(path, png);
}

}  // namespace ShareCard

}  // namespace tipwell
