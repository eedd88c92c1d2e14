#include "platform/Accessibility.h"

#include <atomic>
#include <cmath>

namespace tipwell {

namespace {

thread_local std::optional<Accessibility::Scope> threadScope;

}  // namespace

std::vector<std::pair<AXError, AXValue>> Accessibility::copyMultipleAttributeValues(
    const AXElement& element, const std::vector<QString>& attributes) {
    std::vector<std::pair<AXError, AXValue>> answers;
    answers.reserve(attributes.size());
    for (const QString& attribute : attributes) {
        AXValue value;
        const AXError error = copyAttributeValue(element, attribute, value);
        answers.emplace_back(error, std::move(value));
    }
    return answers;
}

std::vector<std::vector<std::pair<AXError, AXValue>>> Accessibility::copyAttributeValuesOfElements(
    const std::vector<AXElement>& elements, const std::vector<QString>& attributes) {
    std::vector<std::vector<std::pair<AXError, AXValue>>> rows;
    rows.reserve(elements.size());
    bool stalled = false;
    for (const AXElement& element : elements) {
        std::vector<std::pair<AXError, AXValue>> row;
        row.reserve(attributes.size());
        for (const QString& attribute : attributes) {
            AXValue value;
            const AXError error = stalled ? AXError::cannotComplete : copyAttributeValue(element, attribute, value);
            stalled = stalled || error == AXError::cannotComplete;
            row.emplace_back(error, std::move(value));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void Accessibility::prefetch(const QList<AXElement>&, const std::vector<QString>&) {}

Accessibility::ReadScope::ReadScope(double seconds, double requestTimeout) {
    if (threadScope) return;
    static std::atomic<std::uint64_t> counter{0};
    const auto span = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds > 0 ? seconds : 0));
    threadScope = Scope{std::chrono::steady_clock::now() + span, ++counter,
                        std::isfinite(requestTimeout) && requestTimeout > 0 ? requestTimeout : 0.0};
    outer_ = true;
}

Accessibility::ReadScope::~ReadScope() {
    if (outer_) threadScope.reset();
}

bool Accessibility::ReadScope::expired() const {
    return threadScope && std::chrono::steady_clock::now() >= threadScope->deadline;
}

std::optional<Accessibility::Scope> Accessibility::currentScope() { return threadScope; }

}  // namespace tipwell
