#pragma once
// Each clock-dependent cloud control on its way to the engine: the quantised knob and a filled
// snap table while synced, the raw knob and an empty table while free. Snap table kinds: 0 size,
// 1 density, 2 position, 3..5 playhead positions, 6..8 playhead divisions, 9..11 loop lengths.
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/ParticlesClockState.h"

#include <cstdint>
#include <optional>

namespace OrvaneKit::ParticlesClockPush {

inline constexpr std::int32_t sizeTable = 0;
inline constexpr std::int32_t densityTable = 1;
inline constexpr std::int32_t positionTable = 2;
inline constexpr std::int32_t headPositionTable = 3;
inline constexpr std::int32_t headDivisionTable = 6;
inline constexpr std::int32_t headLoopLengthTable = 9;

void cloudPosition(float knob, OrvaneEngine& engine, const ParticlesClockState& state);
void cloudSize(float knob, OrvaneEngine& engine, const ParticlesClockState& state);
void cloudDensity(float knob, OrvaneEngine& engine, const ParticlesClockState& state);
void cloudHeadSpeed(std::int64_t head, float value, OrvaneEngine& engine, const ParticlesClockState& state);
void cloudHeadPitch(std::int64_t head, float semitones, OrvaneEngine& engine,
                    const ParticlesClockState& state);
void cloudHeadPosition(std::int64_t head, float knob, OrvaneEngine& engine, const ParticlesClockState& state);
// A playhead placed directly on the tape: while a synced looping delay, the ratio knob it lands on.
std::optional<float> cloudHeadPositionAbsolute(std::int64_t head, float position, OrvaneEngine& engine,
                                               const ParticlesClockState& state);
void cloudHeadSync(std::int64_t head, bool sync, OrvaneEngine& engine, const ParticlesClockState& state);
void cloudHeadSyncBeats(std::int64_t head, float beats, OrvaneEngine& engine,
                        const ParticlesClockState& state);
// A negative value (no loop length) passes unchanged.
void cloudHeadLoopLength(std::int64_t head, float value, OrvaneEngine& engine,
                         const ParticlesClockState& state);
void bufferSyncFlag(bool sync, OrvaneEngine& engine, const ParticlesClockState& state);
void bufferLength(bool sync, float beats, float seconds, OrvaneEngine& engine,
                  const ParticlesClockState& state);

// The division table and sync switch of one playhead (sync in effect when either asks for it).
void headSyncTableAndFlag(std::int64_t head, bool sync, OrvaneEngine& engine,
                          const ParticlesClockState& state);
// The playhead's beats and the modulation base of its division knob at those beats.
void headBeatsAndBase(std::int64_t head, float beats, OrvaneEngine& engine);

} // namespace OrvaneKit::ParticlesClockPush
