// The reverb card's model against the recording fake of the flat interface, where the order of the
// calls is the fact: each knob calls its engine setter once, before the patch changes; the hold
// calls the freeze setter and publishes no patch; a re-read calls no setter at all.
#include "panels/effects/model/ReverbTailModel.h"

#include "FlatRecorder.h"

#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePatch.h"

#include <foundation/MainQueue.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::OrvanePresetParams;
using Knob = ReverbTailModel::Knob;
using Texts = std::vector<std::string>;

// The setter calls of the log, as "name(args)" without the handle.
Texts setterCalls() {
    Texts out;
    for (const flat_recorder::Call& call : flat_recorder::calls()) {
        if (call.name.rfind("orve_set_", 0) != 0) continue;
        std::string text = call.name + "(";
        bool first = true;
        for (const std::string& a : call.args) {
            if (a == "h") continue;
            text += (first ? "" : ", ") + a;
            first = false;
        }
        out.push_back(text + ")");
    }
    return out;
}

class RecordedReverbTail : public ::testing::Test {
protected:
    RecordedReverbTail() { flat_recorder::reset(); }

    foundation::ManualDriver driver;
    OrvaneKit::OrvaneEngine engine{OrvaneKit::OrvaneEngine::adopting, flat_recorder::dummyHandle(), 48000.0,
                                   512};
    OrvaneKit::OrvanePatch patch;
    ReverbTailModel model{&engine, &patch};
};

TEST_F(RecordedReverbTail, EachKnobCallsItsSetterOnceBeforeThePatchChanges) {
    struct Case {
        Knob knob;
        float value;
        const char* call;
        float OrvanePresetParams::*field;
    };
    for (const Case& c : std::vector<Case>{
             {Knob::wet, 0.21f, "orve_set_reverb_mix(0.21)", &OrvanePresetParams::reverbMix},
             {Knob::size, 0.64f, "orve_set_reverb_size(0.64)", &OrvanePresetParams::reverbSize},
             {Knob::damp, 0.12f, "orve_set_reverb_damping(0.12)", &OrvanePresetParams::reverbDamping},
         }) {
        SCOPED_TRACE(c.call);
        flat_recorder::reset();
        // What the engine had been told when the patch published its change.
        std::vector<Texts> seenAtPatchChange;
        auto watch = patch.params.subscribe(
            [&](const OrvanePresetParams&) { seenAtPatchChange.push_back(setterCalls()); }, {.dropFirst = 1});
        model.set(c.knob, c.value);
        EXPECT_EQ(setterCalls(), Texts{c.call});
        ASSERT_EQ(seenAtPatchChange.size(), 1u) << "one patch publication";
        EXPECT_EQ(seenAtPatchChange[0], Texts{c.call});
        EXPECT_EQ(patch.params.get().*c.field, c.value);
    }
}

TEST_F(RecordedReverbTail, TheHoldCallsOnlyTheFreezeSetterAndThePatchStaysSilent) {
    int publications = 0;
    auto watch = patch.params.subscribe([&](const OrvanePresetParams&) { ++publications; }, {.dropFirst = 1});
    model.toggleHold();
    model.toggleHold();
    EXPECT_EQ(setterCalls(), (Texts{"orve_set_reverb_freeze(1)", "orve_set_reverb_freeze(0)"}));
    EXPECT_EQ(publications, 0);
}

TEST_F(RecordedReverbTail, ARereadCallsNoSetter) {
    patch.edit([](OrvanePresetParams& p) {
        p.reverbMix = 0.7f;
        p.reverbSize = 0.2f;
    });
    flat_recorder::reset();
    flat_recorder::setAnswer("orve_get_reverb_freeze", 1);
    model.reseed();
    EXPECT_EQ(setterCalls(), Texts{});
    EXPECT_EQ(model.mix, 0.7f);
    EXPECT_EQ(model.size, 0.2f);
    EXPECT_TRUE(model.frozen) << "the hold is read back from the engine";
}

} // namespace
