#pragma once
// The editor's current sound, observable: panels read and edit `params` and hear every change.
// Pushing a whole patch into an engine is declared here and defined beside the clock's pushes.
#include "OrvaneKit/OrvanePresetParams.h"

#include <foundation/Published.h>

namespace OrvaneKit {

class OrvaneEngine;

class OrvanePatch final : public foundation::ObservableObject {
public:
    explicit OrvanePatch(OrvanePresetParams initial = {}) : params(this, std::move(initial)) {}

    foundation::Published<OrvanePresetParams> params;

    // Changes one field: one published change with the whole new value.
    template <class Edit> void edit(Edit&& change) {
        OrvanePresetParams next = params.get();
        change(next);
        params.set(std::move(next));
    }

    // Pushes the current sound with every section visible.
    void apply(OrvaneEngine& engine) const;
    // Publishes the sound, then pushes it.
    void load(OrvanePresetParams next, OrvaneEngine& engine);

    // Every engine setting of the sound in one fixed order, ending with all eight modulation slots.
    // Hidden sections push their neutral settings: without the engine choice the granular engine
    // with locked heads and no loop lengths, without the tape choice the first tape format.
    static void apply(const OrvanePresetParams& p, OrvaneEngine& engine, bool engineVisible,
                      bool tapeVisible);
};

} // namespace OrvaneKit
