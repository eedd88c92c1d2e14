#pragma once
// An application's window brought to the front before it is clicked: an
// application started after it covers it otherwise, and the clicks would be
// measured in its name.

#include "DesktopSession.h"

#include "engine/AX.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <algorithm>
#include <chrono>

namespace tipwell::bench {

// Empty when the window of `pid` is in front and nothing covers `targets`;
// else why not.
inline QString bringToFront(testing::DesktopSession& session, qint64 pid, const QList<QPointF>& targets) {
    using namespace std::chrono_literals;
    const auto window = session.windowOf(pid);
    if (!window ||
        !session.xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window->id)}))
        return QStringLiteral("the application's window could not be brought to the front");
    const bool uncovered = testing::waitUntil(
        [&] {
            return std::all_of(targets.cbegin(), targets.cend(),
                               [&](const QPointF& at) { return AX::windowOwner(at) == AX::Under::app(qint32(pid)); });
        },
        3s, 100ms);
    return uncovered ? QString() : QStringLiteral("another window covers the places to click");
}

}  // namespace tipwell::bench
