// The addressed parameter switch at the flat interface, against the recording fake.
#include "OrvaneKit/OrvaneParamApply.h"

#include "FlatRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace OrvaneKit;
using A = OrvaneParamAddress;
using Texts = std::vector<std::string>;

namespace {
// Sends one address and value at a time through orvaneEngineApplyParam and keeps both the returned
// flag and the recorded calls. apply resets the recorder first, so each table row stands alone and
// rows can be added or moved freely. The tests cover values converted on the way to the engine,
// inputs refused without a call, and a walk over the address enum.
struct Applied {
    bool accepted;
    Texts calls;
};

Applied apply(std::uint64_t address, float value) {
    flat_recorder::reset();
    // Runs before the record is read, so calls holds what this one address produced.
    const bool accepted = orvaneEngineApplyParam(flat_recorder::dummyHandle(), address, value);
    return {accepted, flat_recorder::callTexts()};
}

// The tables store plain integers, which lets named addresses share a column with bare ones such
// as 44 or 1000.
std::uint64_t raw(A a) { return rawValue(a); }
} // namespace

TEST(ParamApply, ConvertsEachKindOfValueOnTheWayToTheEngine) {
    // The sync row shows that a switch accepts NaN and turns off, while a rounded index refuses
    // it. Switches turn on at 0.5 itself, so 0.49 gives 0 and 0.5 gives 1.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The tone rows fit 2v - 1: 0.5 becomes 0 and 0 becomes -1. Head positions are inverted, 1 -
    // 0.25 = 0.75, and the heads are numbered from 1 in the names but from 0 in the calls, so head
    // 2 is index 1.
    const struct {
        const char* what;
        std::uint64_t address;
        // Whole-number parameters round to the nearest, with halves going away from zero: 2.5
        // gives 3 and -2.5 gives -3. A division is rounded to an index and then looked up as
        // beats, so 6.6 and 7 both give 1 beat. Finite indices outside the list are held to its
        // ends: -3 gives 16 beats, while 40 and even 1e30 give 0.125.
        float value;
        Texts calls;
    } cases[] = {
        {"address 44", 44, 0.3f, {"orve_set_excitation_cutoff_normalized(h, 0.3)"}},
        {"cloud tone centre", raw(A::cloudTone), 0.5f, {"orve_set_cloud_tone(h, 0)"}},
        {"delay tone bottom", raw(A::delayTone), 0.0f, {"orve_set_delay_tone(h, -1)"}},
        {"delay feedback", raw(A::delayFeedback), 0.8f, {"orve_set_delay_feedback(h, 1)"}},
        {"head 2 position inverted",
         raw(A::head2Position),
         0.25f,
         {"orve_set_cloud_head_position(h, 1, 0.75)"}},
        {"head 3 speed", raw(A::head3Speed), -50.0f, {"orve_set_cloud_head_speed(h, 2, -50)"}},
        {"head 1 pitch", raw(A::head1Pitch), 7.0f, {"orve_set_cloud_head_pitch(h, 0, 7)"}},
        {"head 2 pan", raw(A::head2Pan), -0.6f, {"orve_set_cloud_head_pan(h, 1, -0.6)"}},
        {"head 3 loop", raw(A::head3LoopLength), 0.5f, {"orve_set_cloud_head_loop_length(h, 2, 0.5)"}},
        {"head 1 division", raw(A::head1Div), 0.75f, {"orve_apply_head_div_knob(h, 0, 0.75)"}},
        {"polyphony half up", raw(A::resonatorPolyphony), 2.5f, {"orve_set_resonator_polyphony(h, 3)"}},
        {"polyphony half down", raw(A::resonatorPolyphony), -2.5f, {"orve_set_resonator_polyphony(h, -3)"}},
        {"model", raw(A::resonatorModel), 4.4f, {"orve_set_resonator_model(h, 4)"}},
        {"chord", raw(A::resonatorChord), 9.6f, {"orve_set_resonator_chord(h, 10)"}},
        {"division quarter", raw(A::autoDivision), 7.0f, {"orve_auto_set_division_beats(h, 1)"}},
        {"division rounds", raw(A::autoDivision), 6.6f, {"orve_auto_set_division_beats(h, 1)"}},
        {"division dotted half", raw(A::autoDivision), 3.0f, {"orve_auto_set_division_beats(h, 3)"}},
        {"division held low", raw(A::autoDivision), -3.0f, {"orve_auto_set_division_beats(h, 16)"}},
        {"division held high", raw(A::autoDivision), 40.0f, {"orve_auto_set_division_beats(h, 0.125)"}},
        {"division huge", raw(A::autoDivision), 1e30f, {"orve_auto_set_division_beats(h, 0.125)"}},
        {"onset delay zero", raw(A::exciterDelay), 0.0f, {"orve_set_exciter_onset_delay(h, 0)"}},
        {"attack bottom", raw(A::exciterAttack), 0.0f, {"orve_set_exciter_attack(h, 0.001)"}},
        {"spread zero", raw(A::exciterSpread), 0.0f, {"orve_set_exciter_spread(h, 0)"}},
        {"sync below", raw(A::delaySync), 0.49f, {"orve_set_delay_sync(h, 0)"}},
        {"sync at half", raw(A::delaySync), 0.5f, {"orve_set_delay_sync(h, 1)"}},
        {"sync NaN", raw(A::delaySync), nan, {"orve_set_delay_sync(h, 0)"}},
        {"auto sync", raw(A::autoSync), 1.0f, {"orve_auto_set_sync(h, 1)"}},
        {"free rate", raw(A::autoRateFree), 0.25f, {"orve_auto_set_step_seconds(h, 0.25)"}},
        {"tamer", raw(A::tameSpectral), 1.0f, {"orve_set_tame_spectral(h, 1)"}},
        {"predelay", raw(A::reverbPredelayMs), 120.0f, {"orve_set_reverb_predelay_ms(h, 120)"}},
    };
    for (const auto& c : cases) {
        const Applied a = apply(c.address, c.value);
        EXPECT_TRUE(a.accepted) << c.what;
        EXPECT_EQ(a.calls, c.calls) << c.what;
    }
}

TEST(ParamApply, RefusesUnknownAddressesAndIndicesThatAreNotNumbers) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The first four addresses are unknown; the others are known but carry a value that cannot
    // become an index. Minus infinity is refused for the division although -3 is held to the first
    // entry, so the check for a finite number has to come before the limiting.
    const struct {
        std::uint64_t address;
        float value;
    } cases[] = {
        {7, 0.5f},
        {80, 0.5f},
        {87, 0.5f},
        {1000, 0.5f},
        {raw(A::resonatorModel), nan},
        {raw(A::resonatorPolyphony), inf},
        {raw(A::resonatorChord), -inf},
        {raw(A::resonatorModel), 3e9f}, // no int holds it
        {raw(A::autoDivision), nan},
        {raw(A::autoDivision), -inf},
    };
    for (const auto& c : cases) {
        const Applied a = apply(c.address, c.value);
        EXPECT_FALSE(a.accepted) << c.address << " " << c.value;
        // A refusal must leave the engine untouched, so the returned flag alone is not enough.
        EXPECT_TRUE(a.calls.empty()) << c.address << " " << c.value;
    }
}

TEST(ParamApply, EveryAddressReachesExactlyOneEngineSetter) {
    // Walking the enum means a newly added address is tested without a new row here, and fails if
    // the switch has no branch for it.
    for (A a : allCases<A>()) {
        // 0.5 is finite and can be rounded, so a refusal here points at the address and not at the
        // value.
        const Applied applied = apply(raw(a), 0.5f);
        EXPECT_TRUE(applied.accepted) << caseName(a);
        // The count catches a missing or doubled setter call but not a wrong setter; the
        // conversion table above checks names.
        EXPECT_EQ(applied.calls.size(), 1u) << caseName(a);
    }
}
