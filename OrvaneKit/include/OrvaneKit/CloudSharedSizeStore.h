#pragma once
// The cloud size (the loop length in looping-delay mode) that the playheads' loop-length displays
// show while they follow the shared length; one per editor, observed by several views.
#include "OrvaneKit/OrvanePresetParams.h"

#include <foundation/Published.h>

namespace OrvaneKit {

class CloudSharedSizeStore : public foundation::ObservableObject {
public:
    explicit CloudSharedSizeStore(float size = 0.5f);

    foundation::Published<float> size{this}; // always within 0..1

    // Limits to 0..1 (NaN counts as 0) and publishes only a different value.
    void set(float value);
    void reseed(const OrvanePresetParams& params) { set(params.cloudSize); }
    static float displayKnob(bool following, float stored, float shared) {
        return following ? shared : stored;
    }
};

} // namespace OrvaneKit
