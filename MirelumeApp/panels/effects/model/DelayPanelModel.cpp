/*
 * Holds the delay card's knob positions and switches and turns them into engine calls, patch edits
 * and readout text. set changes the view value through store, then writes the engine and the
 * patch, each skipped when its pointer is null; toggle follows the same path for the two switches.
 * reseed goes the other way, from patch to view, and readout picks the text by knob.
 */
#include "panels/effects/model/DelayPanelModel.h"

#include "OrvaneKit/DelayCurves.h"
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePatch.h"
#include "panels/shared/model/PanelText.h"

namespace MirelumeApp {

using OrvaneKit::OrvaneModTarget;
using OrvaneKit::OrvaneParamAddress;
using OrvaneKit::OrvanePresetParams;

const std::array<DelayPanelModel::KnobRow, 4>& DelayPanelModel::knobs() {
    // The defaults repeat the starting values of the class's fields, so change both together. An
    // empty optional marks a row without that entry: FDBK and TIME have no movement, TONE has no
    // address.
    static const std::array<KnobRow, 4> table{{
        {Knob::mix, "MIX", 0.0f, OrvaneParamAddress::delayMix, OrvaneModTarget::delayMix},
        {Knob::feedback, "FDBK", 0.5f, OrvaneParamAddress::delayFeedback, std::nullopt},
        {Knob::time, "TIME", 0.5f, OrvaneParamAddress::delayTime, std::nullopt},
        {Knob::tone, "TONE", 0.5f, std::nullopt, OrvaneModTarget::delayTone},
    }};
    return table;
}

float DelayPanelModel::value(Knob knob) const {
    switch (knob) {
        case Knob::mix:
            return mix;
        case Knob::feedback:
            return feedback;
        case Knob::time:
            return time;
        case Knob::tone:
            return tone;
    }
    // Reached only with a value outside the enum, as the switch covers its four names.
    return 0.0f;
}

void DelayPanelModel::store(Knob knob, float v) {
    switch (knob) {
        case Knob::mix:
            mix = v;
            break;
        case Knob::feedback:
            feedback = v;
            break;
        case Knob::time:
            time = v;
            break;
        case Knob::tone:
            tone = v;
            break;
    }
}

void DelayPanelModel::set(Knob knob, float v) {
    store(knob, v);
    switch (knob) {
        case Knob::mix:
            if (engine_) engine_->setDelayMix(v);
            if (patch_) patch_->edit([v](OrvanePresetParams& p) { p.delayMix = v; });
            break;
        case Knob::feedback:
            if (engine_) engine_->setDelayFeedback(v);
            if (patch_) patch_->edit([v](OrvanePresetParams& p) { p.delayFeedback = v; });
            break;
        case Knob::time:
            if (engine_) engine_->setDelayTime(v);
            if (patch_) patch_->edit([v](OrvanePresetParams& p) { p.delayTime = v; });
            break;
        case Knob::tone:
            if (engine_) engine_->setDelayTone(v);
            if (patch_) patch_->edit([v](OrvanePresetParams& p) { p.delayTone = v; });
            break;
    }
}

bool DelayPanelModel::toggle(Pill pill) {
    if (pill == Pill::sync) {
        sync = !sync;
        // A local copy, because a lambda can't capture a member by name.
        const bool on = sync;
        if (engine_) engine_->setDelaySync(on);
        if (patch_) patch_->edit([on](OrvanePresetParams& p) { p.delaySync = on; });
        return on;
    }
    pingPong = !pingPong;
    const bool on = pingPong;
    if (engine_) engine_->setDelayPingPong(on);
    if (patch_) patch_->edit([on](OrvanePresetParams& p) { p.delayPingPong = on; });
    return on;
}

void DelayPanelModel::reseed() {
    // With no patch the six values stay as they are.
    if (!patch_) return;
    const OrvanePresetParams& p = patch_->params.get();
    mix = p.delayMix;
    feedback = p.delayFeedback;
    time = p.delayTime;
    tone = p.delayTone;
    sync = p.delaySync;
    pingPong = p.delayPingPong;
}

std::string DelayPanelModel::timeReadout(float v, bool synced) {
    if (synced) return std::string(OrvaneKit::DelayCurves::syncLabel(v));
    return OrvaneKit::DelayCurves::format(OrvaneKit::DelayCurves::freeMs(v));
}

// The two limits count as flat: 0.45 reads dark, 0.46 and 0.54 flat, 0.55 bright.
std::string DelayPanelModel::toneReadout(float v) {
    if (v < 0.46f) return "dark";
    if (v > 0.54f) return "bright";
    return "flat";
}

std::string DelayPanelModel::readout(Knob knob, float v) const {
    switch (knob) {
        case Knob::time:
            return timeReadout(v, sync);
        case Knob::tone:
            return toneReadout(v);
        // MIX and FDBK leave the switch for the whole percent below.
        case Knob::mix:
        case Knob::feedback:
            break;
    }
    return wholePercent(v);
}

} // namespace MirelumeApp
