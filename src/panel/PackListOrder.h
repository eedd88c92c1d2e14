#pragma once
// How the pack pages keep their lists in place: the group a page shows, rows
// brought into order without being made again, and a row taken out. Main
// thread only.

#include "store/AppGroup.h"

#include <QLayout>
#include <QList>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>

namespace tipwell::PackListOrder {

// The group with the id, if any.
inline const AppGroup* findGroup(const QList<AppGroup>& groups, const std::optional<QString>& id) {
    if (!id) {
        return nullptr;
    }
    for (const AppGroup& group : groups) {
        if (group.id == *id) {
            return &group;
        }
    }
    return nullptr;
}

// Brings the widgets of a list into the given order in `layout`, from the
// top, without touching the ones already in place.
inline void arrange(QVBoxLayout* layout, const QList<QWidget*>& order) {
    for (int i = 0; i < order.size(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item && item->widget() == order[i]) {
            continue;
        }
        layout->removeWidget(order[i]);
        layout->insertWidget(i, order[i]);
    }
}

// Takes a widget out of its list; it goes once the current event is over,
// since the click that caused this may still be running inside it.
inline void retire(QWidget* widget, QLayout* layout) {
    widget->hide();
    layout->removeWidget(widget);
    widget->deleteLater();
}

}  // namespace tipwell::PackListOrder
