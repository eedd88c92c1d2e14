#pragma once
// A bubble presenter that records what it was asked to show instead of
// showing windows.

#include "hint/HintPresenter.h"

#include <QPointF>
#include <QRectF>
#include <QUuid>

#include <utility>
#include <vector>

namespace tipwell::testing {

class RecordingPresenter : public HintPresenter {
public:
    struct Shown {
        Hint hint;
        QPointF point;
        double seconds = 0;
    };
    void show(const Hint& hint, QPointF point, double seconds) override { shown.push_back({hint, point, seconds}); }
    void hide() override { ++hides; }
    void setFollowsCursor(bool follows) override { HintPresenter::setFollowsCursor(follows); }
    void setFollowArea(const QUuid& hintId, const QRectF& area) override { followAreas.push_back({hintId, area}); }
    void clickedElsewhere(const QUuid& hintId) override { clicksAfter.push_back(hintId); }
    void prepare() override { ++prepares; }

    std::vector<Shown> shown;
    int hides = 0;
    int prepares = 0;
    std::vector<std::pair<QUuid, QRectF>> followAreas;
    std::vector<QUuid> clicksAfter;  // the bubble each later click was for
};

}  // namespace tipwell::testing
