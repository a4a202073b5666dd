// applyParam: each host row reaches its engine setter with the row's scaling,
// and nothing reaches the engine for values or rows that are not there.
#include "ApplyParam.h"

#include "../EngineTestSupport.h"
#include "ExciterTimeCurves.h"
#include "FactoryPreset.h"
#include "ModTargets.h"
#include "OrvaneEngineImpl.h"
#include "ParamTable.h"
#include "orve_handle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <vector>

namespace {

using namespace qvbrain;
using Orvane::OrvaneEngineImpl;
using Probe = std::function<double(OrvaneEngine*)>;

OrvaneEngineImpl& impl(OrvaneEngine* e) { return *Orvane::FromHandle(e); }

// The lambda runs long after this function has returned, so it holds the target by value; the same
// goes for the other probe makers.
Probe modBase(int target) {
    return [target](OrvaneEngine* e) { return impl(e).modBase[target].load(); };
}
// Takes head 1's target and a zero-based head index, so one constant serves all three heads.
Probe headBase(Orvane::ModTarget head1Target, int head) {
    return modBase(Orvane::HeadTarget(head1Target, head));
}
// Slot 1 holds the tension and slot 2 the vibrato. Slot 0 has no row in the probe map and is
// checked directly in CoupledRowsReadTheirPartner.
Probe voiceTone(int i) {
    return [i](OrvaneEngine* e) { return impl(e).voiceSimTone[i].load(); };
}

// What each row changes in the engine, read back through a getter or the
// engine's state. Time-like exciter rows are read through their modulation
// bases, which place a time on the same log scale as the knob.
std::map<int, Probe> probes() {
    using namespace param;
    using namespace Orvane;
    std::map<int, Probe> p = {
        {resonatorModel, [](OrvaneEngine* e) { return impl(e).resonatorModel.load(); }},
        {resonatorStructure, [](OrvaneEngine* e) { return impl(e).resonatorStructure.load(); }},
        {resonatorBrightness, [](OrvaneEngine* e) { return impl(e).brightnessBase.load(); }},
        {resonatorDamping, [](OrvaneEngine* e) { return impl(e).resonatorDamping.load(); }},
        {resonatorPosition, modBase(kModResonatorPosition)},
        {resonatorPolyphony, [](OrvaneEngine* e) { return orve_get_polyphony(e); }},
        {resonatorChord, [](OrvaneEngine* e) { return impl(e).chordIndex.load(); }},
        {bloom, [](OrvaneEngine* e) { return orve_get_bloom(e); }},
        {cloudTexture, modBase(kModCloudTexture)},
        {cloudSize, modBase(kModCloudSize)},
        {cloudDensity, modBase(kModCloudDensity)},
        {cloudSpread, modBase(kModCloudSpread)},
        {reverbMix, [](OrvaneEngine* e) { return impl(e).reverb.Mix(); }},
        {reverbSize, [](OrvaneEngine* e) { return impl(e).reverb.Size(); }},
        {reverbDamping, [](OrvaneEngine* e) { return impl(e).reverb.Damping(); }},
        {textureMix, [](OrvaneEngine* e) { return impl(e).textureMix.load(); }},
        {cloudTone, modBase(kModCloudTone)},
        {autoSync, [](OrvaneEngine* e) { return impl(e).autoSequencer.syncEnabled.load() ? 1.0 : 0.0; }},
        {autoDivision, [](OrvaneEngine* e) { return impl(e).autoSequencer.divisionBeats.load(); }},
        {autoRateFree, [](OrvaneEngine* e) { return impl(e).autoSequencer.stepSeconds.load(); }},
        {delayMix, [](OrvaneEngine* e) { return orve_get_delay_mix(e); }},
        {delayFeedback, [](OrvaneEngine* e) { return orve_get_delay_feedback(e); }},
        {delayTime, [](OrvaneEngine* e) { return orve_get_delay_time(e); }},
        {delaySync, [](OrvaneEngine* e) { return orve_get_delay_sync(e) ? 1.0 : 0.0; }},
        {delayPingPong, [](OrvaneEngine* e) { return orve_get_delay_pingpong(e) ? 1.0 : 0.0; }},
        {delayTone, [](OrvaneEngine* e) { return orve_get_delay_tone(e); }},
        {exciterDelay, modBase(kModExciterDelay)},
        {exciterAttack, [](OrvaneEngine* e) { return orve_get_exciter_attack(e); }},
        {exciterDecay, [](OrvaneEngine* e) { return orve_get_exciter_decay(e); }},
        {exciterSustain, [](OrvaneEngine* e) { return orve_get_exciter_sustain(e); }},
        {exciterRelease, [](OrvaneEngine* e) { return orve_get_exciter_release(e); }},
        {exciterSpread, modBase(kModExciterSpread)},
        {exciterMix, modBase(kModExciterMix)},
        {friction, [](OrvaneEngine* e) { return impl(e).friction.load(); }},
        {impactHardness, [](OrvaneEngine* e) { return impl(e).hardness.load(); }},
        {exciterSlotBFriction, [](OrvaneEngine* e) { return impl(e).slotBFriction.load(); }},
        {exciterSlotBHardness, [](OrvaneEngine* e) { return impl(e).slotBHardness.load(); }},
        {voiceWidth, [](OrvaneEngine* e) { return impl(e).voiceWidth.load(); }},
        {autoTuringLength, [](OrvaneEngine* e) { return impl(e).autoSequencer.turingLength.load(); }},
        {autoTuringLock, [](OrvaneEngine* e) { return impl(e).autoSequencer.lock.load(); }},
        {autoTuringGateLock, [](OrvaneEngine* e) { return impl(e).autoSequencer.gateLock.load(); }},
        {autoTuringRange, [](OrvaneEngine* e) { return impl(e).autoSequencer.turingRange.load(); }},
        {autoTuringDensity, [](OrvaneEngine* e) { return impl(e).autoSequencer.restProb.load(); }},
        {tameMultiband, [](OrvaneEngine* e) { return (orve_get_resonance_tamer(e) & 2) ? 1.0 : 0.0; }},
        {tameSpectral, [](OrvaneEngine* e) { return (orve_get_resonance_tamer(e) & 4) ? 1.0 : 0.0; }},
        {vocalTension, voiceTone(1)},
        {vocalVibrato, voiceTone(2)},
        {vocalGlide, [](OrvaneEngine* e) { return impl(e).voiceSimGlide.load(); }},
        {vocalDynamics, [](OrvaneEngine* e) { return impl(e).voiceSimDynamics.load(); }},
        {vocalVocalize, [](OrvaneEngine* e) { return impl(e).voiceSimVocalize.load(); }},
        {vocalToResonator, [](OrvaneEngine* e) { return impl(e).voiceSendToResonator.load(); }},
        {vocalDirect, [](OrvaneEngine* e) { return impl(e).voiceSendDirect.load(); }},
    };
    // The rows of the three heads repeat at a fixed stride, so head 1's row plus h strides is the
    // same control on head h + 1. The case table names the head 2 and head 3 rows directly, so a
    // stride that no longer matches the row numbers makes a lookup there fail or read the wrong
    // control.
    for (int h = 0; h < 3; ++h) {
        const int block = h * kHeadRowStride;
        p[head1Speed + block] = [h](OrvaneEngine* e) { return orve_get_cloud_head_speed(e, h); };
        p[head1Pitch + block] = headBase(kModHead1Pitch, h);
        p[head1Position + block] = [h](OrvaneEngine* e) { return orve_get_cloud_head_position_param(e, h); };
        p[head1Pan + block] = headBase(kModHead1Pan, h);
        p[head1LoopLength + block] = [h](OrvaneEngine* e) { return orve_get_cloud_head_loop_length(e, h); };
        p[head1Div + block] = headBase(kModHead1Div, h);
    }
    return p;
}

// The expected number is what the row's probe returns, which is not always the knob value: a delay
// feedback knob at 0.6 is held by the engine as 0.75.
struct Case {
    int row;
    double value;
    double expected;
};

// The reverb pre-delay has no stage in this engine and nothing to read back.
bool hasProbe(int row) { return row != param::reverbPredelayMs; }

// The other tests rest on this one: a state comparison covers just the rows that have a probe, so
// a new row without one would go unnoticed there. A new row needs an entry in probes(), or an
// exception in hasProbe when nothing can be read back.
TEST(ApplyParam, EveryRowHasAProbe) {
    const auto p = probes();
    for (int row = 0; row < kParamCount; ++row)
        if (hasProbe(row)) {
            EXPECT_EQ(p.count(row), 1u) << kParams[row].id;
        }
}

TEST(ApplyParam, EachRowReachesItsSetterWithItsScaling) {
    using namespace param;
    // Kept as a float so that the expected 1.0f - third is worked out in the same precision as the
    // value handed to the row.
    const float third = 1.0f / 3.0f;
    // clang-format off
    const Case cases[] = {
        {resonatorModel, 6.5, 7}, {resonatorModel, 2.4, 2},
        {resonatorStructure, 0.8, 0.8f}, {resonatorBrightness, 0.3, 0.3f}, {resonatorDamping, 0.65, 0.65f},
        {resonatorPosition, 0.2, 0.2f},
        {resonatorPolyphony, 3.6, 4}, {resonatorPolyphony, 1.5, 2},
        {resonatorChord, 3.4, 3}, {resonatorChord, 0.5, 1},
        {bloom, 0.25, 0.25f},
        {cloudTexture, 0.35, 0.35f}, {cloudSize, 0.45, 0.45f}, {cloudDensity, 0.55, 0.55f},
        {cloudSpread, 0.15, 0.15f},
        {reverbMix, 0.4, 0.4f}, {reverbSize, 0.9, 0.9f}, {reverbDamping, 0.1, 0.1f},
        {textureMix, 0.3, 0.3f},
        // The knob's 0..1 is the engine's tone -1..1; its modulation base maps that back to 0..1.
        {cloudTone, 0.0, 0.0}, {cloudTone, 0.25, 0.25f}, {cloudTone, 1.0, 1.0},
        {autoSync, 0.5, 1}, {autoSync, 0.49999, 0}, {autoSync, 1.0, 1},
        {autoDivision, 7, 1}, {autoDivision, 7.5, 0.75}, {autoDivision, -1, 16}, {autoDivision, 99, 0.125},
        {autoDivision, 6, 4.0f / 3.0f}, {autoDivision, 14, 1.0f / 6.0f},
        {autoRateFree, 1.5, 1.5},
        {delayMix, 0.35, 0.35f},
        {delayFeedback, 0.6, 0.75f}, {delayFeedback, 1.0, 1.25},
        {delayTime, 0.7, 0.7f},
        {delaySync, 0.5, 1}, {delaySync, 0.2, 0},
        {delayPingPong, 0.75, 1}, {delayPingPong, 0.4999, 0},
        {delayTone, 0.25, -0.5}, {delayTone, 1.0, 1.0},
        {exciterAttack, 0.0, 0.001f}, {exciterAttack, 1.0, 3.9999998f},
        {exciterAttack, 0.3, exciterAttackSeconds(0.3f)},
        {exciterDecay, 0.6, exciterDecaySeconds(0.6f)}, {exciterDecay, 1.0, 7.9999995f},
        {exciterSustain, 0.4, 0.4f},
        {exciterRelease, 0.2, exciterDecaySeconds(0.2f)}, {exciterRelease, 0.0, 0.001f},
        {exciterMix, 0.45, 0.45f},
        {friction, 0.2, 0.2f}, {impactHardness, 0.9, 0.9f},
        {exciterSlotBFriction, 0.15, 0.15f}, {exciterSlotBHardness, 0.85, 0.85f},
        // Head pitch and pan are read as their bases: pitch (x + 24) / 48, pan (x + 1) / 2.
        // Positions are counted from the other end of the tape.
        {head1Speed, 100, 100}, {head2Speed, -200, -200}, {head3Speed, 20, 20},
        {head1Pitch, 12, 0.75}, {head2Pitch, -24, 0}, {head3Pitch, 6, 0.625},
        {head1Position, 0.25, 0.75}, {head2Position, third, 1.0f - third}, {head3Position, 1.0, 0},
        {head1Pan, -1, 0}, {head2Pan, 0.5, 0.75}, {head3Pan, 0, 0.5},
        {head1LoopLength, 0.3, 0.3f}, {head2LoopLength, 0.8, 0.8f}, {head3LoopLength, -0.5, -0.5},
        {head1Div, 0.2, 0.2f}, {head2Div, 0.7, 0.7f}, {head3Div, 1.0, 1},
        {voiceWidth, 0.6, 0.6f},
        {autoTuringLength, -3, 2}, {autoTuringLength, 5, 8}, {autoTuringLength, 1, 3},
        {autoTuringLength, 4.5, 8}, {autoTuringLength, 7.4, 16}, {autoTuringLength, 0, 2},
        {autoTuringLength, 100, 16},
        {autoTuringLock, 0.3, 0.3f}, {autoTuringGateLock, 0.45, 0.45f}, {autoTuringRange, 0.55, 0.55f},
        {autoTuringDensity, 0.7, 1.0f - 0.7f}, {autoTuringDensity, 1.0, 0},
        {tameMultiband, 0.5, 1}, {tameSpectral, 0.5, 1},
        {vocalTension, 0.8, 0.8f}, {vocalVibrato, 0.1, 0.1f},
        {vocalGlide, 0.25, 0.25f}, {vocalDynamics, 0.35, 0.35f}, {vocalVocalize, 0.65, 0.65f},
        {vocalToResonator, 0.4, 0.4f}, {vocalDirect, 0.3, 0.3f},
    };
    // clang-format on
    // One engine for the whole table: every case sets a value its row did not hold before.
    const auto p = probes();
    EnginePtr engine = MakeEngine();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kParams[c.row].id) + " = " + std::to_string(c.value));
        // Without a reader, the coupled vocal rows use a default for their partner. The probe
        // looks at the row's own value, so the partner does not affect these cases.
        applyParam(engine.get(), c.row, c.value, nullptr, nullptr);
        // The tolerance has a fixed part for results near zero and a relative part for large ones.
        // At a head speed of -200 it comes to about 2.1e-5, just over the spacing of floats of
        // that size (about 1.5e-5). The lookup uses at(), which throws for a row without a probe
        // instead of adding an empty one.
        EXPECT_NEAR(p.at(c.row)(engine.get()), c.expected, 1e-6 + 1e-7 * std::fabs(c.expected));
    }
}

// Onset delay and spread are exactly off at the bottom of the knob; above it
// their log-scale bases follow the knob.
TEST(ApplyParam, DelayAndSpreadRows) {
    for (int row : {param::exciterDelay, param::exciterSpread}) {
        SCOPED_TRACE(kParams[row].id);
        // The map is a temporary that dies at the end of this statement, so the probe is copied
        // out of it and not held by reference.
        const Probe probe = probes().at(row);
        EnginePtr engine = MakeEngine();
        for (double knob : {0.25, 0.5, 1.0}) {
            applyParam(engine.get(), row, knob, nullptr, nullptr);
            // Looser than in the table above, because the knob value is turned into a time and
            // then back through the log scale before it is read.
            EXPECT_NEAR(probe(engine.get()), knob, 1e-4);
        }
        // The loop left the knob at 1.0, so the zero below has to come from this call. The value
        // lies below the range, and the result must be exactly 0, not merely a very short time.
        applyParam(engine.get(), row, -0.2, nullptr, nullptr);
        EXPECT_EQ(probe(engine.get()), 0.0);
    }
    // Half a knob comes first so that the second call has a delay to remove. The check then reads
    // the onset in samples, which shows that off means no delay at all in the exciter and not just
    // a zero modulation base.
    EnginePtr engine = MakeEngine();
    applyParam(engine.get(), param::exciterDelay, 0.5, nullptr, nullptr);
    applyParam(engine.get(), param::exciterDelay, 0.0, nullptr, nullptr);
    EXPECT_EQ(orve_debug_get_exciter_onset_samples_for_test(engine.get(), 0), 0);
}

// Plays the host's side of a parameter read: a value for each row and a count of how often it was
// asked. Value-initialising it with {} sets all rows to 0. Calls receive a pointer to it as the
// context, so it must outlive them.
struct PartnerStore {
    double values[kParamCount];
    int reads = 0;
    // Static, so that it converts to the plain function pointer applyParam takes; the store itself
    // arrives through the context. The index is not checked here, so callers must stay within 0 to
    // kParamCount - 1.
    static double read(void* context, int index) {
        auto* store = static_cast<PartnerStore*>(context);
        ++store->reads;
        return store->values[index];
    }
};

// Tension and vibrato share one setter state, as do the two vocal sends, so applying one row also
// writes its partner with the value the reader gives. The stored values differ from the applied
// ones, which shows where each number came from.
TEST(ApplyParam, CoupledRowsReadTheirPartner) {
    using namespace param;
    // Points into the engine that the handle below owns, so it is valid only while that handle
    // lives.
    OrvaneEngineImpl* x = nullptr;
    PartnerStore store{};
    store.values[vocalTension] = 0.9;
    store.values[vocalVibrato] = 0.05;
    store.values[vocalToResonator] = 0.7;
    store.values[vocalDirect] = 0.2;

    EnginePtr engine = MakeEngine();
    x = &impl(engine.get());
    // The store holds 0.9 for tension, but the new value 0.6 must win: a row's own value comes
    // from the argument, and only the partner's comes from the store.
    applyParam(engine.get(), vocalTension, 0.6, PartnerStore::read, &store);
    EXPECT_EQ(x->voiceSimTone[0].load(), 0.2f);
    EXPECT_EQ(x->voiceSimTone[1].load(), 0.6f);
    EXPECT_EQ(x->voiceSimTone[2].load(), 0.05f);
    // Tension goes back to the store's 0.9, not the 0.6 set just before. The reader is the source
    // for the partner, not what the engine last held.
    applyParam(engine.get(), vocalVibrato, 0.4, PartnerStore::read, &store);
    EXPECT_EQ(x->voiceSimTone[1].load(), 0.9f);
    EXPECT_EQ(x->voiceSimTone[2].load(), 0.4f);
    applyParam(engine.get(), vocalToResonator, 0.1, PartnerStore::read, &store);
    EXPECT_EQ(x->voiceSendToResonator.load(), 0.1f);
    EXPECT_EQ(x->voiceSendDirect.load(), 0.2f);
    applyParam(engine.get(), vocalDirect, 0.5, PartnerStore::read, &store);
    EXPECT_EQ(x->voiceSendToResonator.load(), 0.7f);
    EXPECT_EQ(x->voiceSendDirect.load(), 0.5f);
    // Four calls make four reads: each call asks for its partner once and never for its own row.
    EXPECT_EQ(store.reads, 4);
}

// Runs the same steps with no reader at all and with a reader that returns only non-finite values
// for the partners. Both must give the same defaults: 0 for the resonator send, 1 for the direct
// send, 0.5 for tension and 0.3 for vibrato.
TEST(ApplyParam, CoupledRowsFallBackToPartnerDefaults) {
    using namespace param;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    PartnerStore unreadable{};
    for (double& v : unreadable.values) v = nan;
    // Infinity stands beside the NaNs so that a check for NaN alone would not pass.
    unreadable.values[vocalDirect] = std::numeric_limits<double>::infinity();

    // The cast gives both list elements one type; a bare nullptr next to a PartnerStore pointer
    // would not deduce.
    for (PartnerStore* store : {static_cast<PartnerStore*>(nullptr), &unreadable}) {
        const ParamReadFn read = store ? PartnerStore::read : nullptr;
        EnginePtr engine = MakeEngine();
        OrvaneEngineImpl& x = impl(engine.get());
        applyParam(engine.get(), vocalToResonator, 0.6, read, store);
        EXPECT_EQ(x.voiceSendToResonator.load(), 0.6f);
        EXPECT_EQ(x.voiceSendDirect.load(), 1.0f);
        // The resonator send drops from 0.6 to its default of 0, because a partner that cannot be
        // read is not taken from the engine's current state. Tension goes from 0.7 to 0.5 in the
        // same way below.
        applyParam(engine.get(), vocalDirect, 0.3, read, store);
        EXPECT_EQ(x.voiceSendToResonator.load(), 0.0f);
        EXPECT_EQ(x.voiceSendDirect.load(), 0.3f);
        applyParam(engine.get(), vocalTension, 0.7, read, store);
        EXPECT_EQ(x.voiceSimTone[1].load(), 0.7f);
        EXPECT_EQ(x.voiceSimTone[2].load(), 0.3f);
        applyParam(engine.get(), vocalVibrato, 0.9, read, store);
        EXPECT_EQ(x.voiceSimTone[1].load(), 0.5f);
        EXPECT_EQ(x.voiceSimTone[2].load(), 0.9f);
    }
}

// The map is walked in ascending row order, so two snapshots taken with the same probes line up
// element by element. The position is not the row number once a row without a probe has been
// passed.
std::vector<double> readAll(OrvaneEngine* e, const std::map<int, Probe>& p) {
    std::vector<double> values;
    for (const auto& [row, probe] : p) values.push_back(probe(e));
    return values;
}

// Compares exactly, since both sides come from the same calculations. ASSERT_EQ needs a void
// function and leaves only this helper on failure; the calling test goes on.
void expectSameState(const std::vector<double>& a, const std::vector<double>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        // NaN never equals itself, so a probe that reads NaN on both sides is counted as unchanged
        // here.
        if (std::isnan(a[i]) && std::isnan(b[i])) continue;
        EXPECT_EQ(a[i], b[i]) << i;
    }
}

// Values chosen away from every default, so that a call that slips through
// shows.
double offDefault(int row) {
    const ParamInfo& info = kParams[row];
    // The maximum serves unless the default already sits there, in which case the minimum does.
    // For bloom this yields 1.0, the value expected at the end of the next test.
    return info.defaultValue == info.maxValue ? info.minValue : info.maxValue;
}

TEST(ApplyParam, IgnoresNonFiniteValuesAndRowsOutsideTheTable) {
    const auto p = probes();
    EnginePtr engine = MakeEngine();
    const std::vector<double> before = readAll(engine.get(), p);
    PartnerStore store{};
    for (int row = 0; row < kParamCount; ++row)
        for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()})
            applyParam(engine.get(), row, bad, PartnerStore::read, &store);
    // Covers the first row past the end, the one before the start, a far index and the most
    // negative int, which would break any index arithmetic done ahead of the range check.
    for (int row : {kParamCount, -1, 1000, std::numeric_limits<int>::min()})
        applyParam(engine.get(), row, 0.5, PartnerStore::read, &store);
    expectSameState(readAll(engine.get(), p), before);
    // The rejection must come before the partner is asked for. The store's reader does not check
    // its index, and a refused call should cost the host nothing.
    EXPECT_EQ(store.reads, 0);

    // The same engine still takes real values afterwards.
    applyParam(engine.get(), param::bloom, offDefault(param::bloom), nullptr, nullptr);
    EXPECT_EQ(orve_get_bloom(engine.get()), 1.0f);
}

// Values far outside a row's range (state restores, learned controllers) are
// clamped by the setters like any other; none may overflow a conversion on the
// way.
TEST(ApplyParam, HugeFiniteValuesAreClampedNotConverted) {
    using namespace param;
    // Each size strains a different conversion. 1e300 does not fit a float, whose limit is about
    // 3.4e38. 3e38 fits, but passes that limit once scaled by the 1.25 of the delay feedback. 1e10
    // is an ordinary float but too large for a 32-bit int, and C++ leaves such a conversion
    // undefined, so the clamp has to come first.
    for (double huge : {1e300, -1e300, 3e38, -3e38, 1e10}) {
        SCOPED_TRACE(huge);
        EnginePtr engine = MakeEngine();
        for (int row = 0; row < kParamCount; ++row) applyParam(engine.get(), row, huge, nullptr, nullptr);
        OrvaneEngineImpl& x = impl(engine.get());
        EXPECT_EQ(orve_get_bloom(engine.get()), huge > 0 ? 1.0f : 0.0f);
        // Divisions are listed from long to short, so a huge positive value ends at the shortest
        // step, 0.125 beats, and a huge negative one at 16.
        EXPECT_EQ(x.autoSequencer.divisionBeats.load(), huge > 0 ? 0.125f : 16.0f);
        EXPECT_EQ(x.autoSequencer.turingLength.load(), huge > 0 ? 16 : 2);
        EXPECT_EQ(orve_get_polyphony(engine.get()), huge > 0 ? 4 : 1);
        EXPECT_TRUE(std::isfinite(orve_get_exciter_attack(engine.get())));
    }
}

// There is nothing to read back, so the test passes by returning. The values and the reader are
// usable ones, which leaves the null engine as the only reason to stop.
TEST(ApplyParam, NullEngineIsIgnored) {
    PartnerStore store{};
    for (int row = 0; row < kParamCount; ++row)
        applyParam(nullptr, row, offDefault(row), PartnerStore::read, &store);
    // The reader's context is a plain void pointer, so the preset's const has to be cast away. A
    // reader passed such a table must not write through it.
    applyAllParams(nullptr, readParamFromFloats, const_cast<float*>(kFactoryPresets[0].params));
}

TEST(ApplyParam, WholePresetAppliesInTableOrder) {
    using namespace param;
    const FactoryPreset& preset = kFactoryPresets[19];
    const auto p = probes();
    EnginePtr whole = MakeEngine();
    applyAllParams(whole.get(), readParamFromFloats, const_cast<float*>(preset.params));
    // Row by row, as a host applies its parameters, ends in the same state.
    EnginePtr rowByRow = MakeEngine();
    // Partners are read from the same preset, so the order within a coupled pair does not matter:
    // the first row already brings in its partner's final value, and the partner's own call writes
    // the same pair again.
    for (int row = 0; row < kParamCount; ++row)
        applyParam(rowByRow.get(), row, preset.params[row], readParamFromFloats,
                   const_cast<float*>(preset.params));
    expectSameState(readAll(whole.get(), p), readAll(rowByRow.get(), p));
    // Two engines that both ignored the preset would also match each other. These fixed numbers
    // show that its values arrived.
    EXPECT_EQ(orve_get_polyphony(whole.get()), 4);
    EXPECT_EQ(orve_get_bloom(whole.get()), 1.0f);
    EXPECT_EQ(impl(whole.get()).resonatorDamping.load(), 0.95f);

    // Every float converts to double exactly, so the double reader must produce the same state to
    // the last bit.
    std::vector<double> hostValues(kParamCount);
    for (int row = 0; row < kParamCount; ++row) hostValues[row] = preset.params[row];
    EnginePtr fromDoubles = MakeEngine();
    applyAllParams(fromDoubles.get(), readParamFromDoubles, hostValues.data());
    expectSameState(readAll(fromDoubles.get(), p), readAll(whole.get(), p));
}

// NaN is the readers' way of saying that no value is available, and readParamOr turns it, or a
// missing reader, into the fallback. The fallback 9.0 differs from all stored values, so the two
// outcomes cannot be mixed up.
TEST(ApplyParam, ReadParamOr) {
    PartnerStore store{};
    store.values[3] = 0.25;
    store.values[4] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(readParamOr(PartnerStore::read, &store, 3, 9.0), 0.25);
    EXPECT_EQ(readParamOr(PartnerStore::read, &store, 4, 9.0), 9.0);
    EXPECT_EQ(readParamOr(nullptr, &store, 3, 9.0), 9.0);

    float floats[kParamCount] = {};
    // Row 70 is the last one and 71 the first past the end. The array is zeroed, so a NaN for 71
    // can only come from the range check. These two numbers have to move when the table grows.
    floats[70] = 0.5f;
    EXPECT_EQ(readParamFromFloats(floats, 70), 0.5);
    EXPECT_TRUE(std::isnan(readParamFromFloats(floats, 71)));
    EXPECT_TRUE(std::isnan(readParamFromFloats(floats, -1)));
    EXPECT_TRUE(std::isnan(readParamFromFloats(nullptr, 0)));
    EXPECT_TRUE(std::isnan(readParamFromDoubles(nullptr, 0)));
    // Both halves together: the null context makes the reader return NaN, which readParamOr then
    // replaces with the fallback.
    EXPECT_EQ(readParamOr(readParamFromDoubles, nullptr, 0, 9.0), 9.0);
}

} // namespace
