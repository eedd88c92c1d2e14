#include "panel/PanelBlocks.h"
#include "ui/Symbols.h"

#include "support/Artifacts.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace tipwell;

namespace {

// How many pixels of `image` inside / outside `inside` are not transparent.
std::pair<int, int> inkCount(const QImage& image, const QRect& inside) {
    int in = 0;
    int out = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                (inside.contains(x, y) ? in : out) += 1;
            }
        }
    }
    return {in, out};
}

QString shownAsPlain(const QString& toolTip) {
    QTextDocument doc;
    doc.setHtml(toolTip);
    return doc.toPlainText();
}

}  // namespace

TEST(PlainToolTip, ShowsMarkupAndEntitiesLiterally) {
    const QString cases[] = {
        QStringLiteral("<b>bold</b> & <i>not</i>"),
        QStringLiteral("Switch off hints for <img src=x>"),
        QStringLiteral("a &amp; b"),
        QStringLiteral("plain"),
    };
    for (const QString& text : cases) {
        const QString tip = plainToolTip(text);
        // Qt shows a tooltip as rich text only when it looks like it; the
        // escaped text must then read exactly as the original.
        EXPECT_TRUE(Qt::mightBeRichText(tip)) << text.toStdString();
        EXPECT_EQ(shownAsPlain(tip), text) << text.toStdString();
    }
    EXPECT_TRUE(plainToolTip(QString()).isEmpty());
}

TEST(SectionLabel, ShowsUpperCaseAndKeepsItsLineWhenEmpty) {
    struct Case {
        QString text;
        QString shown;
    };
    const Case cases[] = {
        {QStringLiteral("Recent"), QStringLiteral("RECENT")},
        {QStringLiteral("Straße"), QStringLiteral("STRASSE")},
        {QStringLiteral("<b>x</b>"), QStringLiteral("<B>X</B>")},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        SectionLabel label(c.text);
        EXPECT_EQ(label.text(), c.shown);
        EXPECT_EQ(label.textFormat(), Qt::PlainText);
    }
    // The upper-case form does not depend on the language setting.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Turkish));
    EXPECT_EQ(SectionLabel(QStringLiteral("inspected")).text(), QStringLiteral("INSPECTED"));
    QLocale::setDefault(saved);

    SectionLabel empty{QString()};
    empty.adjustSize();
    EXPECT_GE(empty.height(), 10);
}

TEST(StatTile, ShowsPlainDigitsWithoutGrouping) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German));
    const std::pair<int, const char*> cases[] = {{0, "0"}, {7, "7"}, {1234, "1234"}, {1234567, "1234567"}};
    for (const auto& [value, shown] : cases) {
        StatTile tile(value, QStringLiteral("Hints today"));
        EXPECT_EQ(tile.valueText(), QLatin1String(shown));
        EXPECT_EQ(tile.labelText(), QStringLiteral("Hints today"));
    }
    StatTile tile(5, QStringLiteral("Muted"));
    tile.setValue(12000);
    EXPECT_EQ(tile.valueText(), QStringLiteral("12000"));
    QLocale::setDefault(saved);
}

TEST(IconButton, TheWholeSquareIsClickable) {
    int clicks = 0;
    IconButton button(QStringLiteral("bell.slash"), QStringLiteral("Delete <this>"), [&] { ++clicks; });
    button.resize(button.sizeHint());
    EXPECT_EQ(button.size(), QSize(22, 22));
    // Corners lie outside the drawn symbol; a click there still counts.
    for (const QPoint& at : {QPoint(1, 1), QPoint(20, 1), QPoint(1, 20), QPoint(20, 20), QPoint(11, 11)}) {
        QTest::mouseClick(&button, Qt::LeftButton, {}, at);
    }
    EXPECT_EQ(clicks, 5);
    EXPECT_EQ(shownAsPlain(button.toolTip()), QStringLiteral("Delete <this>"));
}

TEST(PillButton, FillDimsOnlyWhileHeldDown) {
    PillButton button(QStringLiteral("Turn on Accessibility"));
    button.resize(button.sizeHint());
    const QPoint centreLeft(6, button.height() / 2);
    auto fillAt = [&] {
        QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return QColor::fromRgba(image.pixel(centreLeft));
    };
    const QColor up = fillAt();
    EXPECT_EQ(up.alpha(), 255);
    EXPECT_EQ(up.rgb(), Theme::accent().rgb());
    button.setDown(true);
    EXPECT_NEAR(fillAt().alphaF(), 0.8, 0.01);
    button.setDown(false);
    EXPECT_EQ(fillAt().alpha(), 255);
}

TEST(ElidedLabel, NeverAsksForMoreWidthThanGiven) {
    ElidedLabel label(QStringLiteral("A very long hint text that cannot fit in a narrow row at all"), 12.5,
                      QFont::Normal, Theme::ink());
    EXPECT_EQ(label.minimumSizeHint().width(), 0);
    EXPECT_GT(label.sizeHint().width(), 200);
}

TEST(Symbols, EachNamedSymbolDrawsInsideItsSquareOnly) {
    const char* names[] = {"bell.slash", "scope", "graduationcap", "sparkles", "slider.horizontal.3",
                           "arrow.triangle.2.circlepath", "power", "lock.fill"};
    for (const char* name : names) {
        ASSERT_TRUE(Symbols::contains(QLatin1String(name))) << name;
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        const QRect square(10, 10, 20, 20);
        Symbols::paint(painter, QLatin1String(name), square, Qt::black);
        painter.end();
        const auto [in, out] = inkCount(image, square);
        EXPECT_GT(in, 20) << name;
        EXPECT_EQ(out, 0) << name;
    }
}

TEST(Symbols, UnknownNameDrawsNothing) {
    EXPECT_FALSE(Symbols::contains(QStringLiteral("no.such.symbol")));
    const QPixmap pixmap = Symbols::pixmap(QStringLiteral("no.such.symbol"), 16, Qt::black);
    EXPECT_EQ(inkCount(pixmap.toImage(), QRect()).second, 0);
}

TEST(Symbols, PixmapFollowsThePixelRatio) {
    const QPixmap pixmap = Symbols::pixmap(QStringLiteral("power"), 12, Qt::black, 2.0);
    EXPECT_EQ(pixmap.size(), QSize(24, 24));
    EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
}

TEST(PanelBlocks, GrabForALook) {
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, Qt::white);
    host.setPalette(palette);
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(16, 16, 16, 16);
    column->addWidget(new SectionLabel(QStringLiteral("Recent")));
    // Each symbol at the sizes the panel uses and large enough to judge.
    for (const double size : {11.0, 12.0, 28.0}) {
        auto* symbols = new QHBoxLayout;
        for (const char* name : {"bell.slash", "scope", "graduationcap", "sparkles", "slider.horizontal.3",
                                 "arrow.triangle.2.circlepath", "power", "lock.fill"}) {
            const int frame = static_cast<int>(size) + 4;
            symbols->addWidget(new SymbolView(QLatin1String(name), size, Theme::ink(), QSize(frame, frame)));
        }
        symbols->addStretch();
        column->addLayout(symbols);
    }
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(8);
    tiles->addWidget(new StatTile(3, QStringLiteral("Hints today")), 1);
    tiles->addWidget(new StatTile(1234, QStringLiteral("Learned")), 1);
    tiles->addWidget(new StatTile(0, QStringLiteral("Muted")), 1);
    column->addLayout(tiles);
    auto* row = new QHBoxLayout;
    row->addWidget(new PillButton(QStringLiteral("Turn on Accessibility")));
    row->addWidget(new IconButton(QStringLiteral("bell.slash"), QStringLiteral("Mute")));
    auto* on = new Switch;
    on->setChecked(true);
    row->addWidget(on);
    row->addWidget(new Switch(Switch::Size::mini));
    row->addWidget(new TextButton(QStringLiteral("Unmute all"), 11.5, QFont::Medium, Theme::accent()));
    row->addStretch();
    column->addLayout(row);
    host.setFixedWidth(340);
    const QString path = test::grabArtifact(host, QStringLiteral("panel-blocks"));
    EXPECT_FALSE(path.isEmpty());
}
