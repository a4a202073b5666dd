// The particles panel's model without a display: the reseed mirrors a patch into the view state and
// the shared stores (and writes nothing back), the head encodings and readouts, the label,
// visibility and dimming rules of every control in every mode, and the engine menu's titles and
// offered modes.
#include "panels/particles/model/CloudControlsModel.h"

#include "OrvaneKit/CloudEngineModeStore.h"
#include "OrvaneKit/CloudSharedSizeStore.h"
#include "OrvaneKit/OrvanePatch.h"
#include "OrvaneKit/ParticlesClockSweep.h"
#include "OrvaneKit/StretchHeadsLockStore.h"

#include <foundation/MainQueue.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::ParticlesClock;
using Control = OrvaneKit::CloudControlLabels::Control;
using Mode = OrvaneKit::OrvaneEngine::CloudEngineMode;

// Holds one engine, one patch, one head position array and one set of stores, and builds models
// over them. A test fills the patch or a store, calls the model, then reads back the view state,
// the stores or the patch. Two models in one test share all of these, so a mode change reaches
// both; only the inputs the test passes in, such as the label style or the frozen flag, can differ
// between them.
class CloudModel : public ::testing::Test {
protected:
    // The inputs come in by value, so a test can alter its own copy afterwards and build a second
    // model from it. Whatever the caller put into the fields assigned here is overwritten. The
    // pointers and the two lambdas refer to this fixture, so a model must not outlive the test.
    CloudControlsModel make(CloudControlsInputs in = {}) {
        in.engine = &engine;
        in.patch = &patch;
        in.headPos = {[this] { return headPos; }, [this](std::vector<float> v) { headPos = std::move(v); }};
        in.engineModeStore = &modeStore;
        in.clockStore = &clockStore;
        in.sharedSizeStore = &sizeStore;
        in.stretchLockStore = &lockStore;
        return CloudControlsModel(std::move(in));
    }
    // Writes the store directly and not through the model's selectMode; labels, visibility and
    // opacities follow it on models that already exist.
    void setMode(std::int64_t m) { modeStore.mode.set(m); }

    // Declared first, so it is built before the engine, patch and stores and destroyed after them.
    foundation::ManualDriver driver;
    OrvaneKit::OrvaneEngine engine{48000.0, 512};
    OrvaneKit::OrvanePatch patch;
    std::vector<float> headPos{0.0f, 0.0f, 0.0f};
    OrvaneKit::CloudEngineModeStore modeStore;
    OrvaneKit::ParticlesClockStore clockStore;
    OrvaneKit::CloudSharedSizeStore sizeStore;
    OrvaneKit::StretchHeadsLockStore lockStore;
};

void expectNear(const std::array<float, 3>& got, std::array<float, 3> want) {
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << "entry " << i;
}

TEST_F(CloudModel, ReseedMirrorsThePatch) {
    OrvaneKit::OrvanePresetParams p;
    p.cloudSize = 0.3f;
    p.cloudPosition = 0.25f;
    p.cloudSeedDeterministic = true;
    // Minus one marks a head without a length of its own: heads 0 and 2 show the shared size 0.3,
    // head 1 its own 0.4.
    p.headLoopLength = {-1.0f, 0.4f, -1.0f};
    // Speed is quadratic around the knob's centre: 50 of 200 percent is a quarter, whose root is a
    // half, so the knob stands halfway from 0.5 to 1, at 0.75.
    p.headSpeedPercent = {0.0f, 200.0f, 50.0f};
    // Pitch maps −24 to +24 semitones onto 0 to 1: (7 + 24) / 48 = 0.6458333 and (−19 + 24) / 48 =
    // 0.1041667.
    p.headPitch = {7.0f, -19.0f, 0.0f};
    p.headPan = {0.0f, -0.6f, 0.6f};
    // The expected knob positions are eighteenths, with 9/18 as the still centre: 4 beats sits at
    // 14/18, −64 at 8/18 and 0.25 at 18/18. The sign picks the side, and the shorter division lies
    // further out.
    p.headSyncBeats = {4.0f, -64.0f, 0.25f};
    p.headPosition = {0.1f, 0.5f, 0.9f};
    // Outside the modes 0 to 3, so the store is expected to end at 0.
    p.cloudEngineMode = 7;
    p.particlesClock = 1;
    p.tempoBpm = 97.0f;
    p.stretchHeadsLocked = false;
    patch.params.set(p);
    int patchChanges = 0;
    // Subscribed after the patch is filled and with the first delivery dropped, so the count
    // covers only writes made from here on, including any made while the model is built.
    auto watch = patch.params.subscribe([&](const auto&) { ++patchChanges; }, {.dropFirst = 1});

    CloudControlsModel model = make();
    model.reseed();
    expectNear(model.state.headLen, {0.3f, 0.4f, 0.3f});
    EXPECT_EQ(model.state.headLenFollow, (std::array<bool, 3>{true, false, true}));
    expectNear(model.state.headSpeed, {0.5f, 1.0f, 0.75f});
    expectNear(model.state.headPitch, {0.6458333f, 0.1041667f, 0.5f});
    expectNear(model.state.headPanV, {0.5f, 0.2f, 0.8f});
    expectNear(model.state.headDiv, {0.7777778f, 0.4444444f, 1.0f});
    EXPECT_EQ(modeStore.mode.get(), 0);
    EXPECT_EQ(clockStore.clock.get(), ParticlesClock::sync);
    EXPECT_EQ(model.state.lastPolledBpm, 97.0);
    EXPECT_FALSE(lockStore.locked.get());
    EXPECT_FLOAT_EQ(sizeStore.size.get(), 0.3f);
    EXPECT_FLOAT_EQ(model.state.position, 0.25f);
    EXPECT_TRUE(model.state.seedDeterministic);
    EXPECT_EQ(headPos, (std::vector<float>{0.1f, 0.5f, 0.9f}));
    EXPECT_EQ(patchChanges, 0) << "the reseed only mirrors";

    // The shared size moves the following heads only.
    sizeStore.set(0.6f);
    model.mirrorSharedLengthToFollowers();
    expectNear(model.state.headLen, {0.6f, 0.4f, 0.6f});
}

TEST_F(CloudModel, ReseedWithoutHeadPositionsKeepsTheHeads) {
    // The empty position array is the condition under test: the reseed still carries the density,
    // the shared size and the mode, but leaves the per-head speeds, lengths and flags as they
    // were.
    headPos.clear();
    OrvaneKit::OrvanePresetParams p;
    p.cloudDensity = 0.9f;
    p.cloudSize = 0.2f;
    p.headSpeedPercent = {200.0f, 200.0f, 200.0f};
    p.headLoopLength = {0.1f, 0.1f, 0.1f};
    p.cloudEngineMode = 2;
    patch.params.set(p);
    CloudControlsModel model = make();
    // A fresh view state is the baseline, so the checks below do not depend on what the defaults
    // are.
    const CloudViewState initial;
    model.reseed();
    EXPECT_FLOAT_EQ(model.state.density, 0.9f);
    EXPECT_FLOAT_EQ(sizeStore.size.get(), 0.2f);
    EXPECT_EQ(modeStore.mode.get(), 2);
    EXPECT_EQ(model.state.headSpeed, initial.headSpeed);
    EXPECT_EQ(model.state.headLen, initial.headLen);
    EXPECT_EQ(model.state.headLenFollow, initial.headLenFollow);
    EXPECT_EQ(model.state.headOn, initial.headOn);
    EXPECT_TRUE(headPos.empty());
}

TEST_F(CloudModel, LengthDisplaysFollowTheStoredArray) {
    CloudControlsModel model = make();
    sizeStore.set(0.45f);
    // Two entries for three heads: the first is its own length, the second follows the shared
    // 0.45, and the third has no entry, so its display stays at 0.5 and does not move to 0.45.
    model.reseedHeadLengthDisplays({0.2f, -1.0f});
    expectNear(model.state.headLen, {0.2f, 0.45f, 0.5f});
    EXPECT_EQ(model.state.headLenFollow, (std::array<bool, 3>{false, true, true}));
    // A stored length that is not a number is written over.
    model.state.headLen[0] = std::numeric_limits<float>::quiet_NaN();
    // NaN makes a check such as |old − new| > limit false, so an update guarded only by that would
    // keep the NaN for good.
    model.reseedHeadLengthDisplays({0.2f});
    EXPECT_FLOAT_EQ(model.state.headLen[0], 0.2f);
}

TEST(CloudReadouts, SpeedAndPitch) {
    // With x = 2k − 1 the percentage is 200·x² under the sign of x. For 0.2849419, x is about
    // −0.43, its square 0.185, and the readout −37%.
    const std::vector<std::pair<float, std::string>> speeds{
        {0.5f, "0%"}, {1.0f, "+200%"}, {0.75f, "+50%"}, {0.2849419f, "-37%"}};
    for (const auto& [k, text] : speeds) EXPECT_EQ(CloudControlsModel::speedLabel(k), text) << k;
    // The mark after the dot goes by the distance from zero: 7 and 19 are a fifth, alone or above
    // an octave, and get 5; 12 and 24 are whole octaves and get 8. Zero and other steps such as 3
    // get no mark.
    const std::vector<std::pair<float, std::string>> pitches{
        {0.6458333f, "+7\u00B75"}, {0.1041667f, "-19\u00B75"},
        {0.25f, "-12\u00B78"},     {1.0f, "+24\u00B78"},
        {0.5625f, "+3"},           {0.5f, "0"}};
    for (const auto& [k, text] : pitches) EXPECT_EQ(CloudControlsModel::pitchLabel(k), text) << k;
    // In semitones, 0.625 is 6 and is pulled to 7, 0.59375 is 4.5 and goes to 5, and 0.5729167 is
    // 3.5 and goes to 4. Input below the range and NaN both land on 0, the lowest pitch.
    const std::vector<std::pair<float, float>> snaps{{0.625f, 0.6458333f},
                                                     {0.59375f, 0.6041667f},
                                                     {0.5729167f, 0.5833333f},
                                                     {-0.1f, 0.0f},
                                                     {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const auto& [k, want] : snaps) EXPECT_NEAR(CloudControlsModel::snapPitch(k), want, 1e-6) << k;
}

TEST_F(CloudModel, DivisionLengthAndSyncReadouts) {
    CloudControlsModel model = make();
    EXPECT_EQ(model.divLabel(0.5f), "STILL");
    // Position 14/18 stands for 4 beats, which reads as one bar; 10/18 below is 64 beats, or 16
    // bars.
    EXPECT_EQ(model.divLabel(0.7777778f), "\u25B61 bar");
    EXPECT_EQ(model.divLabel(0.0f), "\u25C01/16");
    EXPECT_EQ(model.divLabel(0.5555556f), "\u25B616 bar");
    // In stretch the same positions read as a speed ratio, 4 divided by the beats: 4 beats gives
    // ×1, 0.25 beats gives ×16, and 64 beats backwards gives /16.
    setMode(2);
    EXPECT_EQ(model.divLabel(0.7777778f), "\u25B6\u00D71");
    EXPECT_EQ(model.divLabel(1.0f), "\u25B6\u00D716");
    EXPECT_EQ(model.divLabel(0.4444444f), "\u25C0/16");
    EXPECT_EQ(model.headLengthLabel(0.4f, false), "40%");
    // The equals sign marks a head that follows the shared size.
    EXPECT_EQ(model.headLengthLabel(0.4f, true), "=40%");
    // The clock store is left at its starting value here, and in that state no control has a sync
    // readout in any mode.
    for (std::int64_t m = 0; m < 4; ++m) {
        setMode(m);
        for (Control c : OrvaneKit::EnumCases<Control>::values)
            for (float k : {0.0f, 0.3f, 1.0f}) EXPECT_FALSE(model.syncLabel(c, k).has_value());
    }
}

TEST_F(CloudModel, Labels) {
    CloudControlsInputs in;
    in.labelStyle = CloudLabelStyle::full;
    CloudControlsModel model = make(in);
    setMode(1);
    EXPECT_EQ(model.lbl(Control::position), "TIME");
    EXPECT_EQ(model.lbl(Control::headPosition), "TIME");
    EXPECT_EQ(model.lbl(Control::size), "LENGTH");
    EXPECT_EQ(model.lbl(Control::headPitch), "RATE");
    setMode(2);
    EXPECT_EQ(model.lbl(Control::position), "ANCHOR");
    EXPECT_EQ(model.lbl(Control::size), "WINDOW");
    setMode(3);
    EXPECT_EQ(model.lbl(Control::position), "SCRUB");
    EXPECT_EQ(model.lbl(Control::size), "WARP");
    EXPECT_EQ(model.lbl(Control::density), "RATE");
    EXPECT_EQ(model.lbl(Control::texture), "QUANT");
    EXPECT_EQ(model.knobLabel(CloudKnob::mix), "MIX");

    in.labelStyle = CloudLabelStyle::compact;
    CloudControlsModel compact = make(in);
    // The store still holds mode 3 from the checks above, where size would read as a warp; the
    // compact names below belong to mode 0.
    setMode(0);
    std::vector<std::string> names;
    for (Control c : {Control::position, Control::size, Control::density, Control::feedback, Control::texture,
                      Control::spread, Control::tone, Control::jitter, Control::seed})
        names.push_back(compact.lbl(c));
    EXPECT_EQ(names, (std::vector<std::string>{"POS", "SIZE", "DENS", "FB", "TEX", "SPRD", "TONE", "JITTER",
                                               "SEED"}));
    for (std::int64_t m = 0; m < 4; ++m) {
        setMode(m);
        EXPECT_EQ(model.lbl(Control::headSync), "\u266A");
        EXPECT_EQ(compact.lbl(Control::headSync), "\u266A");
    }
}

// Whether each control does something in granular, looping delay, stretch and spectral.
struct Liveness {
    Control control;
    // Indexed by the mode number, so the order of the four entries must match modes 0 to 3.
    std::array<bool, 4> active;
};

TEST_F(CloudModel, VisibilityAndDimmingOfEveryControl) {
    const std::vector<Liveness> table{
        {Control::position, {true, true, true, true}},    {Control::size, {true, true, true, true}},
        {Control::tone, {true, true, true, true}},        {Control::headPitch, {true, true, true, true}},
        {Control::headPan, {true, true, true, true}},     {Control::density, {true, false, false, true}},
        {Control::texture, {true, false, false, true}},   {Control::feedback, {true, true, true, false}},
        {Control::spread, {true, false, false, false}},   {Control::jitter, {true, false, false, false}},
        {Control::seed, {true, false, false, false}},     {Control::headPosition, {true, true, true, false}},
        {Control::headSpeed, {true, false, true, false}}, {Control::headDivision, {true, false, true, false}},
        {Control::headSync, {true, false, true, false}},
    };
    // The count is a literal, so a new control needs both a row in the table and a new number
    // here.
    ASSERT_EQ(table.size(), 15u);
    for (CloudInertTreatment treatment : {CloudInertTreatment::dim, CloudInertTreatment::hide}) {
        for (bool frozen : {false, true}) {
            CloudControlsInputs in;
            in.inertTreatment = treatment;
            in.frozen = frozen;
            CloudControlsModel model = make(in);
            for (std::int64_t m = 0; m < 4; ++m) {
                setMode(m);
                for (const Liveness& row : table) {
                    const bool active = row.active[static_cast<std::size_t>(m)];
                    // Dimming keeps an inert control on screen; only hiding takes it away.
                    const bool wantVisible = treatment == CloudInertTreatment::dim || active;
                    // Feedback is dimmed while frozen; size and head pitch in looping delay while not.
                    bool wantDim = false;
                    // The active test matters in spectral, where feedback does nothing: frozen or
                    // not, it gets no freeze dimming there, because the inert treatment already
                    // covers it.
                    if (active && row.control == Control::feedback) wantDim = frozen;
                    if (active && m == 1 &&
                        (row.control == Control::size || row.control == Control::headPitch))
                        wantDim = !frozen;
                    // The loops make 240 combinations, so a failure has to name its own.
                    const auto where = ::testing::Message()
                                       << "control " << static_cast<int>(row.control) << " mode " << m
                                       << " frozen " << frozen << " hide "
                                       << (treatment == CloudInertTreatment::hide);
                    EXPECT_EQ(model.visible(row.control), wantVisible) << where;
                    EXPECT_EQ(model.freezeDimmed(row.control), wantDim) << where;
                }
            }
        }
    }
}

TEST_F(CloudModel, KnobOpacitiesMultiply) {
    CloudControlsInputs in;
    in.frozen = true;
    CloudControlsModel frozen = make(in);
    // The freeze fade is 0.35 and the inert fade 0.55. An inert control is not freeze-dimmed, so
    // in these cases one of the two factors is always 1.
    EXPECT_DOUBLE_EQ(frozen.opacity(CloudKnob::feedback), 0.35);
    EXPECT_DOUBLE_EQ(frozen.opacity(CloudKnob::mix), 1.0);
    setMode(3);
    // Spectral ignores feedback, so only the inert fade applies.
    EXPECT_DOUBLE_EQ(frozen.opacity(CloudKnob::feedback), 0.55);
    setMode(1);
    // Size in looping delay is the reverse of feedback: full while frozen, faded while running.
    // The live model below reads the same store, still in mode 1, and gets 0.35.
    EXPECT_DOUBLE_EQ(frozen.opacity(CloudKnob::size), 1.0);
    EXPECT_DOUBLE_EQ(frozen.opacity(CloudKnob::density), 0.55);
    in.frozen = false;
    CloudControlsModel live = make(in);
    EXPECT_DOUBLE_EQ(live.opacity(CloudKnob::size), 0.35);
}

TEST_F(CloudModel, CloudKnobReadouts) {
    CloudControlsModel model = make();
    // The percentage is cut off, not rounded: 0.657 reads 65%. Values just above zero, such as
    // 0.0009, still count as fully dry and show the name instead of 0%.
    const std::vector<std::pair<float, std::string>> mix{
        {0.0f, "ORVANE"}, {0.0009f, "ORVANE"}, {1.0f, "PARTICLES"}, {0.657f, "65%"}};
    for (const auto& [k, text] : mix) EXPECT_EQ(model.readout(CloudKnob::mix, k), text) << k;
    // Both edges of the flat band, 0.46 and 0.54, belong to it.
    const std::vector<std::pair<float, std::string>> tone{
        {0.46f, "flat"}, {0.54f, "flat"}, {0.4599f, "dark"}, {0.5401f, "bright"}};
    for (const auto& [k, text] : tone) EXPECT_EQ(model.readout(CloudKnob::tone, k), text) << k;
    // Both readouts fit 500·v² milliseconds: 0.2 gives 20 and 0.1 gives 5, the smaller one with a
    // decimal.
    EXPECT_EQ(model.readout(CloudKnob::jitter, 0.2f), "20 ms");
    EXPECT_EQ(model.readout(CloudKnob::jitter, 0.1f), "5.0 ms");
    EXPECT_EQ(model.readout(CloudKnob::size, 0.3f), "30%");
    EXPECT_EQ(model.readout(CloudKnob::density, 0.61f), "61%");
}

TEST_F(CloudModel, EngineMenu) {
    EXPECT_EQ(CloudControlsModel::engineMenuTitle("GRAINS"), "Grains");
    // An empty name has no first letter to keep, and must come back empty.
    EXPECT_EQ(CloudControlsModel::engineMenuTitle(""), "");
    CloudControlsInputs in;
    in.selectableEngineModes = std::vector<std::int64_t>{0, 1, 2};
    CloudControlsModel model = make(in);
    OrvaneKit::OrvanePresetParams p;
    p.cloudEngineMode = 3;
    patch.params.set(p);
    model.reseed();
    // Mode 3 is not selectable, but the patch brought it in, so it is added to the list for as
    // long as it is the current mode; otherwise the menu would have no entry for its own
    // selection.
    EXPECT_EQ(model.offeredModes(), (std::vector<std::int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(model.engineModeSelection(), 3);
    // Loop repairs no head, so the store takes it without asking for a re-read.
    EXPECT_FALSE(model.selectMode(1));
    ASSERT_EQ(model.engineModeSelection(), 1);
    EXPECT_EQ(model.offeredModes(), (std::vector<std::int64_t>{0, 1, 2}));
}

TEST_F(CloudModel, BpmBinding) {
    CloudControlsModel model = make();
    model.setBpm(500);
    EXPECT_EQ(patch.params.get().tempoBpm, 300.0f);
    // NaN fails every comparison, so a plain clamp would let it through; here it has to end at the
    // lower bound, 20.
    model.setBpm(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(patch.params.get().tempoBpm, 20.0f);
    int changes = 0;
    auto watch = patch.params.subscribe([&](const auto&) { ++changes; }, {.dropFirst = 1});
    // Relies on the NaN step having left 20 in the patch: setting an equal tempo must not publish
    // a change.
    model.setBpm(20);
    EXPECT_EQ(changes, 0);
}

} // namespace
