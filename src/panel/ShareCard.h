#pragma once
// The 1200 by 630 picture of the user's savings and the PNG file it is saved
// to. Drawn into an image of its own, never on a screen: one pixel per point
// whatever the screen's ratio, light colours whatever the desktop's palette.
// Main thread only.

#include "model/Savings.h"

#include <QDate>
#include <QImage>
#include <QList>
#include <QLocale>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

namespace tipwell {

namespace ShareCard {

inline constexpr int width = 1200;
inline constexpr int height = 630;
inline constexpr double margin = 56;

// The headline as it is set: its pixel size and its lines (at most two).
struct Headline {
    double pixelSize = 0;
    QStringList lines;
    double lineHeight = 0;
    bool cut = false;  // did not fit even at the smallest size
};

// The largest size from 60 down to 36 pixels at which `text` wraps into at
// most two lines of `maxWidth`; at 36 the rest of a text that still does not
// fit is cut with an ellipsis.
Headline fitHeadline(const QString& text, double maxWidth);

// Today's date as the card shows it: the locale's abbreviated date style
// ("Jan 15, 2024" in US English).
QString dateText(const QDate& date, const QLocale& locale);

// Where the card's parts go, in pixels.
struct Layout {
    struct Shortcut {
        QStringList caps;
        QRectF box;       // the 150 by 34 frame the combo must stay in
        QRectF combo;     // the combo as drawn, scaled
        double scale = 1;
        QRectF duration;  // the duration text beside it
        QString durationText;
    };

    QRectF content;
    QRectF icon;  // as drawn: 54 square over a 44 square slot
    QRectF title;
    QRectF date;
    QString dateText;
    Headline headline;
    QRectF headlineRect;
    std::optional<QRectF> yearLine;
    QString yearText;
    QList<QRectF> tiles;  // score, trips, then the shortcuts tile when there is one
    QList<Shortcut> shortcuts;
};

Layout layout(const SavingsSummary& summary, const QDate& today, const QLocale& locale = QLocale());

// The picture: exactly 1200 by 630 pixels at a device-pixel ratio of 1.
QImage image(const SavingsSummary& summary, const QDate& today, const QLocale& locale = QLocale());

// Draws the card for today and writes it to `path` as PNG, replacing an older
// file whole or not at all; the folder must exist. False when the picture or
// the file could not be made (a full disk among them); nothing is logged.
bool render(const SavingsSummary& summary, const QString& path);

}  // namespace ShareCard

}  // namespace tipwell
