// What the engine reads around an element on a web page that names little
// of itself: the buttons over it, the page's ids and classes above it.
#include "engine/AX.h"

#include "engine/AXDetail.h"
#include "model/AXNames.h"

#include <functional>

namespace tipwell::AX {

using namespace Detail;

QStringList buttons(const AXElement& over) {
    QStringList labels;
    const std::optional<QRectF> area = frame(over);
    if (!area || !(area->width() > 0) || !(area->height() > 0)) return labels;

    AXElement scope = over;
    for (int i = 0; i < 3; ++i) {
        std::optional<AXElement> parent = parentOf(scope);
        if (!parent || role(*parent) == AXRole::webArea()) break;
        scope = *parent;
    }

    int visited = 0;
    std::function<void(const AXElement&, int)> scan = [&](const AXElement& node, int depth) {
        if (depth > 4 || visited > 79) return;
        for (const AXElement& child : children(node)) {
            if (++visited >= 80) return;
            if (role(child) == AXRole::button()) {
                const std::optional<QRectF> f = frame(child);
                if (f && contains(*area, f->center())) {
                    std::optional<QString> label = nonBlank(child, AXAttribute::title());
                    if (!label) label = nonBlank(child, AXAttribute::description());
                    if (label) {
                        labels.append(*label);
                        continue;
                    }
                }
            }
            scan(child, depth + 1);
        }
    };
    scan(scope, 0);
    return labels;
}

QStringList pageIds(const AXElement& above, int levels) {
    QStringList ids;
    AXElement current = above;
    for (int i = 0; i < levels; ++i) {
        std::optional<AXElement> parent = parentOf(current);
        if (!parent) break;
        if (std::optional<QString> id = nonBlank(*parent, AXAttribute::domIdentifier())) ids.append(*id);
        current = *parent;
    }
    return ids;
}

namespace {

void appendClasses(const AXElement& e, QStringList& out) {
    AXValue v;
    if (ax().copyAttributeValue(e, AXAttribute::domClassList(), v) != AXError::success) return;
    const AXValue::List* list = v.list();
    if (!list) return;
    QStringList classes;
    for (const AXValue& item : *list) {
        const QString* s = item.string();
        if (!s) return;  // a list with anything but strings counts as none
        if (classes.size() < maxChildren) classes.append(Text::nfc(capped(*s)));
    }
    out.append(classes);
}

}  // namespace

QStringList pageClasses(const AXElement& of, int levels) {
    QStringList classes;
    appendClasses(of, classes);
    AXElement current = of;
    for (int i = 0; i < levels; ++i) {
        std::optional<AXElement> parent = parentOf(current);
        if (!parent) break;
        appendClasses(*parent, classes);
        current = *parent;
    }
    return classes;
}

}  // namespace tipwell::AX
