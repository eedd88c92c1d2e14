// The tray icon's three looks and when it is drawn again.

#include "app/AppState.h"
#include "app/TrayColors.h"
#include "app/TrayIcon.h"
#include "ui/TipwellIcon.h"

#include "support/Artifacts.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

namespace tipwell {
namespace {

bool amber(const QColor& c) {
    const QColor tape = TrayIcon::tapeColor();
    return c.alpha() == 255 && std::abs(c.red() - tape.red()) < 3 && std::abs(c.green() - tape.green()) < 3 &&
           c.blue() < 3;
}

QColor tray0() { return QColor(0x24, 0x24, 0x28); }

bool hasAmber(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (amber(image.pixelColor(x, y))) return true;
    return false;
}

TEST(TrayIcon, BodySuitsTheTrayAndTheTapeStaysAmber) {
    constexpr int size = 72;  // four pixels per unit
    struct Case {
        TrayIcon::Look look;
        QPoint tape;  // a point the tape covers
    };
    for (const Case c : {Case{TrayIcon::Look::relaxed, {18, 18}}, Case{TrayIcon::Look::strict, {54, 50}},
                         Case{TrayIcon::Look::paused, {}}}) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(static_cast<int>(c.look) * 10 + dark);
            const QImage image = TrayIcon::image(c.look, size, dark);
            // The cap's left edge is body colour.
            EXPECT_EQ(image.pixelColor(9, 40), dark ? QColor(Qt::white) : QColor(Qt::black));
            EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
            if (c.look == TrayIcon::Look::paused) {
                EXPECT_FALSE(hasAmber(image));
            } else {
                EXPECT_TRUE(amber(image.pixelColor(c.tape))) << image.pixelColor(c.tape).name().toStdString();
            }
        }
    }
    EXPECT_NE(TrayIcon::image(TrayIcon::Look::relaxed, size, false),
              TrayIcon::image(TrayIcon::Look::strict, size, false));

    // A sheet of the six drawings on a light and on a dark strip.
    QImage sheet(6 * (size + 16), 2 * (size + 16), QImage::Format_ARGB32);
    sheet.fill(QColor(0xF2, 0xF2, 0xF2));
    QPainter p(&sheet);
    p.fillRect(QRect(0, size + 16, sheet.width(), size + 16), QColor(0x24, 0x24, 0x28));
    int x = 8;
    for (TrayIcon::Look look : {TrayIcon::Look::paused, TrayIcon::Look::relaxed, TrayIcon::Look::strict}) {
        p.drawImage(x, 8, TrayIcon::image(look, size, false));
        p.drawImage(x, size + 24, TrayIcon::image(look, size, true));
        p.drawImage(x + size + 16 - 26, 8, TrayIcon::image(look, 18, false));
        p.drawImage(x + size + 16 - 26, size + 24, TrayIcon::image(look, 18, true));
        x += 2 * (size + 16);
    }
    p.end();
    EXPECT_FALSE(test::saveArtifact(sheet, QStringLiteral("tray-icons")).isEmpty());
}

// What a tray shows behind the icon decides its body, whatever the
// application palette says: a dark panel under a light style gets a white
// body, and the icon already drawn there (in the wrong colour) does not fool
// the reading.
TEST(TrayIcon, TheBodyStandsOutThreeToOneAgainstWhatTheTrayShows) {
    const QColor trays[] = {
        QColor(0x24, 0x24, 0x28),  // GNOME's top bar
        QColor(0x31, 0x36, 0x3b),  // Breeze Dark
        QColor(0x3c, 0x3c, 0x3c),  // Xfce's dark panel
        QColor(0xef, 0xf0, 0xf1),  // Breeze
        QColor(0xd6, 0xd6, 0xd6),  // a light grey panel
        QColor(0x4a, 0x90, 0xd9),  // a blue one
        QColor(0x80, 0x80, 0x80),  // middle grey
    };
    for (const QColor& tray : trays) {
        for (const bool drawnDark : {false, true}) {
            SCOPED_TRACE(tray.name().toStdString() + (drawnDark ? " under a white body" : " under a black body"));
            // The tray's pixels with the icon as it was drawn before the look.
            QImage shown(26, 26, QImage::Format_ARGB32);
            shown.fill(tray);
            QPainter p(&shown);
            p.drawImage(2, 2, TrayIcon::image(TrayIcon::Look::strict, 22, drawnDark));
            p.end();
            const std::optional<QColor> behind = TrayColors::backgroundOf(shown);
            ASSERT_TRUE(behind);
            EXPECT_LT(TrayColors::contrast(*behind, tray), 1.1);
            for (const bool darkPalette : {false, true}) {
                const QColor body = TrayIcon::bodyColor(std::nullopt, behind, darkPalette);
                EXPECT_GE(TrayColors::contrast(body, tray), 3.0) << body.name().toStdString();
            }
        }
    }
    // The tray's announced foreground wins; the palette is the last word.
    const QColor announced(0xee, 0xee, 0xec);
    EXPECT_EQ(TrayIcon::bodyColor(announced, QColor(Qt::white), false), announced);
    EXPECT_EQ(TrayIcon::bodyColor(std::nullopt, std::nullopt, true), QColor(Qt::white));
    EXPECT_EQ(TrayIcon::bodyColor(std::nullopt, std::nullopt, false), QColor(Qt::black));
    // Nothing opaque to read, nothing read.
    QImage clear(8, 8, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    EXPECT_FALSE(TrayColors::backgroundOf(clear));
    // The ratio itself: black on white is 21:1, a colour on itself 1:1.
    EXPECT_NEAR(TrayColors::contrast(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(TrayColors::contrast(tray0(), tray0()), 1.0, 1e-9);
}

TEST(TrayIcon, DrawnAgainOnModeAndOnOffChanges) {
    AppState state;
    TrayIcon tray(state);
    auto drawn = [&] { return tray.systemTrayIcon().icon().pixmap(36).toImage(); };
    const QImage relaxed = drawn();
    EXPECT_EQ(relaxed, TrayIcon::icon(TrayIcon::Look::relaxed, TrayIcon::darkTray()).pixmap(36).toImage());
    state.setStrict(true);
    const QImage strict = drawn();
    EXPECT_NE(strict, relaxed);
    state.setEnabled(false);
    EXPECT_EQ(drawn(), TrayIcon::icon(TrayIcon::Look::paused, TrayIcon::darkTray()).pixmap(36).toImage());

    // A dark palette: the body turns white.
    state.setEnabled(true);
    const QPalette before = QGuiApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x24));
    QApplication::setPalette(dark);
    EXPECT_TRUE(TrayIcon::darkTray());
    EXPECT_EQ(drawn(), TrayIcon::icon(TrayIcon::Look::strict, true).pixmap(36).toImage());
    QApplication::setPalette(before);
    EXPECT_EQ(drawn(), TrayIcon::icon(TrayIcon::Look::strict, false).pixmap(36).toImage());
}

TEST(TrayIcon, TheTooltipNamesTheStateAsItChanges) {
    AppState state;
    TrayIcon tray(state);
    auto tip = [&] { return tray.systemTrayIcon().toolTip(); };
    EXPECT_EQ(tip(), QStringLiteral("Tipwell · Relaxed"));
    state.setStrict(true);
    EXPECT_EQ(tip(), QStringLiteral("Tipwell · Strict"));
    state.setEnabled(false);
    EXPECT_EQ(tip(), QStringLiteral("Tipwell · off"));
    state.setStrict(false);
    EXPECT_EQ(tip(), QStringLiteral("Tipwell · off"));
    state.setEnabled(true);
    EXPECT_EQ(tip(), QStringLiteral("Tipwell · Relaxed"));
}

TEST(TrayIcon, TheContextMenuOpensThePanelSwitchesHintsAndQuits) {
    AppState state;
    TrayIcon tray(state);
    ASSERT_EQ(tray.systemTrayIcon().contextMenu(), &tray.menu());
    QStringList asked;
    tray.onOpenPanel = [&](QRect) { asked << QStringLiteral("open"); };
    tray.onSetEnabled = [&](bool on) { asked << (on ? QStringLiteral("on") : QStringLiteral("off")); };
    tray.onQuit = [&] { asked << QStringLiteral("quit"); };

    QStringList titles;
    QAction* hints = nullptr;
    for (QAction* a : tray.menu().actions()) {
        if (a->isSeparator()) continue;
        titles << a->text();
        if (a->isCheckable()) hints = a;
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Open Tipwell"), QStringLiteral("Hints on"), QStringLiteral("Quit")}));
    ASSERT_NE(hints, nullptr);
    EXPECT_TRUE(hints->isChecked());

    // The box follows the state however it changed, without calling back.
    state.setEnabled(false);
    EXPECT_FALSE(hints->isChecked());
    EXPECT_TRUE(asked.isEmpty());

    for (QAction* a : tray.menu().actions()) {
        if (!a->isSeparator()) a->trigger();
    }
    EXPECT_EQ(asked, (QStringList{QStringLiteral("open"), QStringLiteral("on"), QStringLiteral("quit")}));
}

// The symbolic icons as `make install` puts them: in an icon theme folder
// under the XDG data folders, where the desktops look them up by name.
class TrayIconTheme : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
            saved_.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        }
        qputenv("XDG_DATA_HOME", QFile::encodeName(root_.filePath(QStringLiteral("home"))));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(root_.filePath(QStringLiteral("usr/share"))));
    }
    void TearDown() override {
        for (const Saved& variable : saved_) {
            if (variable.wasSet) {
                qputenv(variable.name, variable.value);
            } else {
                qunsetenv(variable.name);
            }
        }
    }
    // Copies the shipped icons as `make install` does.
    void install() {
        const QString from = QStringLiteral(TIPWELL_ICONS_DIR "/hicolor/scalable/status/");
        const QString to = root_.filePath(QStringLiteral("usr/share/icons/hicolor/scalable/status/"));
        ASSERT_TRUE(QDir().mkpath(to));
        for (const QString& name : QDir(from).entryList(QDir::Files)) {
            ASSERT_TRUE(QFile::copy(from + name, to + name)) << name.toStdString();
        }
    }
    QString installed(const QString& name) const {
        return root_.filePath(QStringLiteral("usr/share/icons/hicolor/scalable/status/") + name + QStringLiteral(".svg"));
    }

private:
    struct Saved {
        const char* name;
        bool wasSet;
        QByteArray value;
    };
    QTemporaryDir root_;
    QList<Saved> saved_;
};

const TrayIcon::Look allLooks[] = {TrayIcon::Look::relaxed, TrayIcon::Look::strict, TrayIcon::Look::paused};

TEST_F(TrayIconTheme, TheTrayIsGivenTheSymbolicNameOnlyWhereTheDesktopFindsItAndTheDrawingAlways) {
    const QColor body(Qt::white);
    for (const TrayIcon::Look look : allLooks) {
        SCOPED_TRACE(TrayIcon::symbolicName(look).toStdString());
        // Not installed (a run from the build folder): the drawing alone, as
        // a name no theme holds leaves some hosts with an empty square.
        const QIcon bare = TrayIcon::trayIcon(look, body);
        EXPECT_TRUE(bare.name().isEmpty());
        EXPECT_TRUE(TrayIcon::symbolicFile(look).isEmpty());
    }
    install();
    QStringList names;
    for (const TrayIcon::Look look : allLooks) {
        SCOPED_TRACE(TrayIcon::symbolicName(look).toStdString());
        const QIcon icon = TrayIcon::trayIcon(look, body);
        names << icon.name();
        EXPECT_EQ(icon.name(), TrayIcon::symbolicName(look));
        EXPECT_TRUE(icon.name().endsWith(QStringLiteral("-symbolic")));
        EXPECT_EQ(TrayIcon::symbolicFile(look), installed(icon.name()));
        // The pixels sent beside the name are the drawing, in the tray's sizes.
        for (const int size : {16, 22, 32}) {
            EXPECT_EQ(icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32),
                      TrayIcon::image(look, size, body).convertToFormat(QImage::Format_ARGB32))
                << size;
        }
        EXPECT_FALSE(icon.availableSizes().isEmpty());
    }
    names.removeDuplicates();
    EXPECT_EQ(names.size(), 3) << "each look has an icon of its own";
}

// A symbolic icon as a desktop draws it: the body in the panel's text
// colour, the tape in its warning colour.
QImage drawnByTheDesktop(const QString& file, const QColor& text, const QColor& panel, int size) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return {};
    QString svg = QString::fromUtf8(in.readAll());
    svg.replace(QStringLiteral("class=\"ColorScheme-Text\" style=\"fill:currentColor\""),
                QStringLiteral("style=\"fill:%1\"").arg(text.name()));
    svg.replace(QStringLiteral("class=\"warning ColorScheme-NeutralText\" style=\"fill:currentColor\""),
                QStringLiteral("style=\"fill:%1\"").arg(TrayIcon::tapeColor().name()));
    QSvgRenderer renderer(svg.toUtf8());
    if (!renderer.isValid()) return {};
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(panel);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    renderer.render(&p);
    return image;
}

// How much of two icons' inked areas is the same: 1 for the same shape.
double sameShape(const QImage& a, const QImage& b, const QColor& panel) {
    int both = 0;
    int either = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const bool inkA = TrayColors::contrast(a.pixelColor(x, y), panel) > 1.5;
            const bool inkB = TrayColors::contrast(b.pixelColor(x, y), panel) > 1.5;
            both += inkA && inkB;
            either += inkA || inkB;
        }
    }
    return either == 0 ? 0.0 : double(both) / either;
}

TEST(TrayIcon, EachSymbolicIconIsTheDrawingOfItsLookInTheDesktopsColours) {
    constexpr int size = 72;
    struct Panel {
        const char* name;
        QColor background;
        QColor text;
    };
    const Panel panels[] = {{"dark", QColor(0x24, 0x24, 0x28), QColor(0xee, 0xee, 0xec)},
                            {"light", QColor(0xef, 0xf0, 0xf1), QColor(0x23, 0x26, 0x29)}};
    for (const Panel& panel : panels) {
        QImage strip(size * 3 + 16 * 4, size + 32, QImage::Format_ARGB32);
        strip.fill(panel.background);
        QPainter p(&strip);
        int x = 16;
        for (const TrayIcon::Look look : allLooks) {
            SCOPED_TRACE(std::string(panel.name) + " " + TrayIcon::symbolicName(look).toStdString());
            const QString file = QStringLiteral(TIPWELL_ICONS_DIR "/hicolor/scalable/status/") +
                                 TrayIcon::symbolicName(look) + QStringLiteral(".svg");
            const QImage symbolic = drawnByTheDesktop(file, panel.text, panel.background, size);
            ASSERT_FALSE(symbolic.isNull()) << file.toStdString();
            QImage drawing(size, size, QImage::Format_ARGB32);
            drawing.fill(panel.background);
            QPainter d(&drawing);
            d.drawImage(0, 0, TrayIcon::image(look, size, panel.text));
            d.end();
            EXPECT_GT(sameShape(symbolic, drawing, panel.background), 0.85);
            EXPECT_EQ(hasAmber(symbolic), look != TrayIcon::Look::paused);
            p.drawImage(x, 16, symbolic);
            x += size + 16;
        }
        p.end();
        test::saveArtifact(strip, QStringLiteral("tray-symbolic-") + QString::fromLatin1(panel.name));
    }
}

TEST(DrawnIcon, TheApplicationAndTrayIconsDrawWhatTheyHeld) {
    const QIcon app = TipwellIcon::icon();
    EXPECT_EQ(app.availableSizes().size(), 8);
    EXPECT_EQ(app.pixmap(48).toImage(), TipwellIcon::pixmap(48).toImage());
    EXPECT_EQ(app.pixmap(256).toImage(), TipwellIcon::pixmap(256).toImage());
    const QIcon tray = TrayIcon::icon(TrayIcon::Look::strict, QColor(Qt::black));
    EXPECT_EQ(tray.pixmap(22).toImage(),
              QPixmap::fromImage(TrayIcon::image(TrayIcon::Look::strict, 22, QColor(Qt::black))).toImage());
}

}  // namespace
}  // namespace tipwell
