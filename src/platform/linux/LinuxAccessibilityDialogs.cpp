// A dialog's default and cancel buttons.
#include "platform/linux/LinuxAccessibilityState.h"

#include "platform/linux/CancelWords.h"

#include <QTimer>

namespace tipwell {

using namespace AtspiDetail;
using namespace std::chrono_literals;

auto LinuxAccessibility::State::dialogButtonsOf(const AtspiObject& window) -> DialogButtons {
    const auto now = Clock::now();
    auto kept = dialogButtons.constFind(window);
    if (kept != dialogButtons.constEnd() && now - kept->at < dialogButtonsKept) return *kept;
    DialogButtons found{{}, now, true};
    findBelow(
        window, defaultButtonDepth, defaultButtonBudget, {AtspiRequest::role, AtspiRequest::state},
        [&](const AtspiObject& o) {
            const auto r = rawRole(o);
            if (r && r->ok() && r->value == ATSPI_ROLE_PUSH_BUTTON) {
                const auto s = states(o);
                found.buttons.append(DefaultButtons::Button{o, s && s->ok() ? s->value : 0});
            }
            return false;
        },
        [&](const AtspiObject& o) {
            const auto r = rawRole(o);
            return r && r->ok() && holdsDialogButtons(r->value);
        },
        true, 50);
    found.complete = !client.incomplete();
    if (!found.complete) return found;  // not kept: it may lack some
    if (dialogButtons.size() > 200) dialogButtons.clear();
    dialogButtons.insert(window, found);
    return found;
}

auto LinuxAccessibility::State::defaultButtonOf(const AtspiObject& window, bool atActivation)
    -> std::optional<AtspiObject> {
    const DialogButtons read = dialogButtonsOf(window);
    return defaultButtons.read(window, read.buttons, read.complete, atActivation);
}

auto LinuxAccessibility::State::isDialog(const AtspiObject& window) -> bool {
    const auto m = run<AtspiRoles::Mapped>([&] { return mapped(window); });
    return m.ok() && m.value.subrole == QLatin1String("AXDialog");
}

auto LinuxAccessibility::State::cancelButtonOf(const AtspiObject& window) -> std::optional<AtspiObject> {
    if (!isDialog(window)) return std::nullopt;
    const DialogButtons read = dialogButtonsOf(window);
    QList<AtspiObject> buttons;
    for (const auto& b : read.buttons) buttons.append(b.object);
    prefetch(buttons, {AtspiRequest::name});
    const QSet<QString>& words = CancelWords::ofUser();
    for (const AtspiObject& button : buttons) {
        const auto n = run<QString>([&] { return text(button, AtspiRequest::name); });
        if (n.ok() && words.contains(CancelWords::key(n.value))) return button;
    }
    return std::nullopt;
}

auto LinuxAccessibility::State::windowActivated(const QDBusMessage& message) -> void {
    const AtspiObject window{message.service(), message.path()};
    if (window.isNull() || isApplication(window)) return;
    if (!activatedWindow) QTimer::singleShot(0, listener.get(), [this] { readActivatedDialog(); });
    activatedWindow = window;
}

auto LinuxAccessibility::State::readActivatedDialog() -> void {
    const auto window = std::exchange(activatedWindow, std::nullopt);
    if (!window) return;
    client.beginTask(150, Clock::now() + 300ms, 0);
    if (isDialog(*window)) defaultButtonOf(*window, true);
}

}  // namespace tipwell
