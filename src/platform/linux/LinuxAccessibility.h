#pragma once
// The accessibility interface on AT-SPI 2: element handles over AT-SPI
// objects, attributes in the program's vocabulary (roles through
// AtspiRoles, key bindings through AtspiKeyBinding), the element at a screen
// point, the focus (followed from focus events), and the trust check.
// Every request runs on the AT-SPI worker thread with a short timeout.

#include "platform/Accessibility.h"

#include <QPointF>
#include <QRect>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace tipwell {

class AtspiWorker;

class LinuxAccessibility final : public Accessibility {
public:
    // What the window side knows and AT-SPI does not.
    struct Windows {
        // The process of the top window under a global point.
        std::function<std::optional<qint32>(QPointF)> pidAt;
        // The bounds of the top window of a process under a global point.
        std::function<std::optional<QRect>(qint32, QPointF)> boundsAt;
        // The process of the active window.
        std::function<std::optional<qint32>()> activePid;
    };

    LinuxAccessibility(std::shared_ptr<AtspiWorker> worker, Windows windows);
    ~LinuxAccessibility() override;

    AXError copyAttributeValue(const AXElement& element, const QString& attribute, AXValue& out) override;
    AXError setAttributeValue(const AXElement& element, const QString& attribute, const AXValue& value) override;
    AXError copyElementAtPosition(const AXElement& root, float x, float y, AXElement& out) override;
    AXElement application(qint32 pid) override;
    AXElement systemWide() override;
    AXError setMessagingTimeout(const AXElement& element, double seconds) override;
    AXError pid(const AXElement& element, qint32& out) override;
    bool isProcessTrusted(bool prompt) override;

    // True while the element with the keyboard focus is a password field
    // (read on the event tap's thread).
    bool secureFocus() const { return secureFocus_->load(std::memory_order_relaxed); }

    // Another application's window became active (nothing: none is): the
    // focus followed is now the focused element of that application, looked
    // up when it is not the one followed already. A password field of the one
    // before no longer has the keyboard (its application may have quit without
    // a focus event), and one that kept its focus in the background has it
    // again. Also called once at start, for the focus there already is.
    void activeApplicationChanged(std::optional<qint32> pid);

    struct State;  // lives on the worker

private:
    std::shared_ptr<AtspiWorker> worker_;
    std::shared_ptr<State> state_;
    std::shared_ptr<std::atomic<bool>> secureFocus_ = std::make_shared<std::atomic<bool>>(false);
    std::atomic<double> globalTimeout_{defaultMessagingTimeout};
    AXElement systemWide_;
};

}  // namespace tipwell
