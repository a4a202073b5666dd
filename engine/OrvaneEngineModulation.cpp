// The modulation tick: evaluates the eight slots once per host block and drives the
// targets they route to, around the bases the controls' own setters recorded.
#include "ModTargets.h"
#include "OrvaneEngineImpl.h"

#include "dspkit/Math.h"

#include <cmath>
#include <numbers>

namespace Orvane {

void OrvaneEngineImpl::ModSetSlot(int slot, const ModBank::Slot& value) { modBank.setSlot(slot, value); }

void OrvaneEngineImpl::ModClearSlot(int slot) { modBank.setSlot(slot, ModBank::Slot{}); }

// The start time is taken just on the change from off to on, so calling this again with a new
// amount rescales the sines without restarting their phase.
void OrvaneEngineImpl::ModSetBreathe(bool on, float amount) noexcept {
    if (on && !breatheOn) breatheStart = static_cast<double>(modSampleClock.load()) / sampleRate;
    breatheOn = on;
    breatheAmount = dspkit::Clamp(amount, 0.0f, 1.0f);
}

// A bad index or a non-finite value leaves the old base in place. While a modulator holds the
// target, just the base changes and modValue keeps the last driven value; the next ModTick works
// from the new base.
void OrvaneEngineImpl::ModSetBase(int target, float x) noexcept {
    if (target < 0 || target >= detail::kModTargetCount || !std::isfinite(x)) return;
    modBase[target] = dspkit::Clamp(x, 0.0f, 1.0f);
    if (!modActive[target]) modValue[target] = modBase[target].load();
}

// An index outside the table reads as 0, which a caller cannot tell from a target resting at 0.
float OrvaneEngineImpl::ModReadTargetValue(int target) const noexcept {
    return (target >= 0 && target < detail::kModTargetCount) ? modValue[target].load() : 0.0f;
}

bool OrvaneEngineImpl::ModReadTargetActive(int target) const noexcept {
    return target >= 0 && target < detail::kModTargetCount && modActive[target];
}

// Each tick rebuilds the offsets from zero, adds them to the stored bases and pushes the sums
// through applyModTarget. Nothing accumulates between ticks, so a removed route leaves no drift.
// Render calls this once, ahead of its sub-block loop, so modulation moves in steps of one host
// block.
void OrvaneEngineImpl::ModTick(int32_t frames) noexcept {
    ++stats.modTicks;
    const double seconds = static_cast<double>(modSampleClock.load()) / sampleRate;
    // Beats counted from the sample clock alone: at 120 BPM, 10 seconds in, this is 20. The host's
    // position is laid over it through modBeatOffset.
    const double freeBeats = static_cast<double>(autoSequencer.tempoBpm) * seconds / 60.0;
    double beats;
    // NaN in modLastHostBeat means no host position has been seen yet. The first one is just
    // remembered and the free clock carries on; a later position has to differ from it before the
    // beat locks to the host.
    if (autoSequencer.hostBeatFresh.load(std::memory_order_acquire) && std::isnan(modLastHostBeat)) {
        modLastHostBeat = autoSequencer.hostBeat;
        beats = freeBeats + modBeatOffset;
    } else if (autoSequencer.hostBeatFresh.load(std::memory_order_acquire) &&
               autoSequencer.hostBeat != modLastHostBeat) {
        modLastHostBeat = autoSequencer.hostBeat;
        // Storing the difference lets the beat keep running when the host repeats a position. With
        // the host at 32 and free beats at 20 the offset is 12, so a later block at 20.5 free
        // beats gives 32.5.
        modBeatOffset = modLastHostBeat - freeBeats;
        beats = modLastHostBeat;
    } else {
        beats = freeBeats + modBeatOffset;
    }

    float acc[detail::kModTargetCount] = {};
    bool touched[detail::kModTargetCount] = {};
    bool anyTouched = false;
    // The mask is read once per tick, so the loop works from one view of which slots are on.
    const uint32_t inUse = modBank.slotsInUse();
    for (int i = 0; i < ModBank::kSlots; ++i) {
        if ((inUse >> static_cast<uint32_t>(i) & 1u) == 0) { // off
            modPhaseOut[i] = 0.0f;
            modValueOut[i] = 0.0f;
            continue;
        }
        // A local copy serves the whole evaluation, so type, routes and depths come from the same
        // read. The type is tested again because the mask was taken earlier and may not agree with
        // the slot.
        const ModBank::Slot slot = modBank.readSlot(i);
        if (slot.type == 0) {
            modPhaseOut[i] = 0.0f;
            modValueOut[i] = 0.0f;
            continue;
        }
        const float y = modBank.slotValueFrom(i, slot, beats, seconds);
        modPhaseOut[i] = static_cast<float>(modBank.slotPhase[i]);
        modValueOut[i] = y;
        // The count is bounded by kRoutes as well, so a bad routeCount cannot run past the arrays.
        // A route with an invalid target is skipped without dropping the ones after it.
        for (int r = 0; r < slot.routeCount && r < ModBank::kRoutes; ++r) {
            const int target = slot.targets[r];
            if (target < 0 || target >= detail::kModTargetCount) continue;
            // Routes to the same target add up: depths 0.3 and 0.2 with outputs 1 and -0.5 give an
            // offset of 0.2. Clamping waits until the base is added, so opposing routes can cancel
            // first.
            acc[target] += slot.depths[r] * y;
            touched[target] = true;
            anyTouched = true;
        }
    }

    if (breatheOn) {
        // Slow, incommensurate sines so a held patch never sits perfectly still.
        const float a = breatheAmount;
        // Time since breathing was switched on, in radians per period-second; dividing by a period
        // in seconds below gives that sine's angle.
        const double theta = 2.0 * std::numbers::pi * (seconds - breatheStart);
        struct Breath {
            int target;
            float depth;
            double period, offset;
        };
        // Depths are in normalised target units, scaled by the amount: at 0.5 the brightness
        // swings by 0.06 either side of its base. Offsets are in radians and keep the sines from
        // starting together.
        static constexpr Breath kBreaths[] = {
            {kModResonatorBrightness, 0.12f, 37.0, 0.0}, {kModCloudTexture, 0.16f, 53.0, 1.3},
            {kModCloudSpread, 0.2f, 71.0, 2.6},          {kModDroneLevel, 0.2f, 89.0, 3.9},
            {kModDroneDetune, 0.01f / 3.0f, 61.0, 5.2},
        };
        for (const Breath& b : kBreaths) {
            acc[b.target] += b.depth * a * static_cast<float>(std::sin(theta / b.period + b.offset));
            touched[b.target] = true;
        }
        anyTouched = true;
    }

    // Nothing touched now and no target left modulated by the last tick: the loop would change
    // nothing.
    const bool visit = anyTouched || modTargetsActive;
    // Cleared after visit has read it, then rebuilt by the loop. Clearing it earlier would lose
    // the one extra pass that returns released targets to their bases.
    modTargetsActive = false;
    for (int i = 0; i < (visit ? detail::kModTargetCount : 0); ++i) {
        if (touched[i]) {
            float x = modBase[i] + acc[i];
            // A non-finite sum falls back to the base, so one bad slot output cannot reach a
            // setter. Otherwise a base of 0.9 with an offset of 0.3 is held at 1.
            x = std::isfinite(x) ? dspkit::Clamp(x, 0.0f, 1.0f) : modBase[i].load();
            if (applyModTarget(i, x)) {
                modValue[i] = x;
                modActive[i] = true;
            }
        } else if (modActive[i]) {
            // The target was driven last tick but not now. Its base is written back once and the
            // flag cleared, so later ticks leave the control alone.
            if (applyModTarget(i, modBase[i])) modValue[i] = modBase[i].load();
            modActive[i] = false;
        }
        modTargetsActive = modTargetsActive || modActive[i];
    }
    // Advanced last, so everything above was evaluated at the time of the block's first sample.
    // The load and store are separate steps, which relies on a single writer.
    modSampleClock = modSampleClock.load() + static_cast<uint64_t>(frames > 0 ? frames : 0);
}

namespace {
// Curved time controls: 1 ms times a power of the ceiling ratio (computed in single precision).
float curvedSeconds(float x, float ratio) { return 0.001f * std::pow(ratio, x); }
// The ratio is the longest time over the 1 ms floor. For the attack, 0 gives 1 ms, 0.5 about 63 ms
// and 1 gives 4 s.
constexpr float kAttackRatio = 4.0f / 0.001f;
// Shared by decay and release, so both reach 8 s at 1.
constexpr float kDecayRatio = 8.0f / 0.001f;
constexpr float kDelayRatio = 2.0f / 0.001f;
constexpr float kSpreadRatio = 0.5f / 0.001f;
} // namespace

// Turns a normalised value into the control's own units through the row's min and max, then hands
// it to the matching setter. A row running from 20 to 100 turns 0.25 into 40. The result is false
// just for an index outside the table.
bool OrvaneEngineImpl::applyModTarget(int target, float x) noexcept {
    if (target < 0 || target >= detail::kModTargetCount) return false;
    const detail::ModTargetRow& row = detail::kModTargetTable[target];
    x = dspkit::Clamp(x, 0.0f, 1.0f);
    const float v = row.min + (row.max - row.min) * x;
    switch (target) {
        case kModResonatorStructure:
            SetResonatorStructure(v);
            break;
        case kModResonatorBrightness:
            SetResonatorBrightness(v);
            break;
        case kModResonatorDamping:
            SetResonatorDamping(v);
            break;
        case kModResonatorPosition:
            // Voice parameters set directly here go to both voices, so the layer voice stays
            // matched to voice A.
            voiceA.SetPosition(v);
            voiceB.SetPosition(v);
            break;
        case kModReverbMix:
            SetReverbMix(v);
            break;
        case kModReverbSize:
            SetReverbSize(v);
            break;
        case kModReverbDamping:
            SetReverbDamping(v);
            break;
        case kModDelayMix:
            SetDelayMix(v);
            break;
        case kModDelayTone:
            SetDelayTone(v);
            break;
        case kModTextureMix:
            SetTextureMix(v);
            break;
        case kModDroneLevel:
            SetDroneLevel(v);
            break;
        case kModDroneDetune:
            SetDroneDetune(v);
            break;
        case kModExcitationCutoff:
            SetExcitationCutoffNormalized(v);
            break;
        case kModExcitationResonance:
            SetExcitationResonanceNormalized(v);
            break;
        case kModExcitationMode:
            voiceA.SetExcitationMode(v);
            voiceB.SetExcitationMode(v);
            break;
        case kModExcitationKeyTrack:
            voiceA.SetExcitationKeyTrack(v);
            voiceB.SetExcitationKeyTrack(v);
            break;
        case kModExciterMix:
            SetExciterMix(v);
            break;
        case kModExciterFriction:
            SetFriction(v);
            break;
        case kModExciterHardness:
            SetImpactHardness(v);
            break;
        case kModExciterSlotBFriction:
            SetExciterSlotBFriction(v);
            break;
        case kModExciterSlotBHardness:
            SetExciterSlotBHardness(v);
            break;
        case kModExciterDelay: {
            // The curve cannot reach zero, as its lowest value is 1 ms, so zero is handled apart
            // to allow no delay at all.
            const float d = v <= 0.0f ? 0.0f : curvedSeconds(v, kDelayRatio);
            voiceA.SetExciterOnsetDelay(d);
            voiceB.SetExciterOnsetDelay(d);
            break;
        }
        case kModExciterAttack:
            SetExciterAttack(curvedSeconds(v, kAttackRatio));
            break;
        case kModExciterDecay:
            SetExciterDecay(curvedSeconds(v, kDecayRatio));
            break;
        case kModExciterSustain:
            SetExciterSustain(v);
            break;
        case kModExciterRelease:
            SetExciterRelease(curvedSeconds(v, kDecayRatio));
            break;
        case kModExciterSpread: {
            // As with the delay, zero bypasses the curve's 1 ms floor and means no spread.
            const float s = v <= 0.0f ? 0.0f : curvedSeconds(v, kSpreadRatio);
            voiceA.SetExciterSpread(s);
            voiceB.SetExciterSpread(s);
            break;
        }
        case kModCloudTexture:
            SetCloudTexture(v);
            break;
        case kModCloudSpread:
            SetCloudSpread(v);
            break;
        case kModCloudTone:
            SetCloudTone(v);
            break;
        case kModCloudPositionJitter:
            SetCloudPositionJitter(v);
            break;
        case kModCloudSize:
            SetCloudSize(v);
            break;
        case kModCloudDensity:
            SetCloudDensity(v);
            break;
        case kModCloudPosition:
            SetCloudPosition(v);
            break;
        default: {
            // The three heads: speed, pitch, position, pan, loop length and division each.
            const int head = (target - kModHead1Speed) / kModTargetsPerHead;
            switch ((target - kModHead1Speed) % kModTargetsPerHead) {
                case 0:
                    SetCloudHeadSpeed(head, v);
                    break;
                case 1:
                    SetCloudHeadPitch(head, v);
                    break;
                case 2:
                    SetCloudHeadPosition(head, v);
                    break;
                case 3:
                    SetCloudHeadPan(head, v);
                    break;
                case 4:
                    SetCloudHeadLoopLength(head, v);
                    break;
                default:
                    ApplyHeadDivKnob(head, v);
                    break;
            }
            break;
        }
    }
    return true;
}

} // namespace Orvane
