// The lesson card through its three lessons in one walkthrough, at the
// card's width and with the keys as the program spells them: one height from
// the first lesson's click to the mode choice, the texts and buttons at the
// same places, and nothing cut short in any state.

#include "WalkthroughFixture.h"

#include "model/KeyDisplay.h"
#include "model/Settings.h"
#include "model/Shortcut.h"
#include "platform/EventTapSource.h"
#include "support/Artifacts.h"
#include "ui/KeyComboView.h"
#include "walkthrough/LessonKeyCap.h"
#include "walkthrough/ModeTile.h"
#include "walkthrough/OnboardingCardView.h"

#include <QPainter>

#include <functional>
#include <vector>

namespace tipwell {
namespace {

using test::WalkthroughFixture;

QRect inView(const QWidget* widget, const QWidget* view) { return {widget->mapTo(view, QPoint(0, 0)), widget->size()}; }

// Every shown part lies inside the card and has the room its text needs at
// the size it is drawn.
void expectWholeInside(QWidget* view) {
    for (QWidget* widget : view->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(view)) continue;
        const QRect rect = inView(widget, view);
        EXPECT_TRUE(view->rect().contains(rect)) << widget->metaObject()->className() << " "
                                                 << widget->objectName().toStdString() << " at " << rect.x() << ","
                                                 << rect.y() << " " << rect.width() << "x" << rect.height();
        if (auto* text = dynamic_cast<BrandText*>(widget)) {
            if (text->style().wrap) {
                EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->text().toStdString();
            } else {
                EXPECT_GE(text->width(), text->sizeHint().width()) << text->text().toStdString();
                EXPECT_GE(text->height(), text->sizeHint().height()) << text->text().toStdString();
            }
        } else if (auto* tile = dynamic_cast<ModeTile*>(widget)) {
            EXPECT_GE(tile->height(), tile->heightForWidth(tile->width())) << tile->name().toStdString();
        } else if (dynamic_cast<QAbstractButton*>(widget) || dynamic_cast<KeyComboView*>(widget) ||
                   dynamic_cast<LessonKeyCap*>(widget)) {
            EXPECT_GE(widget->width(), widget->sizeHint().width()) << widget->objectName().toStdString();
            EXPECT_GE(widget->height(), widget->sizeHint().height()) << widget->objectName().toStdString();
        }
    }
}

// The first shown widget of a type whose text is `text`.
template <typename T>
T* shownWithText(QWidget* view, const QString& text) {
    for (T* widget : test::widgetsOf<T>(view)) {
        if (widget->isVisibleTo(view) && widget->text() == text) return widget;
    }
    return nullptr;
}

class LessonCardHeightTest : public WalkthroughFixture {
protected:
    struct State {
        const char* name;
        std::function<void(OnboardingController&)> act;
        Step step;
    };

    // The lessons one after the other as a person goes through them, and back.
    static std::vector<State> walk() {
        return {
            {"tryit", {}, Step::tryIt},
            {"tryit-clicked", [](OnboardingController& c) { c.tryHint(); }, Step::tryIt},
            {"tryit-tried", [](OnboardingController& c) { c.globalKeyDown(123, EventFlags::option, false); },
             Step::tryIt},
            {"practice-0", [](OnboardingController& c) { c.primary(); }, Step::practice},
            {"practice-3", [](OnboardingController& c) { for (int i = 0; i < 3; ++i) c.practiceOnce(); },
             Step::practice},
            {"practice-5", [](OnboardingController& c) { for (int i = 0; i < 2; ++i) c.practiceOnce(); },
             Step::practice},
            {"mode", [](OnboardingController& c) { c.primary(); }, Step::mode},
            {"mode-strict", [](OnboardingController& c) { c.chooseMode(true); }, Step::mode},
            {"mode-no-key", [](OnboardingController& c) { c.state().setModeShortcut(std::nullopt); }, Step::mode},
            {"practice-again", [](OnboardingController& c) { c.back(); }, Step::practice},
            {"tryit-again", [](OnboardingController& c) { c.back(); }, Step::tryIt},
        };
    }
};

TEST_F(LessonCardHeightTest, KeepsOneHeightAndItsPlacesThroughTheLessons) {
    const Settings defaults;
    state.setTrusted(true);
    state.setModeShortcut(Shortcut::parse(defaults.modeShortcut)->plussed());
    ASSERT_EQ(KeyDisplay::prose(*state.modeShortcut()), QStringLiteral("Ctrl+Alt+Super+K"));
    OnboardingController& c = shown(QStringLiteral("tryIt"));

    std::optional<int> height;
    std::optional<int> titleTop;
    std::optional<int> continueBottom;
    for (const State& s : walk()) {
        SCOPED_TRACE(s.name);
        if (s.act) s.act(c);
        ASSERT_EQ(c.flow().step, s.step);
        settle();
        GlassPanel* card = c.card();
        ASSERT_NE(card, nullptr);
        QWidget* view = card->content();
        // Measured, not animated: the height the card fits at its width.
        const int fitting = view->heightForWidth(OnboardingCardView::width);
        if (!height) height = fitting;
        EXPECT_EQ(fitting, *height);
        EXPECT_EQ(card->panelGeometry().width(), OnboardingCardView::width);
        EXPECT_EQ(card->panelGeometry().height(), *height);
        EXPECT_EQ(view->height(), *height);
        expectWholeInside(view);

        // The lesson's title starts at one place; the Continue button, where
        // a lesson shows it, ends at one place.
        QWidget* title = nullptr;
        for (QWidget* candidate : view->findChildren<QWidget*>(QStringLiteral("lessonTitle"))) {
            if (candidate->isVisibleTo(view)) title = candidate;
        }
        ASSERT_NE(title, nullptr);
        if (!titleTop) titleTop = inView(title, view).top();
        EXPECT_EQ(inView(title, view).top(), *titleTop);
        if (QAbstractButton* next = shownWithText<QAbstractButton>(view, QStringLiteral("Continue"))) {
            if (!continueBottom) continueBottom = inView(next, view).bottom();
            EXPECT_EQ(inView(next, view).bottom(), *continueBottom);
        }
        const QImage grab = card->grab().toImage();
        QImage picture(grab.size(), QImage::Format_RGB32);
        picture.fill(QColor(0x6b, 0x74, 0x82));
        QPainter(&picture).drawImage(0, 0, grab);
        EXPECT_FALSE(test::saveArtifact(picture, QStringLiteral("lesson-card-") + QLatin1String(s.name)).isEmpty());
    }
    EXPECT_TRUE(continueBottom.has_value());
}

// Opened at a later lesson (the lessons before it never shown), the card is
// as tall as it is when the walkthrough gets there.
TEST_F(LessonCardHeightTest, OpensAtEveryLessonAtTheSameHeight) {
    state.setTrusted(true);
    state.setModeShortcut(Shortcut::parse(Settings().modeShortcut)->plussed());
    std::optional<int> height;
    for (const char* step : {"mode", "practice", "tryIt"}) {
        SCOPED_TRACE(step);
        OnboardingController& c = shown(QString::fromLatin1(step));
        settle();
        ASSERT_NE(c.card(), nullptr);
        const int fitting = c.card()->fittingHeight();
        if (!height) height = fitting;
        EXPECT_EQ(fitting, *height);
        EXPECT_EQ(c.card()->panelGeometry().height(), *height);
        expectWholeInside(c.card()->content());
        controller.reset();
        flushDeletes();
    }
}

}  // namespace
}  // namespace tipwell
