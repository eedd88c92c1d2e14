#pragma once
// The accessibility interface on AT-SPI 2, spoken over D-Bus: element
// handles over AT-SPI objects, attributes in the program's vocabulary (roles
// through AtspiRoles, key bindings through AtspiKeyBinding), the element at a
// screen point (popups first, then the window there), the focus (followed
// from focus events), whether a key went to a password field, and the trust
// check. Every request runs on the accessibility worker with a short timeout;
// the requests one answer needs go out together.

#include "platform/Accessibility.h"

#include <QList>
#include <QPointF>
#include <QRect>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tipwell {

class AtspiWorker;
class KeyPrivacy;

class LinuxAccessibility final : public Accessibility {
public:
    // What the window side knows and AT-SPI does not.
    struct Windows {
        struct TopWindow {
            std::optional<qint32> pid;
            QRect bounds;
            bool popup = false;  // a menu, list or tooltip the window manager does not manage
            // The application's own X window there, inside the frame (GTK 4
            // places its elements from its origin), and under a popup the
            // process's front-most managed window, which the popup belongs to.
            quint64 client = 0;
            quint64 owner = 0;
            // The process's other windows under the point, below this one.
            QList<QRect> beneath = {};
        };
        // The front-most window under a global point (of that process, when
        // one is given).
        std::function<std::optional<TopWindow>(QPointF, std::optional<qint32>)> topWindowAt;
        // The same, read from the server now rather than from the last read
        // of the windows (which the window events heard so far keep).
        std::function<std::optional<TopWindow>(QPointF, std::optional<qint32>)> topWindowNow;
        // Where an X window lies on the screen, without frame or border.
        std::function<std::optional<QRect>(quint64)> placeOf;
        // An X window's title.
        std::function<std::optional<QString>(quint64)> titleOf;
        // The process of the active window.
        std::function<std::optional<qint32>()> activePid;
        // The active window's title.
        std::function<std::optional<QString>()> activeTitle;
    };

    LinuxAccessibility(std::shared_ptr<AtspiWorker> worker, Windows windows);
    ~LinuxAccessibility() override;

    AXError copyAttributeValue(const AXElement& element, const QString& attribute, AXValue& out) override;
    std::vector<std::pair<AXError, AXValue>> copyMultipleAttributeValues(
        const AXElement& element, const std::vector<QString>& attributes) override;
    std::vector<std::vector<std::pair<AXError, AXValue>>> copyAttributeValuesOfElements(
        const std::vector<AXElement>& elements, const std::vector<QString>& attributes) override;
    // Within a read scope, fetches them in one task and one round and keeps
    // the answers for the scope's questions.
    void prefetch(const QList<AXElement>& elements, const std::vector<QString>& attributes) override;
    AXError setAttributeValue(const AXElement& element, const QString& attribute, const AXValue& value) override;
    AXError copyElementAtPosition(const AXElement& root, float x, float y, AXElement& out) override;
    AXElement application(qint32 pid) override;
    AXElement systemWide() override;
    AXError setMessagingTimeout(const AXElement& element, double seconds) override;
    AXError pid(const AXElement& element, qint32& out) override;
    bool isProcessTrusted(bool prompt) override;

    // Whether a key typed at the X server time `serverTime` went to a password
    // field. Waits (on the event tap's thread) until the focus is known past
    // that moment, at most about a second; a key that cannot be judged in
    // time counts as private.
    bool keyIsPrivate(std::uint32_t serverTime);
    // The element with the keyboard focus is a password field, as far as the
    // focus events heard so far tell.
    bool secureFocus() const;

    // Another application's window became active (nothing: none is): the
    // focus followed is now the focused element of that application, looked
    // up when it is not the one followed already. A password field of the one
    // before no longer has the keyboard (its application may have quit without
    // a focus event), and one that kept its focus in the background has it
    // again. Also called once at start, for the focus there already is.
    void activeApplicationChanged(std::optional<qint32> pid);

    // How many requests went to other applications over the accessibility
    // bus so far (every backend of this process).
    static std::uint64_t requestCount();

    struct State;  // lives on the worker

private:
    // The deadline and timeout of one request from this thread.
    struct Limits {
        int requestMs;
        std::chrono::steady_clock::time_point deadline;
        std::uint64_t scope;
    };
    Limits limits(const AXElement* element, int slowest = 4) const;

    std::shared_ptr<AtspiWorker> worker_;
    std::shared_ptr<State> state_;
    std::shared_ptr<KeyPrivacy> privacy_;
    std::atomic<double> globalTimeout_{defaultMessagingTimeout};
    AXElement systemWide_;
};

}  // namespace tipwell
