/*
 * Passes the reverb card's knob changes to the engine and the patch and reads them back. set and
 * toggleHold change the view value first, then write the targets whose pointers aren't null.
 * reseed draws on two sources: the knobs come from the patch, the hold from the engine.
 */
#include "panels/effects/model/ReverbTailModel.h"

#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePatch.h"

namespace MirelumeApp {

using OrvaneKit::OrvaneModTarget;
using OrvaneKit::OrvaneParamAddress;

const std::array<ReverbTailModel::KnobRow, 3>& ReverbTailModel::knobs() {
    // The defaults repeat the starting values of mix, size and damping in the class, so change
    // both together.
    static const std::array<KnobRow, 3> table{{
        {Knob::wet, "WET", 0.3f, OrvaneParamAddress::reverbMix, OrvaneModTarget::reverbMix},
        {Knob::size, "SIZE", 0.5f, OrvaneParamAddress::reverbSize, OrvaneModTarget::reverbSize},
        {Knob::damp, "DAMP", 0.5f, OrvaneParamAddress::reverbDamping, OrvaneModTarget::reverbDamping},
    }};
    return table;
}

float ReverbTailModel::value(Knob knob) const {
    switch (knob) {
        case Knob::wet:
            return mix;
        case Knob::size:
            return size;
        case Knob::damp:
            return damping;
    }
    return 0.0f;
}

void ReverbTailModel::set(Knob knob, float v) {
    switch (knob) {
        case Knob::wet:
            mix = v;
            if (engine_) engine_->setReverbMix(v);
            if (patch_) patch_->edit([v](OrvaneKit::OrvanePresetParams& p) { p.reverbMix = v; });
            break;
        case Knob::size:
            size = v;
            if (engine_) engine_->setReverbSize(v);
            if (patch_) patch_->edit([v](OrvaneKit::OrvanePresetParams& p) { p.reverbSize = v; });
            break;
        case Knob::damp:
            damping = v;
            if (engine_) engine_->setReverbDamping(v);
            if (patch_) patch_->edit([v](OrvaneKit::OrvanePresetParams& p) { p.reverbDamping = v; });
            break;
    }
}

bool ReverbTailModel::toggleHold() {
    frozen = !frozen;
    if (engine_) engine_->setReverbFreeze(frozen);
    return frozen;
}

void ReverbTailModel::reseed() {
    // The two sources are checked apart: without a patch the knobs keep their values, but the hold
    // is still read, and without an engine it becomes false.
    if (patch_) {
        const OrvaneKit::OrvanePresetParams& p = patch_->params.get();
        mix = p.reverbMix;
        size = p.reverbSize;
        damping = p.reverbDamping;
    }
    frozen = engine_ ? engine_->reverbFreeze() : false;
}

} // namespace MirelumeApp
