// Renders the pictures of the README into a folder (docs/screenshots through
// `make screenshots`): the hint bubbles, the panel's home page (also with its
// notices), pack list and an application's page, every step of the
// walkthrough and the share card.
// The views draw offscreen from sample state, as in their tests; nothing
// here reads or writes the user's files.
//   tipwell-screenshots <folder>

#include "app/AppState.h"
#include "app/News.h"
#include "hint/HintBubbleView.h"
#include "hint/HintPanel.h"
#include "hint/HintPresenter.h"
#include "model/DefaultPacks.h"
#include "model/KeyLayout.h"
#include "model/Settings.h"
#include "model/Shortcut.h"
#include "panel/FakeCore.h"
#include "panel/MenuBarView.h"
#include "panel/PanelPageFactories.h"
#include "panel/SampleHint.h"
#include "panel/SampleSavings.h"
#include "panel/ShareCard.h"
#include "platform/Platform.h"
#include "platform/fake/FakePlatform.h"
#include "store/AppGroup.h"
#include "store/PackOverrides.h"
#include "walkthrough/DemoOverlay.h"
#include "walkthrough/GlassPanel.h"
#include "walkthrough/OnboardingController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace tipwell {
namespace {

// The desktop behind a floating view: a calm grey-blue.
const QColor desktop(0x6b, 0x74, 0x82);

QString folder;
int failures = 0;

void save(const QImage& image, const char* name) {
    const QString path = QDir(folder).filePath(QLatin1String(name) + QStringLiteral(".png"));
    if (image.isNull() || !image.save(path, "PNG", 9)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        ++failures;
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

// Lets timers, layouts and fades run for a while.
void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QImage onDesktop(const QImage& grab, int margin = 0) {
    QImage picture(grab.size() + QSize(2 * margin, 2 * margin), QImage::Format_RGB32);
    picture.fill(desktop);
    QPainter painter(&picture);
    painter.drawImage(margin, margin, grab);
    return picture;
}

// A third week of savings, with the keys of this desktop.
SavingsSummary week() {
    SavingsSummary s = test::sampleWeek();
    s.top = {{QStringLiteral("⌃W"), 480}, {QStringLiteral("⌃⇧T"), 320}, {QStringLiteral("⌃L"), 96}};
    return s;
}

// The groups of the built-in packs, as the pack pages show them.
QList<AppGroup> builtInGroups() {
    QList<Pack> packs;
    for (const DefaultPacks::Entry& entry : DefaultPacks::all()) {
        if (std::optional<Pack> pack = Pack::decode(entry.json.toUtf8())) {
            pack->file = entry.file;
            packs.append(*pack);
        }
    }
    return AppGroup::build(packs, {QStringLiteral("browser-vimium.json")}, PackOverrides{});
}

// The hot keys as the program spells them from its default settings.
void defaultHotKeys(AppState& state) {
    const Settings defaults;
    state.setModeShortcut(Shortcut::parse(defaults.modeShortcut)->plussed());
    state.setTeachShortcut(Shortcut::parse(defaults.teachShortcut)->compact());
}

// A user a few weeks in.
void sampleUser(AppState& state) {
    state.setTrusted(true);
    defaultHotKeys(state);
    state.setShownToday(14);
    state.setLearnedCount(6);
    state.setMutedCount(1);
    state.setRecent({test::recentHint("⌃S", "Save", "Text Editor", "a"), test::recentHint("⌃⇧T", "Reopen closed tab", "Web Browser", "b"),
                     test::recentHint("⌃L", "Focus the address bar", "Web Browser", "c")});
    state.setSavings(week());
    state.setGroups(builtInGroups());
}

QImage panelPage(const std::function<void(AppState&)>& page) {
    test::FakeCore core;
    sampleUser(core.appState);
    MenuBarView view(core, PanelPageFactories::standard());
    view.move(0, 0);
    view.show();
    page(core.appState);
    wait(50);
    // The whole content, however tall the screen.
    view.resize(MenuBarView::panelWidth, view.contentHeight());
    wait(50);
    return view.grab().toImage();
}

void bubble(const Hint& hint, const char* name) {
    HintBubbleView view;
    view.setHint(hint);
    view.resize(view.sizeHint());
    QImage grab(view.size(), QImage::Format_ARGB32_Premultiplied);
    grab.fill(Qt::transparent);
    view.render(&grab, QPoint(), QRegion(), QWidget::DrawChildren);
    save(onDesktop(grab), name);
}

void bubbles() {
    bubble(test::recentHint("⌃S", "Save", "Text Editor", "k"), "bubble");
    // Tipwell's own news, as the coordinator shows it.
    bubble(News::accessibilityBubble(), "bubble-accessibility");
    bubble(News::resultBubble(QStringLiteral("Exported Web Browser.json")), "bubble-result");
}

void panel() {
    save(panelPage([](AppState&) {}), "panel-home");
    // The notice card with what Tipwell did: accessibility switched on at
    // start, a share card saved.
    save(panelPage([](AppState& state) {
             state.setNews({News::accessibilitySwitchedOn(),
                            QStringLiteral("Saved Tipwell-card-2026-03-14.png to Downloads")});
         }),
         "panel-home-notices");
    save(panelPage([](AppState& state) { state.setShowPacks(true); }), "panel-packs");
    save(panelPage([](AppState& state) {
             state.setShowPacks(true);
             for (const AppGroup& group : state.groups()) {
                 if (group.name == QStringLiteral("Browser")) state.setOpenGroup(group.id);
             }
         }),
         "panel-app");
}

void shareCard() { save(ShareCard::image(week(), QDate(2026, 3, 14)), "share-card"); }

// One walkthrough step: the controller opened at the step, `prepare` run,
// the panel of the step grabbed once its fades have run.
void step(const char* name, const QString& start, const std::function<void(OnboardingController&, AppState&)>& prepare,
          GlassPanelKind kind) {
    test::FakeCore core;
    core.appState.setTrusted(start != QStringLiteral("permission"));
    defaultHotKeys(core.appState);
    // A still demo layer: a compositing manager and reduced motion.
    auto demo = std::make_unique<DemoOverlay>([] { return true; }, [] { return 0.0; }, true);
    std::unique_ptr<OnboardingController> controller;
    controller = std::make_unique<OnboardingController>(
        core.appState, core, [&controller] { controller->close(); },
        QStringList{QStringLiteral("tipwell"), QStringLiteral("--onboarding-step"), start}, std::move(demo));
    controller->show();
    if (prepare) prepare(*controller, core.appState);
    wait(700);
    GlassPanel* panel = kind == GlassPanelKind::notch ? controller->notch() : controller->card();
    if (!panel) {
        std::fprintf(stderr, "no panel for %s\n", name);
        ++failures;
        return;
    }
    QImage picture = onDesktop(panel->grab().toImage());
    // The lesson's bubble where the pointer left it, over the card.
    HintPresenter* presenter = controller->bubble();
    if (presenter && presenter->panel() && presenter->panel()->isVisible() && presenter->view()) {
        HintBubbleView* view = presenter->view();
        QImage bubble(view->size(), QImage::Format_ARGB32_Premultiplied);
        bubble.fill(Qt::transparent);
        view->render(&bubble, QPoint(), QRegion(), QWidget::DrawChildren);
        QPainter painter(&picture);
        painter.drawImage(presenter->panel()->geometry().topLeft() - panel->geometry().topLeft(), bubble);
    }
    save(picture, name);
    controller.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void walkthrough() {
    step("walkthrough-1-welcome", QStringLiteral("welcome"), {}, GlassPanelKind::notch);
    step("walkthrough-2-permission", QStringLiteral("permission"), {}, GlassPanelKind::notch);
    step("walkthrough-3-try-it", QStringLiteral("tryIt"),
         [](OnboardingController& c, AppState&) {
             // Clicked: the bubble by the pointer, right of the card's
             // "Back", clear of the keys below.
             for (QAbstractButton* button : c.card()->content()->findChildren<QAbstractButton*>()) {
                 if (button->isVisible() && button->text().contains(QStringLiteral("Back"))) {
                     QCursor::setPos(button->mapToGlobal(QPoint(button->width() + 170, button->height() / 2)));
                 }
             }
             c.tryHint();
         },
         GlassPanelKind::card);
    step("walkthrough-4-practice", QStringLiteral("practice"),
         [](OnboardingController& c, AppState&) {
             c.practiceOnce();
             c.practiceOnce();
         },
         GlassPanelKind::card);
    step("walkthrough-5-mode", QStringLiteral("mode"), {}, GlassPanelKind::card);
    step("walkthrough-6-done", QStringLiteral("done"), {}, GlassPanelKind::notch);
}

}  // namespace
}  // namespace tipwell

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("usage: tipwell-screenshots <folder>\n", stderr);
        return 2;
    }
    // A laptop-sized screen of its own, whatever display there is, tall enough
    // for the whole home page without a scroll bar.
    const QString config = QDir::temp().filePath(QStringLiteral("tipwell-screenshots-screen.json"));
    {
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
        file.write(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1920, "height": 1200,)"
                   R"( "logicalDpi": 96, "logicalDpiX": 96, "logicalDpiY": 96, "dpr": 1}]})");
    }
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    QApplication app(argc, argv);
    QFile::remove(config);
    // The offscreen platform says what it cannot do (raise, opacity) at
    // every window; nothing here needs it.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support"))) return;
        std::fprintf(stderr, "%s\n", qPrintable(message));
    });

    tipwell::folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(tipwell::folder)) return 1;
    tipwell::fake::FakePlatform os;
    tipwell::ScopedPlatform use(os.platform());
    tipwell::KeyLayout::shared().refresh();
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().center());

    tipwell::bubbles();
    tipwell::panel();
    tipwell::walkthrough();
    tipwell::shareCard();
    return tipwell::failures == 0 ? 0 : 1;
}
