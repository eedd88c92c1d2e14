#include "platform/linux/AtspiValueReads.h"

#include "model/AXNames.h"
#include "platform/linux/AtspiFocus.h"
#include "platform/linux/AtspiMenus.h"

#include <QUrl>

#include <algorithm>

namespace tipwell {

using namespace AtspiDetail;
using namespace std::chrono_literals;

auto AtspiValueReads::value(const AtspiObject& o) -> std::optional<Result> {
    const auto r = session_.rawRole(o);
    if (!r) return std::nullopt;
    if (!r->ok()) return Result{r->error, {}};
    // A password field's text is never read.
    if (r->value == ATSPI_ROLE_PASSWORD_TEXT) return Result{AXError::noValue, {}};
    const AtspiAnswer* i = session_.ask(o, AtspiRequest::interfaces);
    if (!i) return std::nullopt;
    const QStringList interfaces = AtspiValues::strings(i).value_or(QStringList());
    if (interfaces.contains(QLatin1String("org.a11y.atspi.Text"))) {
        const AtspiAnswer* count = session_.ask(o, AtspiRequest::characterCount);
        if (!count) return std::nullopt;
        if (!count->ok()) return Result{errorOf(*count), {}};
        const std::int64_t n = std::clamp<std::int64_t>(AtspiValues::integer(count).value_or(0), 0, 4096);
        if (n == 0) return Result{AXError::success, AXValue(QString())};
        const AtspiAnswer* a = session_.ask(o, AtspiRequest::text, n);
        if (!a) return std::nullopt;
        if (!a->ok()) return Result{errorOf(*a), {}};
        return Result{AXError::success, AXValue(AtspiValues::string(a).value_or(QString()))};
    }
    if (interfaces.contains(QLatin1String("org.a11y.atspi.Value"))) {
        const AtspiAnswer* a = session_.ask(o, AtspiRequest::currentValue);
        if (!a) return std::nullopt;
        if (!a->ok()) return Result{errorOf(*a), {}};
        if (const auto n = AtspiValues::number(a)) return Result{AXError::success, AXValue(*n)};
        return Result{AXError::noValue, {}};
    }
    if (r->value == ATSPI_ROLE_LABEL || r->value == ATSPI_ROLE_STATIC) {
        const auto n = session_.text(o, AtspiRequest::name);
        if (!n) return std::nullopt;
        if (!n->ok()) return Result{n->error, {}};
        return Result{AXError::success, AXValue(n->value)};
    }
    return Result{AXError::noValue, {}};
}

auto AtspiValueReads::url(const AtspiObject& o) -> std::optional<Result> {
    const auto r = session_.rawRole(o);
    if (!r) return std::nullopt;
    if (!r->ok()) return Result{r->error, {}};
    std::vector<std::optional<Got<QString>>> answers;
    if (r->value == ATSPI_ROLE_DOCUMENT_WEB) {
        // Firefox names a page's address "DocURL", Chromium "URI" (and
        // answers "" for the other): both asked in one round.
        answers = {session_.text(o, AtspiRequest::documentUrl, 0), session_.text(o, AtspiRequest::documentUrl, 1)};
    } else if (r->value == ATSPI_ROLE_LINK) {
        answers = {session_.text(o, AtspiRequest::uri)};
    } else {
        return Result{AXError::attributeUnsupported, {}};
    }
    if (std::any_of(answers.begin(), answers.end(), [](const auto& a) { return !a; })) return std::nullopt;
    for (const auto& t : answers) {
        if (!t->ok() || t->value.isEmpty()) continue;
        const QUrl parsed(t->value, QUrl::StrictMode);
        if (parsed.isValid()) return Result{AXError::success, AXValue(parsed)};
    }
    const AXError error = answers.front()->error;
    if (answers.front()->ok() || error == AXError::attributeUnsupported) return Result{AXError::noValue, {}};
    return Result{error, {}};
}

auto AtspiValueReads::applicationAttribute(const AtspiObject& app, Attr attr) -> std::optional<Result> {
    switch (attr) {
    case Attr::role: return Result{AXError::success, AXValue(AXRole::application())};
    case Attr::title: {
        const auto n = session_.text(app, AtspiRequest::name);
        if (!n) return std::nullopt;
        if (!n->ok()) return Result{n->error, {}};
        return Result{AXError::success, AXValue(n->value)};
    }
    case Attr::parent: return Result{AXError::noValue, {}};
    case Attr::children:
    case Attr::windows: {
        const auto c = session_.children(app, 200);
        if (!c) return std::nullopt;
        if (!c->ok()) return Result{c->error, {}};
        return Result{AXError::success, session_.elements(c->value)};
    }
    case Attr::menuBar: {
        const auto bar = menus_.menuBarIn(app);
        if (!bar) return Result{AXError::noValue, {}};
        return Result{AXError::success, AXValue(session_.wrap(*bar))};
    }
    case Attr::focusedWindow: {
        const auto w = focus_.activeWindow(app);
        if (!w) return Result{AXError::noValue, {}};
        return Result{AXError::success, AXValue(session_.wrap(*w))};
    }
    case Attr::focusedElement: {
        const auto f = focus_.focusedIn(app);
        if (!f) return Result{AXError::noValue, {}};
        return Result{AXError::success, AXValue(session_.wrap(*f))};
    }
    default:
        return Result{AXError::attributeUnsupported, {}};
    }
}

}  // namespace tipwell
