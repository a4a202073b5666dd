// Strum and visual strum: gestures that excite the resonators without a keyboard note.
#include "OrvaneEngineImpl.h"

#include "dspkit/Math.h"
#include "dspkit/TakeFlag.h"

#include <algorithm>
#include <cmath>

namespace Orvane {

// Both arguments are clamped here, so a position of 1.3 is queued as 1.0 and a negative velocity
// as 0.
void OrvaneEngineImpl::StrumExcite(float position, float velocity) noexcept {
    strum.queueStrum(dspkit::Clamp(position, 0.0f, 1.0f), dspkit::Clamp(velocity, 0.0f, 1.0f));
}

void OrvaneEngineImpl::SetStrumCharacter(float attackMs, float decayMs, float releaseMs, float highPassHz,
                                         float burstLengthMs, float level, bool noiseOnly) noexcept {
    // The strum exciter reads its shape while it renders; the audio thread applies the new one
    // at the start of its next block.
    pendingStrumCharacter[0] = attackMs;
    pendingStrumCharacter[1] = decayMs;
    pendingStrumCharacter[2] = releaseMs;
    pendingStrumCharacter[3] = highPassHz;
    pendingStrumCharacter[4] = burstLengthMs;
    pendingStrumCharacter[5] = level;
    pendingStrumNoiseOnly = noiseOnly;
    // The flag is stored last, with release order, so a thread that acquires it also sees the
    // seven values written above. Raised earlier, it could expose a half-written shape.
    strumCharacterDirty.store(true, std::memory_order_release);
}

void OrvaneEngineImpl::takeStrumCharacter() noexcept {
    if (!dspkit::TakeFlag(strumCharacterDirty)) return;
    // The array order is a contract with SetStrumCharacter: attack, decay, release, high-pass,
    // burst length, level. Change both places together.
    strum.setCharacter(pendingStrumCharacter[0], pendingStrumCharacter[1], pendingStrumCharacter[2],
                       pendingStrumCharacter[3], pendingStrumCharacter[4], pendingStrumCharacter[5],
                       pendingStrumNoiseOnly);
}

void OrvaneEngineImpl::SetVisualStrumExciter(int mode) noexcept {
    // Modes outside 1..3 go to the nearest end, so 0 becomes 1. The stored mode also travels with
    // each later visual strum.
    visualStrumExciter = std::clamp(mode, 1, 3);
    voiceB.SetExciterMode(visualStrumExciter);
}

// Chooses a pitch by parallelMode, scales the velocity and queues a command; the note itself
// starts when drainCommands runs.
void OrvaneEngineImpl::VisualStrum(float velocity, float position) noexcept {
    visualStrumPosition = position;
    const int c = layerCount();
    float pitch;
    switch (parallelMode.load()) {
        case 2:
            if (c <= 0) {
                pitch = 36.0f;
            } else {
                // Spreads the position evenly over the layer entries. With five entries, 0.5 gives
                // 2.5 and so index 2; 1.0 gives 5, which the clamp below pulls back to 4, the last
                // entry.
                const auto i =
                    dspkit::TruncateToInt64(static_cast<double>(c) * dspkit::Clamp(position, 0.0f, 1.0f));
                pitch = layerEntry(static_cast<int>(std::clamp<int64_t>(i, 0, c - 1)));
            }
            break;
        case 3:
            pitch = c > 0 ? layerEntry(0) : resonatorNote.load();
            break;
        default:
            pitch = lastNotePitch;
            break;
    }
    visualStrumNote = pitch;
    // A loud resonator makes visual strums softer.
    // Single precision throughout: an envelope of 0.4 must soften full velocity to exactly 64.
    const float scaled = velocity * 127.0f / (2.5f * resonatorEnvelope + 1.0f) + 0.5f;
    // The added 0.5 turns truncation into rounding, and the lower limit of 1 keeps a zero-velocity
    // strum from being sent as velocity 0.
    const int32_t vel = static_cast<int32_t>(std::clamp<int64_t>(dspkit::TruncateToInt64(scaled, 1), 1, 127));
    visualStrumVelocity = vel;
    QueueCommand({EngineCommand::Kind::VisualStrumNoteOn, pitch, vel, visualStrumExciter});
}

void OrvaneEngineImpl::VisualStrumRelease() noexcept {
    // The command carries no pitch, because drainCommands releases the note it remembered when the
    // strum started.
    QueueCommand({EngineCommand::Kind::VisualStrumRelease, 0.0f, 0, 0});
}

void OrvaneEngineImpl::drainCommands() noexcept {
    commands.Drain([this](const EngineCommand& c) {
        switch (c.kind) {
            case EngineCommand::Kind::NoteOn:
                NoteOn(c.note, c.velocity);
                break;
            case EngineCommand::Kind::NoteOff:
                NoteOff(c.note);
                break;
            case EngineCommand::Kind::AllNotesOff:
                AllNotesOff();
                break;
            case EngineCommand::Kind::VisualStrumNoteOn:
                // The mode comes from the command, so the note uses the exciter that was selected
                // when the strum was queued, and it is set before the note begins.
                voiceB.SetExciterMode(c.exciterMode);
                voiceB.NoteOn(c.note, c.velocity);
                // The release needs a whole note number: a strum at 60.7 is held, and later
                // released, as 60.
                visualStrumHeldNote = static_cast<int32_t>(dspkit::TruncateToInt64(c.note));
                // Six seconds in samples, 288000 at 48 kHz. Each new strum restarts the count.
                visualStrumCountdown.store(dspkit::TruncateToInt64(6.0 * sampleRate),
                                           std::memory_order_relaxed);
                break;
            case EngineCommand::Kind::VisualStrumRelease:
                voiceB.NoteOff(visualStrumHeldNote);
                break;
        }
    });
}

void OrvaneEngineImpl::takeTuningLadder() noexcept {
    // The generation is read before the copy. If the ladder changes after this read, the next call
    // sees a different number and copies again.
    const uint32_t generation = tuningLadder.Generation();
    if (generation == audioLadderGeneration) return;
    audioLadderGeneration = generation;
    const int count = tuningLadder.CopyActive(audioLadder);
    voiceA.SetTranspositionLadder(audioLadder, count);
    voiceB.SetTranspositionLadder(audioLadder, count);
    texture.SetTuningLadder(audioLadder, count);
}

void OrvaneEngineImpl::SetSyncSnapTable(int table, const float* keys, const float* values, int n) {
    // The unsigned cast turns a negative index into a huge one, so a single comparison rejects
    // both ends.
    if (static_cast<unsigned>(table) >= static_cast<unsigned>(kSyncSnapTables)) return;
    syncSnap[table].Set(keys, values, n);
}

float OrvaneEngineImpl::SyncSnapDebug(int table, float x) const noexcept {
    // An invalid table leaves x unsnapped.
    if (static_cast<unsigned>(table) >= static_cast<unsigned>(kSyncSnapTables)) return x;
    return syncSnap[table].Lookup(x);
}

} // namespace Orvane
