#include "panel/ShareCard.h"
#include "SampleSavings.h"
#include "support/Artifacts.h"
#include "support/FileSizeLimit.h"
#include "ui/BrandFont.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPalette>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace tipwell;

namespace {

const QDate cardDay(2024, 1, 15);

SavingsSummary realisticWeek() {
    return test::sampleWeek();
}

SavingsSummary withoutShortcuts() {
    SavingsSummary s = realisticWeek();
    s.top.clear();
    s.yearSeconds.reset();
    return s;
}

bool isWhite(QRgb pixel) {
    return qRed(pixel) == 255 && qGreen(pixel) == 255 && qBlue(pixel) == 255;
}

// Non-white pixels in the band between the picture's edge and `inset`.
int markedBorderPixels(const QImage& image, int inset) {
    int marked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool inBand = x < inset || y < inset || x >= image.width() - inset || y >= image.height() - inset;
            if (inBand && !isWhite(image.pixel(x, y))) {
                ++marked;
            }
        }
    }
    return marked;
}

// Runs of non-white pixels along row `y`.
QList<int> runLengths(const QImage& image, int y) {
    QList<int> runs;
    int length = 0;
    for (int x = 0; x < image.width(); ++x) {
        if (!isWhite(image.pixel(x, y))) {
            ++length;
        } else if (length > 0) {
            runs.append(length);
            length = 0;
        }
    }
    if (length > 0) {
        runs.append(length);
    }
    return runs;
}

QImage readPng(const QString& path) {
    QImageReader reader(path);
    reader.setAutoDetectImageFormat(false);
    reader.setFormat("png");
    return reader.read();
}

}  // namespace

TEST(ShareCard, WritesA1200By630PngWithAWhiteBorder) {
    struct Case {
        const char* name;
        SavingsSummary summary;
    };
    SavingsSummary huge = realisticWeek();
    huge.totalSeconds = std::numeric_limits<double>::max();
    huge.yearSeconds = std::numeric_limits<double>::max();
    huge.tripsAvoided = std::numeric_limits<qint64>::max();
    huge.top = {{QStringLiteral("⌃⌥⇧⌘ PageDown"), std::numeric_limits<double>::max()}};
    SavingsSummary broken = withoutShortcuts();
    broken.totalSeconds = std::numeric_limits<double>::quiet_NaN();
    broken.scoreThisWeek = std::numeric_limits<double>::infinity();
    broken.weeklyScores = {-3.0, std::numeric_limits<double>::quiet_NaN(), 7.0};
    const Case cases[] = {
        {"empty", SavingsSummary{}},
        {"week", realisticWeek()},
        {"huge", huge},
        {"broken", broken},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("card-%1.png").arg(QLatin1String(c.name)));
        ASSERT_TRUE(ShareCard::render(c.summary, path));
        const QImage image = readPng(path);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(1200, 630));
        // The icon reaches 5 pixels into the 56-pixel margin; nothing else may.
        EXPECT_EQ(markedBorderPixels(image, 50), 0);
        // Something was drawn.
        EXPECT_GT(runLengths(image, 315).size() + runLengths(image, 520).size(), 0);
    }
}

TEST(ShareCard, TilesShareTheRowInHalvesOrThirds) {
    struct Case {
        const char* name;
        SavingsSummary summary;
        int tiles;
    };
    const Case cases[] = {
        {"no shortcuts", withoutShortcuts(), 2},
        {"three shortcuts", realisticWeek(), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = ShareCard::image(c.summary, cardDay);
        const ShareCard::Layout layout = ShareCard::layout(c.summary, cardDay);
        ASSERT_FALSE(layout.tiles.isEmpty());
        // Below the rounded corners, where each tile is one run of fill and
        // whatever is drawn on it.
        const QList<int> runs = runLengths(image, qRound(layout.tiles.first().top()) + 75);
        ASSERT_EQ(runs.size(), c.tiles);
        const int expected = (1088 - 20 * (c.tiles - 1)) / c.tiles;
        for (int run : runs) {
            EXPECT_NEAR(run, expected, 3);
        }
    }
}

TEST(ShareCard, StaysLightUnderADarkApplicationPalette) {
    const SavingsSummary summary = realisticWeek();
    const QImage light = ShareCard::image(summary, cardDay);
    const QPalette original = QApplication::palette();
    QPalette dark;
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase}) {
        dark.setColor(role, QColor(20, 20, 24));
    }
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        dark.setColor(role, Qt::white);
    }
    QApplication::setPalette(dark);
    const QImage underDark = ShareCard::image(summary, cardDay);
    QApplication::setPalette(original);

    EXPECT_TRUE(isWhite(underDark.pixel(0, 0)));
    EXPECT_TRUE(isWhite(underDark.pixel(1199, 629)));
    EXPECT_EQ(underDark, light);
}

// The test runs itself again in a process whose screen has a pixel ratio of
// 2; that run draws, this one compares.
TEST(ShareCard, DrawsTheSamePictureOnAScreenOfRatioTwo) {
    if (const QString folder = qEnvironmentVariable("TIPWELL_SHARE_CARD_CHILD"); !folder.isEmpty()) {
        ASSERT_DOUBLE_EQ(qGuiApp->devicePixelRatio(), 2.0);
        const QDir out(folder);
        ASSERT_TRUE(ShareCard::image(realisticWeek(), cardDay).save(out.filePath(QStringLiteral("fixed.png")), "PNG"));
        ASSERT_TRUE(ShareCard::render(realisticWeek(), out.filePath(QStringLiteral("today.png"))));
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    env.insert(QStringLiteral("TIPWELL_SHARE_CARD_CHILD"), dir.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ShareCard.DrawsTheSamePictureOnAScreenOfRatioTwo")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    ASSERT_TRUE(output.contains(QStringLiteral("[       OK ]"))) << output.toStdString();

    const QImage today = readPng(dir.filePath(QStringLiteral("today.png")));
    EXPECT_EQ(today.size(), QSize(1200, 630));
    EXPECT_EQ(markedBorderPixels(today, 50), 0);
    const QImage fixed = readPng(dir.filePath(QStringLiteral("fixed.png")));
    const QImage here = ShareCard::image(realisticWeek(), cardDay).convertToFormat(fixed.format());
    EXPECT_EQ(fixed, here);
}

TEST(ShareCard, MissingFolderGivesFalseAndNoFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("Downloads"));
    const QString path = folder + QStringLiteral("/Tipwell-card-2024-01-15.png");
    EXPECT_FALSE(ShareCard::render(realisticWeek(), path));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

// A disk that takes only part of the picture: render says so, and the older
// card is left whole, with nothing cut off beside it.
TEST(ShareCard, AFullDiskKeepsTheOlderCardAndReportsFailure) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Tipwell-card-2024-01-15.png"));
    ASSERT_TRUE(ShareCard::render(SavingsSummary{}, path));
    const QByteArray older = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_GT(older.size(), 4096);

    bool written = true;
    {
        test::FileSizeLimit full(4096);
        ASSERT_TRUE(full.applied());
        written = ShareCard::render(realisticWeek(), path);
    }
    EXPECT_FALSE(written);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), older);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Tipwell-card-2024-01-15.png")});
}

TEST(ShareCard, ASecondRenderReplacesTheFirstAndLeavesNoTemporaryFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Tipwell-card-2024-01-15.png"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older file");
    }
    ASSERT_TRUE(ShareCard::render(SavingsSummary{}, path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray first = file.readAll();
    file.close();
    EXPECT_TRUE(first.startsWith("\x89PNG"));

    ASSERT_TRUE(ShareCard::render(realisticWeek(), path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray second = file.readAll();
    EXPECT_TRUE(second.startsWith("\x89PNG"));
    EXPECT_NE(first, second);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Tipwell-card-2024-01-15.png")});
}

TEST(ShareCard, HeadlineShrinksToFitTwoLinesBeforeItIsCut) {
    const double width = 1088;
    struct Case {
        const char* name;
        double totalSeconds;
        bool shrinks;
        bool cut;
    };
    const Case cases[] = {
        {"minutes", 1296, false, false},
        {"a long total", 3.6e27, true, false},
        {"the largest total", std::numeric_limits<double>::max(), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SavingsSummary summary;
        summary.totalSeconds = c.totalSeconds;
        const ShareCard::Layout layout = ShareCard::layout(summary, cardDay);
        const ShareCard::Headline& h = layout.headline;
        EXPECT_GE(h.lines.size(), 1);
        EXPECT_LE(h.lines.size(), 2);
        EXPECT_GE(h.pixelSize, 36);
        EXPECT_LE(h.pixelSize, 60);
        EXPECT_EQ(h.pixelSize < 60, c.shrinks);
        EXPECT_EQ(h.cut, c.cut);
        const QFontMetricsF metrics(SystemFont::rounded(h.pixelSize, QFont::Bold));
        for (const QString& line : h.lines) {
            EXPECT_LE(metrics.horizontalAdvance(line), width + 0.5) << line.toStdString();
        }
        const QString full = QStringLiteral("I saved ") + Duration::text(c.totalSeconds) +
                             QStringLiteral(" with keyboard shortcuts");
        if (!c.cut) {
            EXPECT_EQ(h.lines.join(QLatin1Char(' ')), full);
        } else {
            EXPECT_TRUE(h.lines.last().endsWith(QStringLiteral("…")));
        }
        EXPECT_LE(layout.headlineRect.bottom(), layout.tiles.first().top());
    }
}

TEST(ShareCard, AFourCapComboStaysInItsBox) {
    SavingsSummary summary = realisticWeek();
    summary.top = {{QStringLiteral("⌃⌥⌘ K"), 600}, {QStringLiteral("⌘W"), 300}};
    const ShareCard::Layout layout = ShareCard::layout(summary, cardDay);
    ASSERT_EQ(layout.shortcuts.size(), 2);
    const ShareCard::Layout::Shortcut& longCombo = layout.shortcuts[0];
    const ShareCard::Layout::Shortcut& shortCombo = layout.shortcuts[1];
    ASSERT_EQ(longCombo.caps.size(), 4);
    EXPECT_LT(longCombo.scale, 1.3);
    EXPECT_DOUBLE_EQ(shortCombo.scale, 1.3);
    for (const auto& s : layout.shortcuts) {
        EXPECT_GE(s.combo.left(), s.box.left() - 0.01);
        EXPECT_LE(s.combo.right(), s.box.right() + 0.01);
        EXPECT_GE(s.combo.top(), s.box.top() - 0.01);
        EXPECT_LE(s.combo.bottom(), s.box.bottom() + 0.01);
        EXPECT_DOUBLE_EQ(s.combo.center().y(), s.box.center().y());  // anchored at its leading edge's middle
        EXPECT_LT(s.box.right(), s.duration.left());
    }
    // Nothing but the tile's fill between the combo's box and the duration.
    const QImage image = ShareCard::image(summary, cardDay);
    const QColor surface = Theme::surface();
    int drawnOver = 0;
    for (int y = qCeil(longCombo.box.top()); y < qFloor(longCombo.box.bottom()); ++y) {
        for (int x = qCeil(longCombo.box.right()) + 1; x < qFloor(longCombo.duration.left()); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.red() - surface.red()) > 2 || qAbs(pixel.blue() - surface.blue()) > 2) {
                ++drawnOver;
            }
        }
    }
    EXPECT_EQ(drawnOver, 0);
}

TEST(ShareCard, DateFollowsTheLocalesAbbreviatedStyle) {
    EXPECT_EQ(ShareCard::dateText(cardDay, QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("Jan 15, 2024"));
    EXPECT_EQ(ShareCard::dateText(cardDay, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("15.01.2024"));
}

TEST(ShareCard, RealisticWeekArtifact) {
    const QImage image = ShareCard::image(realisticWeek(), cardDay, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_FALSE(test::saveArtifact(image, QStringLiteral("share-card-week")).isEmpty());
    EXPECT_FALSE(
        test::saveArtifact(ShareCard::image(withoutShortcuts(), cardDay), QStringLiteral("share-card-two-tiles"))
            .isEmpty());
    SavingsSummary huge = realisticWeek();
    huge.totalSeconds = std::numeric_limits<double>::max();
    huge.tripsAvoided = std::numeric_limits<qint64>::max();
    huge.top = {{QStringLiteral("⌃⌥⌘ K"), 600}, {QStringLiteral("⌃⌥⇧⌘ PageDown"), 1e300}};
    EXPECT_FALSE(test::saveArtifact(ShareCard::image(huge, cardDay), QStringLiteral("share-card-huge")).isEmpty());
}
