// The parameter table, its lookups and knob curves; the curves against the engine's own.
#include "OrvaneKit/KnobCurves.h"
#include "OrvaneKit/OrvaneParamApply.h"
#include "OrvaneKit/OrvaneParamSpec.h"

#include <ExciterTimeCurves.h>
#include <orvane.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace OrvaneKit;
using A = OrvaneParamAddress;

TEST(ParamSpec, AddressesFromRawValues) {
    EXPECT_EQ(paramAddress(24), A::cloudTone);
    EXPECT_EQ(paramAddress(44), A::excitationCutoff);
    EXPECT_EQ(paramAddress(85), A::tameMultiband);
    EXPECT_EQ(paramAddress(86), A::tameSpectral);
    // Raw addresses have gaps: 7, 25 and 80 lie inside the range yet name nothing, and 65 cases
    // are spread up to raw 86. So a raw value must not be used as a table index. The largest
    // 64-bit value guards against narrowing before the lookup.
    for (std::uint64_t none : {7ull, 25ull, 80ull, 87ull, 1000ull, ~0ull}) {
        EXPECT_FALSE(paramAddress(none).has_value()) << none;
    }
    EXPECT_EQ(allCases<A>().size(), 65u);
}

TEST(ParamSpec, TableHoldsEveryAddressOnceInItsOwnOrder) {
    const auto& all = OrvaneParamSpec::all();
    ASSERT_EQ(all.size(), 65u);
    std::set<A> seen;
    // A set insert fails on a repeated address, so 65 successful inserts into a table of 65 mean
    // every address appears once.
    for (const auto& s : all) {
        EXPECT_TRUE(seen.insert(s.address).second) << s.identifier;
        EXPECT_EQ(s.identifier, caseName(s.address));
        EXPECT_LT(s.min, s.max) << s.identifier;
        EXPECT_GE(s.defaultValue, s.min) << s.identifier;
        EXPECT_LE(s.defaultValue, s.max) << s.identifier;
        if (s.valueStrings) {
            // Choices are whole numbers from min to max inclusive, so there is one label more than
            // the difference: a range of 0 to 5 needs six.
            EXPECT_EQ(s.valueStrings->size(), static_cast<std::size_t>(s.max - s.min) + 1) << s.identifier;
        }
    }
    // Compares pointers: spec must return a reference into the shared table, not a copy. Index 19
    // against raw value 24 shows that table position and address differ.
    EXPECT_EQ(&OrvaneParamSpec::spec(A::cloudTone), &all[19]);
    const auto& tone = OrvaneParamSpec::spec(A::cloudTone);
    EXPECT_EQ(tone.displayName, "Cloud Tone");
    EXPECT_EQ(tone.min, 0.0f);
    EXPECT_EQ(tone.max, 1.0f);
    EXPECT_EQ(tone.defaultValue, 0.5f);
    EXPECT_EQ(all[3].address, A::excitationCutoff);
    EXPECT_EQ(all[64].address, A::tameSpectral);
    EXPECT_EQ(OrvaneParamSpec::spec(A::head2Div).defaultValue, 0.5f);
    EXPECT_EQ(OrvaneParamSpec::spec(A::head2Position).defaultValue, 1.0f / 3.0f);
    EXPECT_EQ(OrvaneParamSpec::spec(A::head3Position).defaultValue, 2.0f / 3.0f);
    EXPECT_EQ(OrvaneParamSpec::spec(A::resonatorModel).valueStrings->at(5), "String + Reverb");
    EXPECT_EQ(OrvaneParamSpec::spec(A::autoDivision).valueStrings->at(7), "1/4");
    EXPECT_TRUE(OrvaneParamSpec::spec(A::autoRateFree).displayLogarithmic);
    EXPECT_FALSE(OrvaneParamSpec::spec(A::reverbPredelayMs).displayLogarithmic);
    // Envelope defaults are knob positions worked out from times. Attack runs from 1 ms to about 4
    // s, so 0.001 * 4000^0.08357 gives 2 ms. Decay reaches 20 s, so 0.001 * 20000^0.51241 gives
    // about 160 ms.
    EXPECT_NEAR(OrvaneParamSpec::spec(A::exciterAttack).defaultValue, 0.08357163f, 5e-8f);
    EXPECT_NEAR(OrvaneParamSpec::spec(A::exciterDecay).defaultValue, 0.5124145f, 5e-8f);
    EXPECT_NEAR(OrvaneParamSpec::spec(A::exciterRelease).defaultValue, 0.2562072f, 5e-8f);
    // Exact equality holds only if the table gets its default from this same function at 10 ms; a
    // rounded literal could differ in the last bit.
    EXPECT_EQ(OrvaneParamSpec::spec(A::exciterRelease).defaultValue, exciterReleaseNormalized(0.01f));
}

TEST(ParamSpec, TableIsBuiltOnceWhenThreadsAskTogether) {
    // Sized before any thread starts, so the vector does not reallocate and each thread writes its
    // own element without a lock.
    std::vector<const void*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // The index is captured by value because the loop changes it while threads run; a
        // reference would race and could outlive the loop.
        threads.emplace_back([&seen, i] { seen[i] = &OrvaneParamSpec::all(); });
    }
    // Joining first makes every thread's write visible here before the pointers are compared.
    for (auto& t : threads) {
        t.join();
    }
    for (const void* p : seen) {
        EXPECT_EQ(p, seen.front());
    }
}

TEST(ParamSpec, NormalizeAndRamping) {
    // Values outside the range clamp, so 300 gives 1 and -5 gives 0. NaN gives 0 too, since it
    // would otherwise pass through ordinary comparisons unclamped.
    EXPECT_EQ(OrvaneParamSpec::normalize(100, A::reverbPredelayMs), 0.5f);
    EXPECT_EQ(OrvaneParamSpec::normalize(300, A::reverbPredelayMs), 1.0f);
    EXPECT_EQ(OrvaneParamSpec::normalize(-5, A::reverbPredelayMs), 0.0f);
    EXPECT_EQ(OrvaneParamSpec::normalize(std::nanf(""), A::reverbPredelayMs), 0.0f);
    // The head speed range is symmetric about zero, so standing still is the middle of the knob,
    // not its low end.
    EXPECT_EQ(OrvaneParamSpec::normalize(0, A::head1Speed), 0.5f);
    // Choices and switches cannot ramp, as values between two settings mean nothing. autoRateFree
    // is refused as well, so a continuous range alone does not make a parameter rampable.
    EXPECT_FALSE(OrvaneParamSpec::spec(A::resonatorModel).canRamp());
    EXPECT_FALSE(OrvaneParamSpec::spec(A::delaySync).canRamp());
    EXPECT_FALSE(OrvaneParamSpec::spec(A::autoRateFree).canRamp());
    EXPECT_TRUE(OrvaneParamSpec::spec(A::reverbPredelayMs).canRamp());
}

TEST(KnobCurves, EndsAndRoundTrips) {
    // The cutoff curve is exponential, 20 * 1050^n Hz. Halfway gives 20 * sqrt(1050), about 648
    // Hz, and the top gives 21000 Hz. Knob values outside 0 to 1 clamp, and NaN goes to the low
    // end.
    EXPECT_EQ(excitationCutoffHz(0), 20.0f);
    EXPECT_NEAR(excitationCutoffHz(1), 21000.0f, 0.01f);
    EXPECT_EQ(excitationCutoffHz(2), excitationCutoffHz(1));
    EXPECT_EQ(excitationCutoffHz(-1), 20.0f);
    EXPECT_EQ(excitationCutoffHz(std::nanf("")), 20.0f);
    EXPECT_NEAR(excitationCutoffHz(0.5f), 648.07404f, 1e-3f);
    EXPECT_EQ(excitationCutoffNormalized(10), 0.0f);
    EXPECT_EQ(excitationCutoffNormalized(50000), 1.0f);
    // Attack and decay start at 1 ms, while delay and spread must reach a true zero so that they
    // can be switched off.
    EXPECT_EQ(exciterAttackSeconds(0), 0.001f);
    EXPECT_EQ(exciterDecaySeconds(0), 0.001f);
    EXPECT_EQ(exciterDelaySeconds(0), 0.0f);
    EXPECT_EQ(exciterSpreadSeconds(0), 0.0f);
    EXPECT_EQ(exciterSpreadSeconds(std::nanf("")), 0.0f);
    // Half a millisecond of spread reads back as knob 0, so very short spreads are not told apart
    // from none.
    EXPECT_EQ(exciterSpreadNormalized(0.0005f), 0.0f);
    EXPECT_NEAR(exciterDecayNormalized(20), 1.0f, 1e-6f);
    EXPECT_NEAR(exciterAttackSeconds(0.3f), 0.012039766f, 1e-9f);
    EXPECT_NEAR(exciterAttackNormalized(exciterAttackSeconds(0.3f)), 0.3f, 1e-6f);
    // The factor is the float just below 4000, so the top of the attack curve is a hair under 4 s.
    // Writing 4000 here would break the exact comparison.
    EXPECT_EQ(exciterAttackSeconds(1), 0.001f * 3999.99976f);
    EXPECT_EQ(exciterAttackSeconds(2), exciterAttackSeconds(1));
}

// Stored knob positions must land on the times and cutoffs the engine itself derives.
TEST(KnobCurves, AgreeWithTheEnginesCurvesOnAGrid) {
    ::OrvaneEngine* engine = orve_create(512, 48000);
    ASSERT_NE(engine, nullptr);
    // A following cutoff reads back as "none"; the knob holds only once following is off.
    ASSERT_TRUE(orvaneEngineApplyParam(engine, rawValue(A::excitationCutoffFollow), 0.0f));
    for (int i = 0; i <= 100; ++i) {
        const float n = static_cast<float>(i) / 100.0f;
        const auto close = [](float ours, float theirs) {
            // The tolerance is relative, a few float steps at any size, so it suits milliseconds
            // and kilohertz alike. Where the engine gives 0 it shrinks to nothing and only an
            // exact 0 passes.
            return std::fabs(ours - theirs) <= 4e-7f * theirs;
        };
        EXPECT_PRED2(close, exciterAttackSeconds(n), qvbrain::exciterAttackSeconds(n)) << n;
        EXPECT_PRED2(close, exciterDecaySeconds(n), qvbrain::exciterDecaySeconds(n)) << n;
        EXPECT_PRED2(close, exciterDelaySeconds(n), qvbrain::exciterOnsetDelaySeconds(n)) << n;
        EXPECT_PRED2(close, exciterSpreadSeconds(n), qvbrain::exciterSpreadSeconds(n)) << n;
        // Cutoff is compared through the live engine: the knob is applied first, then the engine's
        // own value in Hz is read back, so this also covers the path that applies parameters.
        EXPECT_TRUE(orvaneEngineApplyParam(engine, rawValue(A::excitationCutoff), n));
        EXPECT_PRED2(close, excitationCutoffHz(n), orve_get_excitation_cutoff_hz(engine)) << n;
    }
    orve_destroy(engine);
}

TEST(ParamApply, RealEngineReadsBackAppliedValues) {
    ::OrvaneEngine* engine = orve_create(512, 48000);
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(orvaneEngineApplyParam(engine, rawValue(A::delayFeedback), 0.8f));
    // Applying can change the scale: a feedback knob of 0.8 is 1.0 inside the engine.
    EXPECT_FLOAT_EQ(orve_get_delay_feedback(engine), 1.0f);
    EXPECT_TRUE(orvaneEngineApplyParam(engine, rawValue(A::head1Position), 0.25f));
    // Head position is turned round on the way in, 1 - 0.25 = 0.75. Code that reads the engine
    // directly must undo this.
    EXPECT_FLOAT_EQ(orve_get_cloud_head_position_param(engine, 0), 0.75f);
    // Raw 7 is one of the gaps, so nothing is applied and the call reports false.
    EXPECT_FALSE(orvaneEngineApplyParam(engine, 7, 0.5f));
    // Every address is safe on an absent handle.
    for (A a : allCases<A>()) {
        // True with a null engine shows that the result says whether the address is known, not
        // whether an engine received the value.
        EXPECT_TRUE(orvaneEngineApplyParam(nullptr, rawValue(a), 0.5f)) << caseName(a);
    }
    orve_destroy(engine);
}

TEST(ParamTreeMapping, DefaultPatchAndFollowSwitches) {
    OrvanePresetParams patch;
    const auto& fields = OrvaneParamTreeMapping::fields();
    // 62 fields here and three in OrvaneAutoTreeMapping together make up the 65 addresses.
    ASSERT_EQ(fields.size(), 62u);
    const auto valueOf = [&](const OrvanePresetParams& p, A a) {
        for (const auto& f : fields) {
            if (f.address == a) {
                return f.extract(p);
            }
        }
        // The lambda returns a float, and the fatal gtest macros need a void function, so a
        // missing field records a failure and carries on with 0.
        ADD_FAILURE() << "no field for " << caseName(a);
        return 0.0f;
    };
    // With no cutoff chosen, the patch reports follow as on and parks the knob at 0.5, because the
    // knob needs some value even while it has no say.
    EXPECT_EQ(valueOf(patch, A::excitationCutoff), 0.5f);
    EXPECT_EQ(valueOf(patch, A::excitationCutoffFollow), 1.0f);
    EXPECT_EQ(valueOf(patch, A::excitationResonance), 0.0f);
    EXPECT_EQ(valueOf(patch, A::excitationResonanceFollow), 1.0f);
    EXPECT_EQ(valueOf(patch, A::excitationMode), 0.0f);
    EXPECT_EQ(valueOf(patch, A::excitationKeyTrack), 1.0f);
    for (A div : {A::head1Div, A::head2Div, A::head3Div}) {
        EXPECT_EQ(valueOf(patch, div), 0.5f);
    }
    // The patch's defaults read as the table's defaults wherever both speak of the same value.
    for (const auto& f : fields) {
        // A default changed in the patch alone or in the table alone fails here, so the two must
        // be edited together.
        EXPECT_NEAR(f.extract(patch), OrvaneParamSpec::spec(f.address).defaultValue, 1e-6f)
            << caseName(f.address);
    }
    // Giving the patch a cutoff turns follow off by itself. 20 Hz is the bottom of the curve, so
    // the knob reads 0.
    patch.excitationCutoffHz = 20.0f;
    EXPECT_EQ(valueOf(patch, A::excitationCutoff), 0.0f);
    EXPECT_EQ(valueOf(patch, A::excitationCutoffFollow), 0.0f);
    // A list built short in code reads the default entry, not past its end.
    patch.headSyncBeats = {4.0f};
    EXPECT_EQ(valueOf(patch, A::head3Div), 0.5f);
}

// Change lists come in this order, so hosts see the same sequence of writes every time.
TEST(ParamTreeMapping, FieldOrder) {
    // This order is not the table's: excitationCutoff is at index 3 there and index 5 here. A new
    // patch field needs its place in this list as well as in the mapping.
    const std::vector<A> order{A::resonatorModel,
                               A::resonatorStructure,
                               A::resonatorBrightness,
                               A::resonatorDamping,
                               A::resonatorPosition,
                               A::excitationCutoff,
                               A::excitationCutoffFollow,
                               A::excitationResonance,
                               A::excitationResonanceFollow,
                               A::excitationMode,
                               A::excitationKeyTrack,
                               A::resonatorPolyphony,
                               A::resonatorChord,
                               A::bloom,
                               A::textureMix,
                               A::cloudTexture,
                               A::cloudSize,
                               A::cloudDensity,
                               A::cloudSpread,
                               A::cloudTone,
                               A::reverbMix,
                               A::delayMix,
                               A::delayFeedback,
                               A::delayTime,
                               A::delaySync,
                               A::delayPingPong,
                               A::delayTone,
                               A::reverbSize,
                               A::reverbDamping,
                               A::reverbPredelayMs,
                               A::exciterDelay,
                               A::exciterAttack,
                               A::exciterDecay,
                               A::exciterSustain,
                               A::exciterRelease,
                               A::exciterSpread,
                               A::exciterMix,
                               A::friction,
                               A::impactHardness,
                               A::exciterSlotBFriction,
                               A::exciterSlotBHardness,
                               A::head1Speed,
                               A::head1Pitch,
                               A::head1Position,
                               A::head1Pan,
                               A::head1LoopLength,
                               A::head1Div,
                               A::head2Speed,
                               A::head2Pitch,
                               A::head2Position,
                               A::head2Pan,
                               A::head2LoopLength,
                               A::head2Div,
                               A::head3Speed,
                               A::head3Pitch,
                               A::head3Position,
                               A::head3Pan,
                               A::head3LoopLength,
                               A::head3Div,
                               A::voiceWidth,
                               A::tameMultiband,
                               A::tameSpectral};
    std::vector<A> fields;
    for (const auto& f : OrvaneParamTreeMapping::fields()) {
        fields.push_back(f.address);
    }
    EXPECT_EQ(fields, order);
    // No address may be in both mappings, or one change could be written twice from two sources.
    for (const auto& f : OrvaneAutoTreeMapping::fields()) {
        EXPECT_TRUE(std::find(order.begin(), order.end(), f.address) == order.end()) << caseName(f.address);
    }
}

TEST(ParamTreeMapping, ChangedAddresses) {
    OrvanePresetParams from;
    OrvanePresetParams to;
    EXPECT_TRUE(OrvaneParamTreeMapping::changedAddresses(from, to).empty());
    to.headSyncBeats[2] = 4.0f;
    const OrvaneParamChanges beats = OrvaneParamTreeMapping::changedAddresses(from, to);
    ASSERT_EQ(beats.size(), 1u);
    EXPECT_EQ(beats[0].first, A::head3Div);
    // The third head's 4 beats become a knob position, 14/18 = 0.7777778, on the grid of 19
    // divisions spaced 1/18 apart.
    EXPECT_NEAR(beats[0].second, 0.7777778f, 1e-7f);
    // Both patches hold NaN, yet bloom is reported: NaN is unequal to itself, so a plain
    // comparison counts it as changed. Setting the beats back to 0 takes head3Div out of the list,
    // leaving bloom alone.
    from.bloom = to.bloom = std::nanf("");
    to.headSyncBeats[2] = 0.0f;
    const OrvaneParamChanges nan = OrvaneParamTreeMapping::changedAddresses(from, to);
    ASSERT_EQ(nan.size(), 1u);
    EXPECT_EQ(nan[0].first, A::bloom);
}

TEST(AutoTreeMapping, ChangedAddresses) {
    ASSERT_EQ(OrvaneAutoTreeMapping::fields().size(), 3u);
    AutoConfig from;
    AutoConfig to;
    from.stepSeconds = 0.5;
    to.stepSeconds = 0.25;
    const OrvaneParamChanges rate = OrvaneAutoTreeMapping::changedAddresses(from, to);
    ASSERT_EQ(rate.size(), 1u);
    EXPECT_EQ(rate[0].first, A::autoRateFree);
    // The step length is sent as it is, 0.25 s, and not scaled to a 0 to 1 knob.
    EXPECT_EQ(rate[0].second, 0.25f);
    to = from;
    // The mode has no parameter address, so changing it yields no entry; callers must carry it
    // some other way.
    to.mode = AutoMode::arp(ArpPattern::up);
    EXPECT_TRUE(OrvaneAutoTreeMapping::changedAddresses(from, to).empty());
    to = from;
    to.division = AutoDivision::eighth;
    to.sync = !from.sync;
    const OrvaneParamChanges both = OrvaneAutoTreeMapping::changedAddresses(from, to);
    ASSERT_EQ(both.size(), 2u);
    // The expected value follows from the default's opposite, so this holds whichever way sync
    // starts. Sync comes before division although the test sets them the other way round.
    EXPECT_EQ(both[0], std::make_pair(A::autoSync, from.sync ? 0.0f : 1.0f));
    // A division travels as its index in the list of divisions, 10 for an eighth, where a quarter
    // is 7.
    EXPECT_EQ(both[1], std::make_pair(A::autoDivision, 10.0f));
}
