#pragma once
// Whether the three playheads move together in stretch mode; one per editor. The panels send the
// value to the engine themselves.
#include "OrvaneKit/OrvanePresetParams.h"

#include <foundation/Published.h>

namespace OrvaneKit {

class StretchHeadsLockStore : public foundation::ObservableObject {
public:
    explicit StretchHeadsLockStore(bool locked = true) : locked{this, locked} {}

    foundation::Published<bool> locked;

    // Publishes only a change.
    void set(bool value) {
        if (value != locked.get()) {
            locked.set(value);
        }
    }
    void reseed(const OrvanePresetParams& params) { set(params.stretchHeadsLocked); }
};

} // namespace OrvaneKit
