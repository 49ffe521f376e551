#include "features/festive/widgets/cat_call.h"

namespace kestrova::festive {

CatCall& CatCall::instance() {
    // Main thread only; never destroyed, since layers may outlive the process's static objects.
    static auto* one = new CatCall;
    return *one;
}

void CatCall::call(CatCallPoint point) {
    last_ = point;
    const auto listeners = listeners_;  // a listener may stop listening while told
    for (const auto& [id, heard] : listeners) {
        heard(point);
    }
}

int CatCall::listen(std::function<void(CatCallPoint)> heard) {
    listeners_[++next_] = std::move(heard);
    return next_;
}

}  // namespace kestrova::festive
