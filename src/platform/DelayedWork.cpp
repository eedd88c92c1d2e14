#include "platform/DelayedWork.h"

namespace tipwell {

void DelayedWork::schedule(double seconds, std::function<void()> work) {
    auto token = std::make_shared<int>(0);
    token_ = token;
    main_.asyncAfter(seconds, [this, weak = std::weak_ptr<int>(token), work = std::move(work)] {
        // Expired: cancelled, replaced, or the holder is gone.
        if (weak.expired()) return;
        token_.reset();
        work();
    });
}

}  // namespace tipwell
