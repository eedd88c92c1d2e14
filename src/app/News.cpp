#include "app/News.h"

namespace tipwell::News {

QString accessibilitySwitchedOn() {
    return QStringLiteral(
        "Tipwell turned on accessibility. Restart apps that were already open so Tipwell can read them.");
}

Hint accessibilityBubble() {
    Hint hint;
    hint.text = QStringLiteral("Tipwell turned on accessibility");
    hint.appName = QStringLiteral("Restart apps that were already open");
    hint.key = QStringLiteral("news|accessibility");
    return hint;
}

Hint resultBubble(const QString& text) {
    Hint hint;
    hint.text = text;
    hint.appName = QStringLiteral("Tipwell");
    hint.key = QStringLiteral("news|result");
    return hint;
}

}  // namespace tipwell::News
