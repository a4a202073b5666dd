#include "model/QvParamStore.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

void QvParamStore::begin(int index) const {
    if (beginToHost_) beginToHost_(index);
}

void QvParamStore::send(int index, double normalized) const {
    if (sendToHost_) sendToHost_(index, normalized);
}

void QvParamStore::end(int index) const {
    if (endToHost_) endToHost_(index);
}

void QvParamStore::hostDidChange(int index, double value) const {
    // The host echoing an edit the editor is still making.
    if (isActive(index)) return;
    // A NaN or infinite host value would reach the patch's integer fields' rounding; drop it.
    if (!std::isfinite(value)) return;
    if (hostChangeHook_) hostChangeHook_(index, std::clamp(value, 0.0, 1.0));
}

} // namespace MirelumeApp
