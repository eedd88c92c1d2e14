// Pictures of the real program on a desktop as users have it: openbox,
// xcompmgr, a tray and a coloured background. The program is driven by real
// keys and clicks through every step of the walkthrough and every state of
// the panel, and each is saved as build/artifacts/desktop-<state>.png, cut
// to the window with a margin of what lies around it. Beside each panel's
// corners the screen shows what lay there: a shadow may darken it, nothing
// may paint it.

#include "LessonKey.h"
#include "PanelOnDesktop.h"
#include "support/Artifacts.h"

#include "hint/HintBubbleView.h"
#include "walkthrough/GlassPanel.h"
#include "walkthrough/LessonBubble.h"

#include <QDate>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <optional>
#include <thread>

namespace tipwell {
namespace {

using namespace std::chrono_literals;
using testing::AccessibleNode;
using testing::AccessibleTree;
using testing::DesktopSession;
using testing::RunningProgram;
using testing::ShownWindow;
using testing::waitUntil;

const QColor background(128, 166, 213);
// Desktop shown around each window in its picture.
constexpr int pictureMargin = 24;

// A window of the picture: where it lies, the panel it draws (the window
// less its shadow margins) and whether the panel's corners are rounded.
struct Framed {
    QRect window;
    QRect panel;
    bool roundTop = true;
    bool roundBottom = true;
};

Framed glass(const QRect& window, GlassPanelKind kind) {
    const bool notch = kind == GlassPanelKind::notch;
    return {window, window.marginsRemoved(GlassPanel::shadowMargins(kind, true)), !notch, true};
}

Framed lessonBubble(const QRect& window) { return {window, window.marginsRemoved(LessonBubble::shadowMargins())}; }

Framed hintBubble(const QRect& window) {
    const int m = static_cast<int>(HintBubbleView::margin);
    return {window, window.adjusted(m, m, -m, -m)};
}

// The tray panel: a plain rectangle.
Framed plain(const QRect& window) { return {window, window, false, false}; }

int gray(QRgb pixel) { return qGray(pixel); }

// The pixels beside a panel's corners that a shadow may darken but nothing
// else may change: along each side near its corners, a few pixels outside,
// and the corner cut of a rounded corner. Points inside `skip` (the tray)
// are left out.
std::vector<QPoint> besideCorners(const Framed& framed, const QRect& screen, const QRect& skip) {
    std::vector<QPoint> points;
    const QRect p = framed.panel;
    const auto add = [&](QPoint at) {
        if (screen.contains(at) && !skip.contains(at)) points.push_back(at);
    };
    constexpr int along = 28;
    for (int d : {2, 6, 12, 18}) {
        for (int t = 0; t < along; t += 3) {
            // Left and right of the top and bottom ends of the sides.
            add({p.left() - d, p.top() + t});
            add({p.right() + d, p.top() + t});
            add({p.left() - d, p.bottom() - t});
            add({p.right() + d, p.bottom() - t});
            // Above and below the ends of the top and bottom edges.
            add({p.left() + t, p.top() - d});
            add({p.right() - t, p.top() - d});
            add({p.left() + t, p.bottom() + d});
            add({p.right() - t, p.bottom() + d});
        }
    }
    if (framed.roundTop) {
        add(p.topLeft() + QPoint(1, 1));
        add(p.topRight() + QPoint(-1, 1));
    }
    if (framed.roundBottom) {
        add(p.bottomLeft() + QPoint(1, -1));
        add(p.bottomRight() + QPoint(-1, -1));
    }
    return points;
}

class PicturesDesktop : public ::testing::Test, protected testing::PanelOnDesktop {
protected:
    void SetUp() override { testing::ensureApplication(); }
    void TearDown() override { end(); }

    void startDesktop(bool accessibilityOn) {
        testing::DesktopOptions options;
        options.windowManager = true;
        options.accessibilityOn = accessibilityOn;
        PanelOnDesktop::startDesktop(options, background);
    }

    void startProgram() {
        RunningProgram::Options options;
        options.compositor = true;
        PanelOnDesktop::startProgram(options);
    }

    // The program's windows once none has moved or changed size for a moment
    // (panels slide, fade and fit themselves to their content).
    std::vector<ShownWindow> settled(std::chrono::milliseconds still = 450ms) const {
        return tipwell_->settledWindows(still, 5s);
    }

    // The settled window that holds `inside`, narrower than the screen (the
    // walkthrough's demo layer covers it all).
    std::optional<QRect> windowHolding(const QRect& inside) const {
        for (const ShownWindow& w : settled()) {
            if (w.geometry.contains(inside) && w.geometry.width() < screen_.width()) return w.geometry;
        }
        return std::nullopt;
    }

    // The walkthrough's window of this kind that holds the widget.
    std::optional<Framed> walkthroughPanel(const QString& name, GlassPanelKind kind) const {
        if (!widget(name)) return std::nullopt;
        // Read again where it came to rest.
        settled();
        const std::optional<AccessibleNode> node = widget(name);
        if (!node) return std::nullopt;
        const std::optional<QRect> window = windowHolding(node->extents);
        if (!window) return std::nullopt;
        return glass(*window, kind);
    }

    // The notch panel found from the X server alone: the window hanging from
    // the top edge, narrower than the screen. Waits until its height differs
    // from `before`'s and it has kept it for `still`.
    std::optional<Framed> notchFromX(std::optional<QRect> before = std::nullopt,
                                     std::chrono::milliseconds still = 450ms) const {
        std::optional<QRect> found;
        waitUntil(
            [&] {
                found.reset();
                for (const ShownWindow& w : settled(still)) {
                    if (w.geometry.top() <= 0 && w.geometry.width() < screen_.width()) found = w.geometry;
                }
                return found && (!before || found->height() != before->height());
            },
            8s, 50ms);
        if (!found || (before && found->height() == before->height())) return std::nullopt;
        return glass(*found, GlassPanelKind::notch);
    }

    // The tray panel: the window right under the tray icon.
    std::optional<Framed> trayPanel() const {
        std::optional<QRect> found;
        waitUntil(
            [&] {
                for (const ShownWindow& w : settled()) {
                    if (w.geometry.top() > icon_.bottom() && w.geometry.left() <= icon_.center().x() &&
                        w.geometry.right() >= icon_.center().x() && w.geometry.height() > 200) {
                        found = w.geometry;
                    }
                }
                return found.has_value();
            },
            5s, 50ms);
        if (!found) return std::nullopt;
        return plain(*found);
    }


    // --- the pictures

    // Saves the screen around the windows as desktop-<name>.png and checks
    // beside each panel's corners against `under`: what the screen showed
    // there before (or, without it, the desktop as the bottom left corner
    // of the screen shows it now: the background, or the walkthrough's
    // frosted layer).
    ::testing::AssertionResult picture(const QString& name, const std::vector<Framed>& framed,
                                       const QImage& under = {}) {
        if (framed.empty()) return ::testing::AssertionFailure() << "no window for " << name.toStdString();
        const QImage screen = testing::grabScreen(session_->display());
        if (screen.isNull()) return ::testing::AssertionFailure() << "no picture of the screen";
        QRect area;
        for (const Framed& f : framed) area |= f.window;
        area = area.adjusted(-pictureMargin, -pictureMargin, pictureMargin, pictureMargin).intersected(screen.rect());
        const QImage cut = screen.copy(area);
        if (cut.isNull() || std::all_of(framed.begin(), framed.end(), [](const Framed& f) { return f.panel.isEmpty(); })) {
            return ::testing::AssertionFailure() << "an empty picture of " << name.toStdString();
        }
        const QString saved = test::saveArtifact(cut, QStringLiteral("desktop-") + name);
        if (saved.isEmpty()) return ::testing::AssertionFailure() << "could not save " << name.toStdString();

        const QRgb clear = screen.pixel(2, screen.height() - 3);
        const QRect tray(icon_.left() - 8, 0, screen.width(), icon_.bottom() + 2);
        QStringList dark;
        for (const Framed& f : framed) {
            for (const QPoint& at : besideCorners(f, screen.rect(), tray)) {
                bool inAnother = false;
                for (const Framed& other : framed) inAnother = inAnother || (&other != &f && other.window.contains(at));
                if (inAnother) continue;
                const QRgb was = under.isNull() ? clear : under.pixel(at);
                // A shadow takes at most a third of the light away; what
                // is darker than two fifths of it was painted there (the
                // demo's dimmed drawings under the frost stay above that).
                if (gray(screen.pixel(at)) * 5 < gray(was) * 2) {
                    dark << QStringLiteral("(%1,%2) rgb(%3,%4,%5), before rgb(%6,%7,%8)")
                                .arg(at.x())
                                .arg(at.y())
                                .arg(qRed(screen.pixel(at)))
                                .arg(qGreen(screen.pixel(at)))
                                .arg(qBlue(screen.pixel(at)))
                                .arg(qRed(was))
                                .arg(qGreen(was))
                                .arg(qBlue(was));
                }
            }
        }
        if (!dark.isEmpty()) {
            return ::testing::AssertionFailure() << dark.size() << " dark pixels beside the corners in " << saved.toStdString()
                                                 << ", first " << dark.mid(0, 6).join(QStringLiteral("; ")).toStdString();
        }
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult panelPicture(const QString& name) {
        const std::optional<Framed> panel = trayPanel();
        if (!panel) return ::testing::AssertionFailure() << "no panel under the tray icon";
        return picture(QStringLiteral("panel-") + name, {*panel});
    }

    // A window of the program that appears near `at` after the click there:
    // the hint bubble by the pointer. The click is tried again while the
    // program's event tap starts.
    std::optional<Framed> bubbleAfterClick(QPoint at, QImage* before) {
        *before = testing::grabScreen(session_->display());
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (!click(at)) return std::nullopt;
            std::optional<QRect> found;
            waitUntil(
                [&] {
                    for (const ShownWindow& w : tipwell_->topLevelWindows(false)) {
                        if (w.geometry.adjusted(-40, -40, 40, 40).contains(at) && w.geometry.height() < 200) {
                            found = w.geometry;
                        }
                    }
                    return found.has_value();
                },
                2s, 30ms);
            if (found) {
                std::this_thread::sleep_for(300ms);  // drawn
                return hintBubble(*found);
            }
        }
        return std::nullopt;
    }

};

// A desktop whose accessibility is off: the walkthrough asks for it, and
// its button switches it on. The program's own widgets reach the
// accessibility bus only once it is on, so its panel is found from the X
// server here.
TEST_F(PicturesDesktop, ThePermissionStepOnADesktopWithoutAccessibility) {
    startDesktop(false);
    if (IsSkipped() || HasFatalFailure()) return;
    startProgram();
    if (HasFatalFailure()) return;

    const std::optional<Framed> welcome = notchFromX();
    ASSERT_TRUE(welcome) << "no notch panel";
    ASSERT_TRUE(press(QStringLiteral("Return")));
    const std::optional<Framed> permission = notchFromX(welcome->window);
    ASSERT_TRUE(permission) << "the welcome panel stays";
    EXPECT_TRUE(picture(QStringLiteral("walkthrough-permission"), {*permission}));

    // Its default button: the desktop's accessibility switched on, the
    // settings page asked for, the check mark.
    ASSERT_TRUE(press(QStringLiteral("Return")));
    EXPECT_TRUE(waitUntil([&] { return !session_->asked().isEmpty(); }, 5s, 50ms));
    EXPECT_EQ(session_->asked(), QStringList{QStringLiteral("gnome-control-center universal-access")});
    // Shown for a second, then the first lesson follows.
    const std::optional<Framed> allowed = notchFromX(permission->window, 250ms);
    ASSERT_TRUE(allowed) << "the permission panel stays as it was";
    std::vector<Framed> shown{*allowed};
    // The bubble that says what was switched on, by the pointer.
    for (const ShownWindow& w : tipwell_->topLevelWindows(false)) {
        if (w.geometry.height() < 200 && w.geometry.top() > allowed->window.bottom()) shown.push_back(hintBubble(w.geometry));
    }
    EXPECT_EQ(shown.size(), 2u) << "no bubble about the switch";
    EXPECT_TRUE(picture(QStringLiteral("walkthrough-permission-allowed"), shown));
    // Switched on while it runs, the program's own windows are read by
    // assistive technologies too, without a new start.
    EXPECT_TRUE(widget(QStringLiteral("Click Back with your mouse"), 10s)) << described();
}

TEST_F(PicturesDesktop, EveryWalkthroughStepAndEveryPanelState) {
    startDesktop(true);
    if (IsSkipped() || HasFatalFailure()) return;
    startProgram();
    if (HasFatalFailure()) return;
    const QString lessonKey = testing::lessonKeyForXdotool(dpy_);
    ASSERT_FALSE(lessonKey.isEmpty());

    // --- the walkthrough, its texts as the program gives them

    ASSERT_TRUE(widget(QStringLiteral("Show me"), 10s)) << described();
    EXPECT_TRUE(picture(QStringLiteral("walkthrough-welcome"),
                        {walkthroughPanel(QStringLiteral("Meet Tipwell"), GlassPanelKind::notch).value_or(Framed{})}));
    ASSERT_TRUE(press(QStringLiteral("Return")));

    ASSERT_TRUE(widget(QStringLiteral("Click Back with your mouse"), 10s)) << described();
    EXPECT_TRUE(picture(QStringLiteral("walkthrough-try-it"),
                        {walkthroughPanel(QStringLiteral("Click Back with your mouse"), GlassPanelKind::card)
                             .value_or(Framed{})}));
    ASSERT_TRUE(clickWidget(QStringLiteral("Back"), QStringLiteral("push button")));
    const std::optional<AccessibleNode> bubble = widget(QStringLiteral("Alt+← Back"));
    ASSERT_TRUE(bubble) << "no lesson bubble:\n" << described();
    const std::optional<Framed> lessonCard =
        walkthroughPanel(QStringLiteral("Now press Alt+← instead"), GlassPanelKind::card);
    const std::optional<QRect> bubbleWindow = windowHolding(bubble->extents);
    ASSERT_TRUE(lessonCard && bubbleWindow);
    EXPECT_TRUE(picture(QStringLiteral("walkthrough-lesson"), {*lessonCard, lessonBubble(*bubbleWindow)}));

    ASSERT_TRUE(press(lessonKey));
    EXPECT_TRUE(picture(QStringLiteral("walkthrough-tried"),
                        {walkthroughPanel(QStringLiteral("Same click. No mouse."), GlassPanelKind::card).value_or(Framed{})}));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    ASSERT_TRUE(widget(QStringLiteral("Use it five times"))) << described();
    EXPECT_TRUE(picture(QStringLiteral("walkthrough-practice"),
                        {walkthroughPanel(QStringLiteral("Use it five times"), GlassPanelKind::card).value_or(Framed{})}));
    for (int done = 0; done < 5; ++done) {
        ASSERT_TRUE(widget(QStringLiteral("Press Alt+←   %1/5").arg(done))) << described();
        ASSERT_TRUE(press(lessonKey));
    }
    EXPECT_TRUE(picture(
        QStringLiteral("walkthrough-learned"),
        {walkthroughPanel(QStringLiteral("Learned. It goes quiet now"), GlassPanelKind::card).value_or(Framed{})}));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    EXPECT_TRUE(picture(
        QStringLiteral("walkthrough-mode"),
        {walkthroughPanel(QStringLiteral("How much should Tipwell talk?"), GlassPanelKind::card).value_or(Framed{})}));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    EXPECT_TRUE(picture(QStringLiteral("walkthrough-done"),
                        {walkthroughPanel(QStringLiteral("You're all set"), GlassPanelKind::notch).value_or(Framed{})}));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    ASSERT_TRUE(waitUntil([&] { return tipwell_->topLevelWindows(false).empty(); }, 5s, 50ms))
        << "a window of the walkthrough stays";

    // --- the panel, and a hint for a real click

    QString why;
    const std::optional<testing::TestApp> app = session_->launchTestApp(&why);
    ASSERT_TRUE(app) << why.toStdString();
    ASSERT_TRUE(openPanel());
    EXPECT_TRUE(panelPicture(QStringLiteral("home")));
    ASSERT_TRUE(closePanel());

    // The toolbar's "Save": its ⌃S is an everyday key, shown at the first
    // click; pressing it then counts as time saved.
    QImage before;
    const std::optional<Framed> hint = bubbleAfterClick(app->widgets.value(QStringLiteral("toolbarSave")).center(), &before);
    ASSERT_TRUE(hint) << "no bubble for a click on “Save”; the program said: " << tipwell_->output().toStdString();
    EXPECT_TRUE(picture(QStringLiteral("bubble"), {*hint}, before));
    ASSERT_TRUE(press(QStringLiteral("ctrl+s")));

    // A value of the wrong type in settings.json, as a hand edit leaves it:
    // the program reads the file again and names the key it ignores.
    QJsonObject edited = tipwell_->readJson(QStringLiteral("settings.json"));
    edited.insert(QStringLiteral("bubbleSeconds"), QStringLiteral("long"));
    QSaveFile file(tipwell_->store() + QStringLiteral("/settings.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(edited).toJson());
    ASSERT_TRUE(file.commit());
    ASSERT_TRUE(waitUntil([&] { return !hint || !windowHolding(hint->panel); }, 8s, 100ms)) << "the bubble stays";
    ASSERT_TRUE(openPanel());
    const std::optional<AccessibleNode> notice =
        tree_->waitFor(tipwell_->pid(), [](const AccessibleNode& n) { return n.name.contains(QStringLiteral("\"bubbleSeconds\"")); }, 5s);
    EXPECT_TRUE(notice) << described();
    EXPECT_TRUE(widget(QStringLiteral("Share card"))) << "no time saved for the pressed keys:\n" << described();
    EXPECT_TRUE(panelPicture(QStringLiteral("home-notice")));

    // The pack list, a built-in pack's page and the keys of one of its rows
    // waiting for new ones.
    ASSERT_TRUE(clickWidget(QStringLiteral("Shortcut packs")));
    ASSERT_TRUE(widget(QStringLiteral("Browser")));
    EXPECT_TRUE(panelPicture(QStringLiteral("packs")));
    ASSERT_TRUE(clickWidget(QStringLiteral("Browser")));
    ASSERT_TRUE(widget(QStringLiteral("Click the keys to change them"))) << described();
    EXPECT_TRUE(panelPicture(QStringLiteral("app")));
    const std::optional<AccessibleNode> keys = tree_->waitFor(
        tipwell_->pid(), [](const AccessibleNode& n) { return n.description == QStringLiteral("Change the keys"); }, 5s);
    ASSERT_TRUE(keys) << described();
    ASSERT_TRUE(click(keys->extents.center()));
    ASSERT_TRUE(tree_->waitFor(
        tipwell_->pid(),
        [](const AccessibleNode& n) { return n.description == QStringLiteral("Press the new shortcut, or Esc to cancel"); },
        5s))
        << described();
    EXPECT_TRUE(panelPicture(QStringLiteral("key-capture")));
    ASSERT_TRUE(press(QStringLiteral("Escape")));

    // A pack that is off as it comes, at the end of the list.
    ASSERT_TRUE(clickWidget(QStringLiteral("Back to Packs"), QStringLiteral("push button")));
    std::optional<AccessibleNode> off = widget(QStringLiteral("Vimium (add-on)"));
    const std::optional<Framed> list = trayPanel();
    ASSERT_TRUE(off && list) << described();
    ASSERT_TRUE(session_->xdotool({QStringLiteral("mousemove"), QString::number(list->panel.center().x()),
                                   QString::number(list->panel.center().y())}));
    for (int turn = 0; turn < 20 && off && off->extents.bottom() > list->panel.bottom() - 80; ++turn) {
        ASSERT_TRUE(session_->xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"),
                                       QStringLiteral("5")}));
        off = widget(QStringLiteral("Vimium (add-on)"));
    }
    ASSERT_TRUE(clickWidget(QStringLiteral("Vimium (add-on)")));
    ASSERT_TRUE(widget(QStringLiteral("Hints for this app are off"))) << described();
    EXPECT_TRUE(panelPicture(QStringLiteral("app-off")));
    ASSERT_TRUE(clickWidget(QStringLiteral("Back to Packs"), QStringLiteral("push button")));
    ASSERT_TRUE(clickWidget(QStringLiteral("Back to Home"), QStringLiteral("push button")));

    // Teaching from the footer: its row says how to go on.
    ASSERT_TRUE(clickWidget(QStringLiteral("Teach a shortcut"), QStringLiteral("push button")));
    ASSERT_TRUE(widget(QStringLiteral("Teaching… click a button (Esc cancels)"))) << described();
    // Its prompt follows the pointer off the panel.
    const QPoint aside(400, 600);
    ASSERT_TRUE(session_->xdotool(
        {QStringLiteral("mousemove"), QString::number(aside.x()), QString::number(aside.y())}));
    std::optional<Framed> prompt;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const ShownWindow& w : tipwell_->topLevelWindows(false)) {
                if (w.geometry.height() < 200 && w.geometry.adjusted(-40, -40, 40, 40).contains(aside)) {
                    prompt = hintBubble(w.geometry);
                }
            }
            return prompt.has_value();
        },
        3s, 50ms))
        << "no teach prompt by the pointer";
    EXPECT_TRUE(panelPicture(QStringLiteral("teaching")));
    prompt = hintBubble(windowHolding(prompt->panel).value_or(QRect()));
    EXPECT_TRUE(picture(QStringLiteral("bubble-teach"), {*prompt}));
    ASSERT_TRUE(press(QStringLiteral("Escape")));
    EXPECT_TRUE(widget(QStringLiteral("Teach a shortcut"), 5s, QStringLiteral("push button"))) << described();

    // The share card: the day's picture in Downloads, and the panel says so.
    // Once the bubble that said teaching ended has gone: it follows the
    // pointer, onto the panel too.
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::vector<ShownWindow> shown = tipwell_->topLevelWindows(false);
            return std::none_of(shown.begin(), shown.end(), [](const ShownWindow& w) { return w.geometry.height() < 200; });
        },
        8s, 100ms));
    if (!widget(QStringLiteral("Share card"), 1s)) {
        ASSERT_TRUE(openPanel());
    }
    ASSERT_TRUE(clickWidget(QStringLiteral("Share card")));
    const QString name = QStringLiteral("Tipwell-card-") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                         QStringLiteral(".png");
    QImage card;
    ASSERT_TRUE(waitUntil(
        [&] {
            card = QImage(tipwell_->downloads() + u'/' + name);
            return !card.isNull();
        },
        5s, 50ms));
    EXPECT_FALSE(test::saveArtifact(card, QStringLiteral("desktop-share-card")).isEmpty());
    EXPECT_TRUE(widget(QStringLiteral("Saved ") + name + QStringLiteral(" to Downloads"))) << described();
    EXPECT_TRUE(panelPicture(QStringLiteral("share-card")));

    // The walkthrough again from the footer: the notch panel shown a second
    // time, over the desktop as it is now. Esc skips to its closing step.
    ASSERT_TRUE(clickWidget(QStringLiteral("Walkthrough"), QStringLiteral("push button")));
    ASSERT_TRUE(widget(QStringLiteral("Show me"), 10s)) << described();
    EXPECT_TRUE(picture(QStringLiteral("walkthrough-again"),
                        {walkthroughPanel(QStringLiteral("Meet Tipwell"), GlassPanelKind::notch).value_or(Framed{})}));
    ASSERT_TRUE(press(QStringLiteral("Escape")));
    ASSERT_TRUE(widget(QStringLiteral("You're all set"))) << described();
    ASSERT_TRUE(press(QStringLiteral("Return")));
    EXPECT_TRUE(waitUntil([&] { return tipwell_->topLevelWindows(false).empty(); }, 5s, 50ms))
        << "a window of the walkthrough stays";
}

}  // namespace
}  // namespace tipwell
