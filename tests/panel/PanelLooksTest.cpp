// What the desktop's own style or a long text would otherwise spoil on the
// panel: the mode caption and the teaching row at the program's key texts
// and at long ones, the remove link of a long pack name, the switches of a
// switched-off pack, the thin scroll bar, the tooltips, and two groups that
// share a name.
#include "panel/MenuBarView.h"

#include "FakeCore.h"
#include "PackPagesFixture.h"
#include "model/DefaultPacks.h"
#include "model/Pack.h"
#include "model/Settings.h"
#include "model/Shortcut.h"
#include "panel/PackPages.h"
#include "panel/PanelFooter.h"
#include "store/PackOverrides.h"
#include "support/Artifacts.h"
#include "ui/BrandFont.h"
#include "ui/PanelStyle.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QScreen>
#include <QSet>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QHelpEvent>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace tipwell;
using namespace tipwell::test;

namespace {

template <typename T = QWidget>
T* child(const QWidget& parent, const char* name) {
    T* found = parent.findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << "no widget named " << name;
    return found;
}

void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// The panel as the tray shows it, at the height its content needs.
std::unique_ptr<MenuBarView> openPanel(CoreActions& core) {
    auto view = std::make_unique<MenuBarView>(core, PanelPageFactories::standard());
    view->move(0, 0);
    view->show();
    settle();
    QCoreApplication::processEvents();
    view->resize(MenuBarView::panelWidth, view->contentHeight());
    settle();
    QCoreApplication::processEvents();
    return view;
}

QRect inView(const QWidget* widget, const QWidget& view) {
    return {widget->mapTo(&view, QPoint(0, 0)), widget->size()};
}

double luminance(const QColor& c) {
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Pixels of `image` close to the accent colour.
int accentPixels(const QImage& image) {
    const QColor accent = Theme::accent();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) +
                    std::abs(c.blue() - accent.blue()) < 60) {
                ++count;
            }
        }
    }
    return count;
}

TEST(PanelLooks, ModeCaptionAndTeachingRowKeepEveryWordAtTheProgramsAndLongKeyTexts) {
    const Settings defaults;
    struct Case {
        const char* name;
        QString modeKey;
        QString teachKey;
    };
    const Case cases[] = {
        // As the program spells its default hot keys.
        {"default", Shortcut::parse(defaults.modeShortcut)->plussed(), Shortcut::parse(defaults.teachShortcut)->compact()},
        {"long", QStringLiteral("Ctrl + Alt + Shift + Super + BackSpace"),
         QStringLiteral("Ctrl+Alt+Shift+Super+BackSpace")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCore core;
        core.appState.setTrusted(true);
        core.appState.setStrict(true);
        core.appState.setTeaching(true);
        core.appState.setModeShortcut(c.modeKey);
        core.appState.setTeachShortcut(c.teachKey);
        auto view = openPanel(core);

        auto* caption = child<QLabel>(*view, "modeCaption");
        auto* key = child<QLabel>(*view, "modeKey");
        ASSERT_TRUE(caption && key);
        EXPECT_EQ(caption->text(), QStringLiteral("Every hint, every time, even learned ones"));
        EXPECT_TRUE(key->isVisible());
        // Both whole: each is as tall as its text needs at its width, side
        // by side without overlapping, inside the panel.
        EXPECT_GE(caption->height(), caption->heightForWidth(caption->width()));
        EXPECT_GE(key->height(), key->heightForWidth(key->width()));
        const QRect captionRect = inView(caption, *view);
        const QRect keyRect = inView(key, *view);
        EXPECT_LT(captionRect.right(), keyRect.left());
        EXPECT_LE(keyRect.right(), MenuBarView::panelWidth - MenuBarView::margin);
        EXPECT_GE(child(*view, "modeCaptionRow")->height(), std::max(captionRect.height(), keyRect.height()));

        auto* teach = child<FooterButton>(*view, "footerRow_t");
        auto* walkthrough = child<FooterButton>(*view, "footerRow_o");
        ASSERT_TRUE(teach && walkthrough);
        EXPECT_EQ(teach->title(), QStringLiteral("Teaching… click a button (Esc cancels)"));
        // The row wraps instead of cutting the words short.
        EXPECT_GT(teach->heightForWidth(teach->width()), teach->heightForWidth(2000));
        EXPECT_GE(teach->height(), teach->heightForWidth(teach->width()));
        EXPECT_GE(teach->height(), walkthrough->height());
        EXPECT_EQ(inView(teach, *view).right(), inView(walkthrough, *view).right());
        saveArtifact(view->grab().toImage(), QStringLiteral("panel-keys-%1").arg(QLatin1String(c.name)));
    }
}

// Text is measured at the size it is drawn at: a half size asked for would be
// measured as asked but loaded at the nearest whole pixel, and measured
// layouts would clip their last character.
TEST(PanelLooks, TextIsMeasuredAtTheSizeItIsDrawn) {
    for (const double size : {10.5, 11.5, 12.5, 13.0}) {
        SCOPED_TRACE(size);
        for (const QFont& font : {SystemFont::font(size), SystemFont::rounded(size, QFont::DemiBold),
                                  BrandFont::font(size), BrandFont::display(size)}) {
            EXPECT_EQ(QFontInfo(font).pixelSize(), font.pixelSize());
        }
    }
}

class PanelPackLooks : public PackPagesTest {};

AppGroup editorGroup(bool on) {
    const PackRow builtIn = packRow(QStringLiteral("editor.json"), QStringLiteral("Editor"), PackRow::Kind::builtIn, on);
    const PackRow imported = packRow(QStringLiteral("power.json"), QStringLiteral("Editor power-user shortcuts from a colleague"),
                                     PackRow::Kind::imported, on);
    return appGroup(QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), QStringLiteral("org.example.Editor"),
                    {builtIn, imported},
                    {shortcutRow(builtIn, {0}, QStringLiteral("Save"), QStringLiteral("⌃ S")),
                     shortcutRow(builtIn, {1}, QStringLiteral("Find"), QStringLiteral("⌃ F"), false),
                     shortcutRow(imported, {0}, QStringLiteral("Go to line"), QStringLiteral("⌃ G"))});
}

TEST_F(PanelPackLooks, ALongPackNameIsShortenedInItsRemoveLinkAndThePageKeepsItsWidth) {
    const AppGroup group = editorGroup(true);
    core.appState.setShowPacks(true);
    core.appState.setGroups({group});
    core.appState.setOpenGroup(group.id);
    auto view = openPanel(core);

    EXPECT_LE(view->minimumSizeHint().width(), MenuBarView::panelWidth);
    EXPECT_EQ(view->width(), MenuBarView::panelWidth);
    auto* page = child<AppPackPage>(*view, "appPackPage");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->removeLinks().size(), 1);
    LinkButton* link = page->removeLinks().first();
    const QString full = QStringLiteral("Remove “Editor power-user shortcuts from a colleague”");
    EXPECT_EQ(link->text(), full);
    const QString shown = link->shownTitle();
    EXPECT_NE(shown, full);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Remove “"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("”"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("…"))) << shown.toStdString();
    EXPECT_TRUE(link->toolTip().contains(QStringLiteral("Editor power-user shortcuts from a colleague")));
    const int right = MenuBarView::panelWidth - MenuBarView::margin;
    EXPECT_LE(inView(link, *view).right(), right);
    // The header's switch is whole, inside the page's margin.
    auto* groupSwitch = page->findChild<Switch*>(QStringLiteral("groupSwitch"));
    ASSERT_NE(groupSwitch, nullptr);
    EXPECT_EQ(groupSwitch->size(), groupSwitch->sizeHint());
    EXPECT_LE(inView(groupSwitch, *view).right(), right);
    saveArtifact(view->grab().toImage(), QStringLiteral("panel-long-pack-name"));
}

TEST_F(PanelPackLooks, RowSwitchesOfASwitchedOffPackLookDisabled) {
    struct Case {
        bool packOn;
        const char* name;
    };
    for (const Case c : {Case{true, "on"}, Case{false, "off"}}) {
        SCOPED_TRACE(c.name);
        const AppGroup group = editorGroup(c.packOn);
        core.appState.setShowPacks(true);
        core.appState.setGroups({group});
        core.appState.setOpenGroup(group.id);
        auto view = openPanel(core);
        auto* page = child<AppPackPage>(*view, "appPackPage");
        ASSERT_NE(page, nullptr);
        const QList<Switch*> switches = page->scroll()->findChildren<Switch*>(QStringLiteral("hintSwitch"));
        ASSERT_EQ(switches.size(), 3);
        const QImage grab = view->grab().toImage();
        int accent = 0;
        for (Switch* s : switches) {
            EXPECT_EQ(s->isEnabled(), c.packOn);
            accent += accentPixels(grab.copy(inView(s, *view)));
        }
        // Switched on, the checked switches carry the accent; switched off,
        // none does, checked or not.
        if (c.packOn) {
            EXPECT_GT(accent, 20);
        } else {
            EXPECT_EQ(accent, 0);
        }
        saveArtifact(grab, QStringLiteral("panel-row-switches-%1").arg(QLatin1String(c.name)));
    }
}

TEST_F(PanelPackLooks, TheListScrollsWithAThinBarWhoseThumbShowsWhileScrolling) {
    QList<AppGroup> groups;
    for (int i = 0; i < 40; ++i) {
        const PackRow pack = packRow(QStringLiteral("p%1.json").arg(i), QStringLiteral("App %1").arg(i, 2, 10, QLatin1Char('0')),
                                     PackRow::Kind::builtIn);
        groups << appGroup(QStringLiteral("pack:p%1.json").arg(i), pack.name, std::nullopt, {pack},
                           {shortcutRow(pack, {0}, QStringLiteral("Save"), QStringLiteral("⌃ S"))});
    }
    core.appState.setShowPacks(true);
    core.appState.setGroups(groups);
    auto view = openPanel(core);
    auto* list = child<PackListPage>(*view, "packList");
    ASSERT_NE(list, nullptr);
    auto* bar = dynamic_cast<ThinScrollBar*>(list->scroll()->verticalScrollBar());
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    EXPECT_LE(bar->width(), 8);
    // No arrow buttons at either end.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    for (const QStyle::SubControl arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine}) {
        EXPECT_LE(bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar).height(), 0);
    }

    bar->setValue(bar->maximum() / 2);
    QCoreApplication::processEvents();
    ASSERT_TRUE(bar->thumbShown());
    option.sliderPosition = bar->value();
    const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    ASSERT_FALSE(thumb.isEmpty());
    const QPoint middle = bar->mapTo(view.get(), thumb.center());
    const QImage shown = view->grab().toImage();
    saveArtifact(shown, QStringLiteral("panel-thin-scroll-bar"));
    // A thumb that stands out from the page behind it.
    EXPECT_GE(contrast(shown.pixelColor(middle), Qt::white), 3.0);

    QTRY_VERIFY_WITH_TIMEOUT(!bar->thumbShown(), 10 * ThinScrollBar::lingerMs);
    const QImage idle = view->grab().toImage();
    saveArtifact(idle, QStringLiteral("panel-thin-scroll-bar-idle"));
    // Gone again: the page shows through.
    EXPECT_EQ(idle.pixelColor(middle), QColor(Qt::white));

    // The pointer moving over the list shows that it scrolls, and the thumb
    // goes again once the pointer rests.
    QWidget* viewport = list->scroll()->viewport();
    const QPoint over = viewport->rect().center();
    QHoverEvent move(QEvent::HoverMove, QPointF(over), viewport->mapToGlobal(QPointF(over)), QPointF(over - QPoint(4, 4)));
    QCoreApplication::sendEvent(viewport, &move);
    EXPECT_TRUE(bar->thumbShown());
    QTRY_VERIFY_WITH_TIMEOUT(!bar->thumbShown(), 10 * ThinScrollBar::lingerMs);
}

TEST_F(PanelPackLooks, TooltipsHaveThePanelsLookNotTheStylesYellowBox) {
    const AppGroup group = editorGroup(true);
    core.appState.setShowPacks(true);
    core.appState.setGroups({group});
    core.appState.setOpenGroup(group.id);
    auto view = openPanel(core);
    auto* target = view->findChild<Switch*>(QStringLiteral("hintSwitch"));
    ASSERT_NE(target, nullptr);
    // As the pointer resting on the switch would.
    QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), target->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(target, &help);
    QWidget* tip = nullptr;
    QTRY_VERIFY((tip = [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->inherits("QTipLabel") && w->isVisible()) return w;
        }
        return static_cast<QWidget*>(nullptr);
    }()) != nullptr);
    const QImage image = tip->grab().toImage();
    saveArtifact(image, QStringLiteral("panel-tooltip"));
    // White inside, a grey hairline at the edge, the panel's ink for text.
    const QColor inside = image.pixelColor(3, image.height() / 2);
    EXPECT_EQ(inside, QColor(Qt::white));
    const QColor edge = image.pixelColor(image.width() / 2, 0);
    EXPECT_LT(edge.lightness(), 240);
    EXPECT_GT(edge.lightness(), 150);
    EXPECT_EQ(tip->palette().color(QPalette::WindowText).rgb(), Theme::ink().rgb());
    QToolTip::hideText();
}

TEST_F(PanelPackLooks, GroupsThatShareANameAreToldApartAndOthersAreNot) {
    const PackRow desktop = packRow(QStringLiteral("chatgpt.json"), QStringLiteral("ChatGPT"), PackRow::Kind::imported);
    const PackRow web = packRow(QStringLiteral("chatgpt-web.json"), QStringLiteral("ChatGPT (web)"), PackRow::Kind::builtIn);
    const PackRow slack = packRow(QStringLiteral("slack.json"), QStringLiteral("Slack"), PackRow::Kind::builtIn);
    const PackRow global = packRow(QStringLiteral("slack-everywhere.json"), QStringLiteral("Slack"), PackRow::Kind::imported);
    const auto one = [](const PackRow& pack) { return QList<ShortcutRow>{shortcutRow(pack, {0}, QStringLiteral("Search"), QStringLiteral("⌃ K"))}; };
    core.appState.setGroups({
        appGroup(QStringLiteral("com.openai.chat"), QStringLiteral("ChatGPT"), QStringLiteral("com.openai.chat"), {desktop},
                 one(desktop)),
        appGroup(QStringLiteral("pack:chatgpt-web.json"), QStringLiteral("ChatGPT"), std::nullopt, {web}, one(web)),
        appGroup(QStringLiteral("com.slack.Slack"), QStringLiteral("Slack"), QStringLiteral("com.slack.Slack"), {slack},
                 one(slack)),
        appGroup(QStringLiteral("pack:slack-everywhere.json"), QStringLiteral("slack"), std::nullopt, {global},
                 one(global), true),
        appGroup(QStringLiteral("pack:notes.json"), QStringLiteral("Notes"), std::nullopt,
                 {packRow(QStringLiteral("notes.json"), QStringLiteral("Notes"), PackRow::Kind::imported)},
                 one(packRow(QStringLiteral("notes.json"), QStringLiteral("Notes"), PackRow::Kind::imported))),
    });
    PackListPage page(core);
    QStringList subtitles;
    for (PackGroupRow* row : page.rows()) subtitles << row->subtitleLabel()->text();
    EXPECT_EQ(subtitles, (QStringList{
                             QStringLiteral("1 shortcut · not installed · com.openai.chat"),
                             QStringLiteral("1 shortcut · ChatGPT (web)"),
                             QStringLiteral("1 shortcut · not installed · com.slack.Slack"),
                             QStringLiteral("1 shortcut · all apps"),
                             QStringLiteral("1 shortcut"),
                         }));
}

TEST_F(PanelPackLooks, NoTwoRowsOfTheBuiltInPackListReadTheSame) {
    QList<Pack> packs;
    for (const DefaultPacks::Entry& entry : DefaultPacks::all()) {
        std::optional<Pack> pack = Pack::decode(entry.json.toUtf8());
        ASSERT_TRUE(pack.has_value()) << entry.file.toStdString();
        pack->file = entry.file;
        packs.append(*pack);
    }
    core.appState.setGroups(AppGroup::build(packs, {}, PackOverrides{}));
    PackListPage page(core);
    ASSERT_FALSE(page.rows().isEmpty());
    QSet<QString> seen;
    for (PackGroupRow* row : page.rows()) {
        const QString reads = row->nameLabel()->text() + u'\n' + row->subtitleLabel()->text();
        EXPECT_FALSE(seen.contains(reads)) << reads.toStdString();
        seen.insert(reads);
    }
}

}  // namespace
