// Text from other programs and pack files never widens the panel: a word
// longer than the line (a file name, an element's name) breaks inside
// itself, and every control stays on the panel.

#include "panel/MenuBarView.h"

#include "FakeCore.h"
#include "PanelTestSupport.h"
#include "support/Artifacts.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

namespace tipwell {
namespace {

using test::child;
using test::FakeCore;
using test::settle;

const QString longFile = QStringLiteral("my_vscode_keybindings_exported_from_work_laptop_v2_final.json");

TEST(LongText, AWordLongerThanTheLineNeverWidensThePanel) {
    struct Case {
        const char* name;
        std::function<void(AppState&)> set;
        const char* label;  // the label that carries the long text
    };
    const Case cases[] = {
        {"error", [](AppState& s) { s.setPackErrors({longFile + QStringLiteral(": Unexpected token at line 3")}); },
         "errorLine"},
        {"inspector",
         [](AppState& s) {
             s.setLastInspected(QStringLiteral("AXButton “") + QString(90, u'W') + QStringLiteral("” in ") + longFile);
         },
         "inspectedText"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCore core;
        core.appState.setTrusted(true);
        c.set(core.appState);
        MenuBarView view(core, PanelPageFactories::standard());
        view.show();
        settle();
        QCoreApplication::processEvents();
        settle();
        EXPECT_LE(view.minimumSizeHint().width(), MenuBarView::panelWidth);
        EXPECT_EQ(view.width(), MenuBarView::panelWidth);
        auto* label = child<QLabel>(view, c.label);
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->text().contains(longFile) || label->text().contains(QString(90, u'W')));
        // Every control and text of the page lies inside the panel.
        for (QWidget* w : view.findChildren<QWidget*>()) {
            if (!w->isVisibleTo(&view) || w->width() == 0) continue;
            const QRect r(w->mapTo(&view, QPoint(0, 0)), w->size());
            if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w)) {
                EXPECT_LE(r.right(), MenuBarView::panelWidth - 1) << w->objectName().toStdString();
                EXPECT_GE(r.left(), 0) << w->objectName().toStdString();
            }
        }
        // The long text takes as many lines as it needs (selectable text is
        // QLabel's, which breaks at spaces only).
        if (!(label->textInteractionFlags() & Qt::TextSelectableByMouse))
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        test::saveArtifact(view.grab().toImage(), QStringLiteral("panel-long-%1").arg(QLatin1String(c.name)));
    }
}

}  // namespace
}  // namespace tipwell
