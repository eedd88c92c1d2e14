// Within a read scope the accessibility worker tells along what it knows of
// an element and of the elements above it, answers a prefetch of several
// elements' places at once, and a handle carries its process: what a click's
// reading finds there must be what questions asked one by one, each a task
// of its own, find.

#include "DesktopSession.h"
#include "DesktopSessionSuite.h"

#include "engine/AX.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxAccessibility.h"
#include "platform/linux/LinuxBackend.h"

#include <gtest/gtest.h>

namespace tipwell {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSessionSuite;
using testing::waitUntil;

class ScopeReads : public DesktopSessionSuite<ScopeReads> {
protected:
    static void SetUpTestSuite() {
        if (startDesktop()) startBackend();
    }

    static void TearDownTestSuite() {
        if (session_) session_->stopTestApps();
        stopDesktop();
    }
};

// What a click's reading of an element tells, field by field.
QString described(const ElementInfo& i) {
    const auto text = [](const std::optional<QString>& s) { return s.value_or(QStringLiteral("-")); };
    return QStringList{i.role,
                       text(i.subrole),
                       text(i.title),
                       text(i.detail),
                       text(i.help),
                       i.parentLabels.join(u','),
                       text(i.domId),
                       text(i.bundleId),
                       text(i.appName),
                       QString::number(i.pid),
                       i.ancestorRoles.join(u','),
                       i.ancestorSubroles.join(u','),
                       i.isDefaultButton ? QStringLiteral("default") : QStringLiteral("-"),
                       i.isCancelButton ? QStringLiteral("cancel") : QStringLiteral("-")}
        .join(u'|');
}

QString framed(const std::optional<QRectF>& f) {
    if (!f) return QStringLiteral("none");
    return QStringLiteral("%1,%2 %3x%4").arg(f->x()).arg(f->y()).arg(f->width()).arg(f->height());
}

// Everything a press reads of a point: the element, its reading, its
// window and where the window's children lie.
struct Reading {
    std::optional<AXElement> element;
    QString info;
    std::optional<AXElement> window;
    QString windowFrame;
    QStringList childFrames;
};

Reading readAt(QPointF at, bool prefetched) {
    Reading r;
    r.element = AX::element(at);
    if (!r.element) return r;
    r.info = described(AX::read(AX::actionable(*r.element, at)));
    r.window = AX::window(*r.element);
    if (!r.window) return r;
    r.windowFrame = framed(AX::frame(*r.window));
    const QList<AXElement> children = AX::children(*r.window);
    if (prefetched) {
        Platform::current().accessibility->prefetch(children,
                                                    {QStringLiteral("AXPosition"), QStringLiteral("AXSize")});
    }
    for (const AXElement& child : children) r.childFrames.append(framed(AX::frame(child)));
    return r;
}

TEST_F(ScopeReads, AReadInAScopeAgreesWithQuestionsAskedOneByOne) {
    ASSERT_TRUE(backend_->accessibility().isProcessTrusted(true));
    QString why;
    const auto app = session_->launchTestApp(&why);
    ASSERT_TRUE(app) << why.toStdString();
    const QPointF save(app->save.center());
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto e = AX::element(save);
            return e && AX::role(*e) == QLatin1String("AXButton");
        },
        10s, 50ms));

    struct Case {
        const char* name;
        QRect place;
    };
    const std::vector<Case> cases = {
        {"a push button", app->save},
        {"a text field", app->name},
        {"a toolbar button", app->toolbarButton},
        {"a check box", app->widgets.value(QStringLiteral("wrap"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.place.isEmpty());
        const QPointF at(c.place.center());
        const Reading apart = readAt(at, false);
        ASSERT_TRUE(apart.element);
        ASSERT_TRUE(apart.window);
        Reading scoped;
        {
            const Accessibility::ReadScope read(3.0);
            scoped = readAt(at, true);
            EXPECT_FALSE(read.expired());
        }
        ASSERT_TRUE(scoped.element);
        EXPECT_TRUE(*scoped.element == *apart.element);
        EXPECT_EQ(scoped.info, apart.info);
        ASSERT_TRUE(scoped.window);
        EXPECT_TRUE(*scoped.window == *apart.window);
        EXPECT_EQ(scoped.windowFrame, apart.windowFrame);
        EXPECT_EQ(scoped.childFrames, apart.childFrames);
        EXPECT_FALSE(apart.childFrames.isEmpty());
    }
}

}  // namespace
}  // namespace tipwell
