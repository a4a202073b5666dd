/*
 * Defines five fixed cloud sounds and the routine that loads one of them. apply writes each value
 * into the patch and then sends the same value to the engine, first the cloud-wide settings and
 * then up to three heads. Values tied to the clock go through ParticlesClockPush, mostly with one
 * clock state derived near the start; the others go straight to the engine's setters.
 */
#include "OrvaneKit/CloudQuickPreset.h"

#include "OrvaneKit/ParticlesClockPush.h"

#include <algorithm>

namespace OrvaneKit {

namespace {

// These shared lists must stay above the presets: globals in one source file are initialised from
// top to bottom, and the presets copy from them. Each list has one entry per head. The positions
// split the range 0 to 1 into thirds.
const std::vector<float> kPositions{0.0f, 1.0f / 3.0f, 2.0f / 3.0f};
const std::vector<float> kPans{0.0f, -0.6f, 0.6f};
const std::vector<float> kZeros{0.0f, 0.0f, 0.0f};
const std::vector<float> kFours{4.0f, 4.0f, 4.0f};
const std::vector<bool> kAllOn{true, true, true};
const std::vector<bool> kAllOff{false, false, false};

} // namespace

// The values are positional, so swapping two neighbours of the same type would compile and
// silently change the sound. The last list is zeros here and fours in the other four presets.
const CloudQuickPreset CloudQuickPreset::shimmerHalo{
    "shimmerHalo", "Shimmer halo", 0.0f,   0.85f,  0.7f,   0.5f,       0.7f,  0.0f,    0.5f,
    true,          0.2f,           kAllOn, kZeros, kZeros, kPositions, kPans, kAllOff, kZeros};
const CloudQuickPreset CloudQuickPreset::stretchPad{
    "stretchPad", "Stretch pad", 0.0f,   0.9f,   0.45f,  0.75f,      0.75f, 0.15f,   0.45f,
    false,        0.15f,         kAllOn, kZeros, kZeros, kPositions, kPans, kAllOff, kFours};
const CloudQuickPreset CloudQuickPreset::ice{"ice",  "Ice",  0.0f,       0.6f,  0.35f,   0.92f,
                                             0.85f,  0.1f,   0.7f,       true,  0.0f,    kAllOn,
                                             kZeros, kZeros, kPositions, kPans, kAllOff, kFours};
// Swarm brings its own lists in two places: uneven values of mixed sign instead of the shared
// zeros, and a spread of 0.7 to either side with the middle head at 0 instead of the shared pans.
const CloudQuickPreset CloudQuickPreset::swarm{"swarm",
                                               "Swarm",
                                               0.0f,
                                               0.15f,
                                               0.95f,
                                               0.35f,
                                               0.95f,
                                               0.2f,
                                               0.6f,
                                               false,
                                               0.55f,
                                               kAllOn,
                                               {45.0f, -60.0f, 75.0f},
                                               kZeros,
                                               kPositions,
                                               {-0.7f, 0.0f, 0.7f},
                                               kAllOff,
                                               kFours};
// Only the first entry is true in both boolean lists, while the float lists still carry values for
// three heads.
const CloudQuickPreset CloudQuickPreset::bloomLoop{"bloomLoop",
                                                   "Bloom loop",
                                                   0.0f,
                                                   0.55f,
                                                   0.7f,
                                                   0.6f,
                                                   0.6f,
                                                   0.75f,
                                                   0.4f,
                                                   false,
                                                   0.25f,
                                                   {true, false, false},
                                                   kZeros,
                                                   kZeros,
                                                   kPositions,
                                                   kPans,
                                                   {true, false, false},
                                                   kFours};

const std::vector<CloudQuickPreset>& CloudQuickPreset::slate() {
    // Built from copies on the first call and kept for the life of the program, so the returned
    // reference stays valid. The order here is the order callers get; a new preset must be added
    // to this list to appear in it.
    static const std::vector<CloudQuickPreset> all{shimmerHalo, stretchPad, ice, swarm, bloomLoop};
    return all;
}

void CloudQuickPreset::apply(OrvanePatch& patch, OrvaneEngine& engine) const {
    namespace Push = ParticlesClockPush;
    // Each call is a separate edit of the patch, so the patch passes through mixed states of old
    // and new values while apply runs.
    const auto write = [&](auto change) { patch.edit(change); };

    write([&](OrvanePresetParams& p) { p.cloudPosition = position; });
    // Derived after the new position is in the patch, then reused for the later pushes that take a
    // clock state instead of being derived again for each value.
    const ParticlesClockState state = ParticlesClockState::derive(patch.params.get(), engine, true);
    Push::cloudPosition(position, engine, state);
    write([&](OrvanePresetParams& p) { p.cloudSize = size; });
    Push::cloudSize(size, engine, state);
    write([&](OrvanePresetParams& p) { p.cloudDensity = density; });
    Push::cloudDensity(density, engine, state);
    // Texture and the cloud-wide values after it take no clock state, so patch and engine receive
    // the same plain number.
    write([&](OrvanePresetParams& p) { p.cloudTexture = texture; });
    engine.setCloudTexture(texture);
    write([&](OrvanePresetParams& p) { p.cloudSpread = spread; });
    engine.setCloudSpread(spread);
    write([&](OrvanePresetParams& p) { p.cloudFeedback = feedback; });
    engine.setCloudFeedback(feedback);
    write([&](OrvanePresetParams& p) { p.cloudTone = tone; });
    engine.setCloudTone(tone);
    write([&](OrvanePresetParams& p) { p.cloudSeedDeterministic = seedDeterministic; });
    engine.setCloudSeedDeterministic(seedDeterministic);
    write([&](OrvanePresetParams& p) { p.cloudPositionJitter = positionJitter; });
    engine.setCloudPositionJitter(positionJitter);

    // Limits the loop to what every list of this preset can supply, so index i is valid in all
    // seven. With only two pan entries, for example, n is 2 and the third head is left as it was.
    const std::size_t n =
        std::min({std::size_t{3}, headEnabled.size(), headSpeedPercent.size(), headPitch.size(),
                  headPosition.size(), headPan.size(), headSync.size(), headSyncBeats.size()});
    for (std::size_t i = 0; i < n; ++i) {
        const auto head = static_cast<std::int64_t>(i);
        // A patch list built in code may be short: that playhead is skipped from there on.
        const auto has = [&](auto member) { return i < (patch.params.get().*member).size(); };
        // Each list is measured in the live patch just before it is written, because writing past
        // its end would be out of bounds. The continue also drops the remaining settings of this
        // head: if the patch has only two pitch entries, head 2 still gets its enabled flag and
        // speed, but nothing from pitch on.
        if (!has(&OrvanePresetParams::headEnabled)) continue;
        write([&](OrvanePresetParams& p) { p.headEnabled[i] = headEnabled[i]; });
        engine.setCloudHeadEnabled(head, headEnabled[i]);
        if (!has(&OrvanePresetParams::headSpeedPercent)) continue;
        write([&](OrvanePresetParams& p) { p.headSpeedPercent[i] = headSpeedPercent[i]; });
        engine.setCloudHeadSpeed(head, headSpeedPercent[i]);
        if (!has(&OrvanePresetParams::headPitch)) continue;
        write([&](OrvanePresetParams& p) { p.headPitch[i] = headPitch[i]; });
        engine.setCloudHeadPitch(head, headPitch[i]);
        if (!has(&OrvanePresetParams::headPosition)) continue;
        write([&](OrvanePresetParams& p) { p.headPosition[i] = headPosition[i]; });
        // Head position is the per-head counterpart of the cloud position and likewise goes
        // through the clock-aware push, unlike enabled, speed, pitch and pan.
        Push::cloudHeadPosition(head, headPosition[i], engine, state);
        if (!has(&OrvanePresetParams::headPan)) continue;
        write([&](OrvanePresetParams& p) { p.headPan[i] = headPan[i]; });
        engine.setCloudHeadPan(head, headPan[i]);
        if (!has(&OrvanePresetParams::headSync)) continue;
        write([&](OrvanePresetParams& p) { p.headSync[i] = headSync[i]; });
        Push::headSyncTableAndFlag(head, headSync[i], engine, state);
        if (!has(&OrvanePresetParams::headSyncBeats)) continue;
        write([&](OrvanePresetParams& p) { p.headSyncBeats[i] = headSyncBeats[i]; });
        // Beats follow the sync setting of the same head, and this push takes no clock state.
        Push::headBeatsAndBase(head, headSyncBeats[i], engine);
    }
}

} // namespace OrvaneKit
