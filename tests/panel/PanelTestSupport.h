#pragma once
// Small helpers of the panel tests: widgets by name, stand-in pages, and the
// visible order of a page's parts.

#include "panel/PanelPageFactories.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace tipwell::test {

template <typename T = QWidget>
T* child(const QWidget& parent, const char* name) {
    T* found = parent.findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << "no widget named " << name;
    return found;
}

// Shown as far as `root` goes (the root itself need not be on screen).
inline bool shown(const QWidget* widget, const QWidget* root) {
    return widget && widget->isVisibleTo(root);
}

// Lets every pending layout run, as the event loop would before painting.
inline void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

// A stand-in page or card of a fixed height, named so tests can find it.
inline PanelPageFactories::Factory stub(const char* name, int height) {
    return [name, height](CoreActions&, QWidget* parent) {
        auto* widget = new QWidget(parent);
        widget->setObjectName(QLatin1String(name));
        widget->setFixedHeight(height);
        return widget;
    };
}

}  // namespace tipwell::test
