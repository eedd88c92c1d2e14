#include "ui/Theme.h"

#include <QPalette>

#include <algorithm>

namespace tipwell {

namespace {

QColor rgb(double r, double g, double b, double a = 1.0) {
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
                            static_cast<float>(a));
}

QColor hex(const char* text) {
    return QColor::fromString(QLatin1StringView(text));
}

}  // namespace

namespace Theme {
QColor ink() { static const QColor c = rgb(0.11, 0.11, 0.12); return c; }
QColor secondary() { static const QColor c = rgb(0.43, 0.43, 0.45); return c; }
QColor surface() { static const QColor c = rgb(0.96, 0.96, 0.97); return c; }
QColor hairline() { static const QColor c = rgb(0, 0, 0, 0.08); return c; }
QColor accent() { static const QColor c = rgb(0, 0.44, 0.89); return c; }
QColor error() { static const QColor c = rgb(0.8, 0.15, 0.1); return c; }

QPalette palette() {
    QPalette palette;
    const QColor white(Qt::white);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, white);
        palette.setColor(group, QPalette::Base, white);
        palette.setColor(group, QPalette::AlternateBase, surface());
        palette.setColor(group, QPalette::Button, surface());
        palette.setColor(group, QPalette::WindowText, ink());
        palette.setColor(group, QPalette::Text, ink());
        palette.setColor(group, QPalette::ButtonText, ink());
        palette.setColor(group, QPalette::ToolTipBase, white);
        palette.setColor(group, QPalette::ToolTipText, ink());
        palette.setColor(group, QPalette::PlaceholderText, secondary());
        palette.setColor(group, QPalette::Highlight, accent());
        palette.setColor(group, QPalette::HighlightedText, white);
        palette.setColor(group, QPalette::Link, accent());
    }
    return palette;
}
}  // namespace Theme

namespace Colors {
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
    return color;
}

QColor mix(const QColor& from, const QColor& to, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * t),
                            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * t),
                            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * t),
                            static_cast<float>(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}
}  // namespace Colors

namespace Brand {
QColor ink() { static const QColor c = hex("#15151C"); return c; }
QColor lemon() { static const QColor c = hex("#FFF3B3"); return c; }
QColor lemonDeep() { static const QColor c = hex("#F2DC5D"); return c; }
QColor accent() { static const QColor c = hex("#3B55F6"); return c; }
QColor mint() { static const QColor c = hex("#D3F6E4"); return c; }
QColor muted() { static const QColor c = hex("#6A6A7C"); return c; }
QColor edge() { static const QColor c = hex("#D9D9E4"); return c; }
QColor line() { static const QColor c = hex("#E9E9F1"); return c; }
QColor wash() { static const QColor c = hex("#F6F6FA"); return c; }
QColor onDark() { static const QColor c = rgb(1, 1, 1, 0.92); return c; }
QColor onDarkSecondary() { static const QColor c = hex("#C9C9D4"); return c; }
QColor mouseBar() { static const QColor c = hex("#FFB899"); return c; }
QColor keysBar() { static const QColor c = hex("#7FDCAA"); return c; }
}  // namespace Brand

}  // namespace tipwell
