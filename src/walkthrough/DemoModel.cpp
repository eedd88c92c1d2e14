#include "walkthrough/DemoModel.h"

namespace tipwell {

DemoModel::DemoModel(QObject* parent) : QObject(parent) {}

void DemoModel::setLook(Look look) {
    if (look == look_) return;
    look_ = look;
    Q_EMIT lookChanged();
}

void DemoModel::setMenuBarIcon(const std::optional<QPointF>& point) {
    if (point == menuBarIcon_) return;
    menuBarIcon_ = point;
    Q_EMIT menuBarIconChanged();
}

}  // namespace tipwell
