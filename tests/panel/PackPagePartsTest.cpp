// The parts both pack pages share: the scroll cap, the notice, the page
// header, and the application icon with its lookup and cache.
#include "panel/PackPages.h"

#include "PackPagesFixture.h"
#include "ui/Theme.h"

#include "ui/Symbols.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

using namespace tipwell;
using namespace tipwell::test;

namespace {

// A list entry of a fixed height.
QWidget* block(int height) {
    auto* widget = new QWidget;
    widget->setFixedHeight(height);
    return widget;
}

}  // namespace

TEST(PackPageSymbols, EachDrawsInsideItsSquareOnly) {
    const char* names[] = {"chevron.left", "chevron.right", "plus", "square.and.arrow.up", "square.and.arrow.down",
                           "arrow.uturn.backward", "trash", "info.circle", "macwindow", "app.dashed",
                           "square.on.square", "graduationcap"};
    for (const char* name : names) {
        ASSERT_TRUE(Symbols::contains(QLatin1String(name))) << name;
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        const QRect square(10, 10, 20, 20);
        Symbols::paint(painter, QLatin1String(name), square, Qt::black, QFont::DemiBold);
        painter.end();
        int in = 0;
        int out = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) > 0) {
                    (square.contains(x, y) ? in : out) += 1;
                }
            }
        }
        EXPECT_GT(in, 20) << name;
        EXPECT_EQ(out, 0) << name;
    }
}

TEST(ListHeight, CapFollowsTheVisibleHeightOfTheScreen) {
    struct Case {
        std::optional<double> visible;
        double cap;
    };
    const Case cases[] = {
        {std::nullopt, 560},
        {400, 240},
        {900, 660},
        {480, 240},
        {481, 241},
        {0, 240},
        {std::numeric_limits<double>::quiet_NaN(), 240},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ListHeight::cap(c.visible), c.cap) << (c.visible ? *c.visible : -1);
    }
}

TEST(ListHeight, ShortContentKeepsItsHeightOnAnyScreen) {
    for (double cap : {240.0, 560.0, 660.0}) {
        EXPECT_EQ(ListHeight::fitted(100, cap), 100);
        EXPECT_EQ(ListHeight::fitted(0, cap), 0);
        EXPECT_EQ(ListHeight::fitted(5000, cap), cap);
    }
}

TEST(FittedScroll, IsAsTallAsItsListUpToTheCap) {
    FittedScroll scroll;
    scroll.resize(300, 10);
    EXPECT_EQ(scroll.sizeHint().height(), 0);  // an empty list takes no height

    for (int i = 0; i < 3; ++i) {
        scroll.list()->addWidget(block(30));
    }
    EXPECT_EQ(scroll.sizeHint().height(), 3 * 30 + 2 * 4);

    for (int i = 0; i < 60; ++i) {
        scroll.list()->addWidget(block(30));
    }
    const int cap = static_cast<int>(std::ceil(ListHeight::cap(scroll.screen())));
    EXPECT_EQ(scroll.sizeHint().height(), cap);
    EXPECT_GT(scroll.contentHeight(), cap);
}

TEST(Notice, WithoutTextTakesNoPlaceInItsStack) {
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(block(20));
    auto* notice = new Notice;
    layout->addWidget(notice);

    notice->setNotice(std::nullopt);
    EXPECT_EQ(page.sizeHint().height(), 20);

    notice->setNotice(QStringLiteral("<b>Imported</b> x.json"));
    EXPECT_TRUE(notice->isVisibleTo(&page));
    EXPECT_EQ(notice->textFormat(), Qt::PlainText);
    EXPECT_EQ(notice->text(), QStringLiteral("<b>Imported</b> x.json"));
    EXPECT_GT(page.sizeHint().height(), 30);

    notice->setNotice(std::nullopt);
    EXPECT_EQ(page.sizeHint().height(), 20);
}

TEST(PageHeader, BackButtonAndEscapeRunTheActionUnlessEscapeIsOff) {
    int runs = 0;
    PageHeader header(QStringLiteral("Home"), QStringLiteral("Shortcut packs"), [&] { ++runs; });
    header.resize(308, 30);
    header.show();
    header.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&header));

    QTest::mouseClick(header.backButton(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    QTest::keyClick(&header, Qt::Key_Escape);
    EXPECT_EQ(runs, 2);

    header.setEscapeEnabled(false);
    QTest::keyClick(&header, Qt::Key_Escape);
    EXPECT_EQ(runs, 2);
    QTest::mouseClick(header.backButton(), Qt::LeftButton);
    EXPECT_EQ(runs, 3);
}

TEST(PageHeader, TitleSitsNearTheMiddle) {
    PageHeader header(QStringLiteral("Home"), QStringLiteral("Shortcut packs"), [] {});
    header.resize(308, 30);
    header.show();
    auto* title = header.findChild<QLabel*>(QStringLiteral("pageTitle"));
    ASSERT_NE(title, nullptr);
    // Only the chevron and the back text's weight keep it off the exact middle.
    EXPECT_NEAR(title->geometry().center().x(), 308 / 2, 8);
    EXPECT_EQ(title->text(), QStringLiteral("Shortcut packs"));
}

using AppIconTest = PackPagesTest;

TEST_F(AppIconTest, FallbackSymbolForGroupsWithoutAnIcon) {
    installApp(QStringLiteral("org.example.NoIcon"));
    struct Case {
        std::optional<QString> bundleId;
        bool isGlobal;
        QString symbol;
    };
    const Case cases[] = {
        {std::nullopt, false, QStringLiteral("square.on.square")},
        {std::nullopt, true, QStringLiteral("macwindow")},
        {QStringLiteral("org.example.Missing"), false, QStringLiteral("app.dashed")},
        {QStringLiteral("org.example.Missing"), true, QStringLiteral("macwindow")},
        // Installed, but its entry names no icon.
        {QStringLiteral("org.example.NoIcon"), false, QStringLiteral("app.dashed")},
    };
    for (const Case& c : cases) {
        AppIconView view(26);
        view.setGroup(c.bundleId, c.isGlobal);
        EXPECT_EQ(view.fallbackSymbol(), c.symbol) << c.bundleId.value_or(QStringLiteral("-")).toStdString();
        // The tile is white with the symbol in the secondary colour.
        const QImage image = view.grab().toImage();
        EXPECT_EQ(image.pixelColor(4, 13), QColor(Qt::white));
    }
}

TEST_F(AppIconTest, InstalledApplicationShowsItsThemeIcon) {
    installThemeIcon(QStringLiteral("tipwell-test-editor"), QColor(200, 30, 40));
    installApp(QStringLiteral("org.example.Editor"), QStringLiteral("Icon=tipwell-test-editor"));
    installApp(QStringLiteral("org.example.Unknown"), QStringLiteral("Icon=tipwell-test-nothing-here"));

    AppIconView view(32);
    view.setGroup(QStringLiteral("org.example.Editor"), false);
    EXPECT_TRUE(view.fallbackSymbol().isEmpty());
    EXPECT_EQ(centreColour(view), QColor(200, 30, 40));
    // The icon fills the whole frame.
    EXPECT_EQ(view.grab().toImage().pixelColor(1, 1), QColor(200, 30, 40));

    // An installed application whose icon the theme lacks gets the tile.
    view.setGroup(QStringLiteral("org.example.Unknown"), false);
    EXPECT_EQ(view.fallbackSymbol(), QStringLiteral("app.dashed"));
    EXPECT_TRUE(AppIconView::isInstalled(QStringLiteral("org.example.Unknown")));
    EXPECT_FALSE(AppIconView::icon(QStringLiteral("org.example.Unknown")).has_value());
}

TEST_F(AppIconTest, EntryMayNameItsOwnImageFile) {
    const QString path = pngFile(QStringLiteral("viewer"), QColor(20, 150, 60));
    installApp(QStringLiteral("org.example.Viewer"), QStringLiteral("Icon = ") + path);
    installApp(QStringLiteral("org.example.Broken"), QStringLiteral("Icon=") + root() + QStringLiteral("/nothing.png"));

    AppIconView view(26);
    view.setGroup(QStringLiteral("org.example.Viewer"), false);
    EXPECT_EQ(centreColour(view), QColor(20, 150, 60));
    view.setGroup(QStringLiteral("org.example.Broken"), false);
    EXPECT_EQ(view.fallbackSymbol(), QStringLiteral("app.dashed"));
}

TEST_F(AppIconTest, MissesAreLookedUpAgainAndHitsAreKept) {
    const QString path = pngFile(QStringLiteral("late"), QColor(10, 10, 200));
    const QString id = QStringLiteral("org.example.InstalledLater");
    EXPECT_FALSE(AppIconView::isInstalled(id));
    EXPECT_FALSE(AppIconView::icon(id).has_value());

    installApp(id, QStringLiteral("Icon=") + path);
    EXPECT_TRUE(AppIconView::isInstalled(id));
    ASSERT_TRUE(AppIconView::icon(id).has_value());

    // Removed after its icon was found: the icon stays, the test says gone.
    uninstallApp(id);
    EXPECT_FALSE(AppIconView::isInstalled(id));
    EXPECT_TRUE(AppIconView::icon(id).has_value());
}

TEST_F(AppIconTest, IdsThatLeaveTheApplicationsFolderResolveToNothing) {
    // A desktop entry beside the applications folder, not in it.
    QFile outside(root() + QStringLiteral("/data/escape.desktop"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("[Desktop Entry]\nType=Application\nName=x\n");
    outside.close();
    QDir().mkpath(root() + QStringLiteral("/data/applications/sub"));
    installApp(QStringLiteral("sub/nested"));

    for (const QString& id : {QStringLiteral("../escape"), QStringLiteral("sub/nested"), QString(),
                              QStringLiteral(".hidden"), QStringLiteral("bad\nid")}) {
        EXPECT_FALSE(AppIconView::isInstalled(id)) << id.toStdString();
        EXPECT_FALSE(AppIconView::icon(id).has_value()) << id.toStdString();
    }
}
