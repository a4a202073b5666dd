/*
 * Stands in for the resonator with a voice that renders silence whatever it is told. Note calls
 * store a pitch and Init stores the rate, but neither changes what Render writes. The other
 * setters drop their arguments, and the queries answer with fixed values, so a caller can run its
 * whole sequence of calls against it.
 */
#pragma once
// Resonator voice: excitation in, stereo resonance out. Placeholder body until the
// voice and its exciter bank are built; the interface is the one the engine drives.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Orvane {

class OrvaneVoice {
public:
    // Leaves lastNote_ as it was, so a new rate does not forget the pitch.
    void Init(float sampleRate) noexcept { sampleRate_ = sampleRate; }
    void Render(const float*, float* left, float* right, size_t n) noexcept {
        // If either output is null, neither is written, and the other buffer keeps its old
        // contents.
        if (!left || !right) return;
        // Overwrites rather than adds. n is unsigned, so a signed frame count must be checked for
        // negatives before it is passed in.
        std::memset(left, 0, sizeof(float) * n);
        std::memset(right, 0, sizeof(float) * n);
    }
    void NoteOn(float note, int) noexcept { lastNote_ = note; }
    // The cast selects the float overload; without it this call would resolve to itself and
    // recurse without end.
    void NoteOn(int note, int velocity) noexcept { NoteOn(static_cast<float>(note), velocity); }
    void NoteOff(int) noexcept {}
    int NumChords() const noexcept { return 1; }

    // Writes the same field as NoteOn, so the later of the two calls wins.
    void SetNote(float note) noexcept { lastNote_ = note; }
    void SetStructure(float) noexcept {}
    void SetBrightness(float) noexcept {}
    void SetDamping(float) noexcept {}
    void SetPosition(float) noexcept {}
    void SetExcitationCutoffHz(float) noexcept {}
    void SetExcitationResonance(float) noexcept {}
    void SetExcitationMode(float) noexcept {}
    void SetExcitationKeyTrack(float) noexcept {}
    void SetModel(int) noexcept {}
    void SetLevel(float) noexcept {}
    void SetPolyphony(int) noexcept {}
    void SetChord(int) noexcept {}
    void SetChordTable(int) noexcept {}
    void SetTranspositionLadder(const float*, int) noexcept {}
    void SetFM(float) noexcept {}
    void SetFriction(float) noexcept {}
    void SetImpactHardness(float) noexcept {}
    void SetStructureEnvelope(float) noexcept {}
    void SetInternalExciter(bool) noexcept {}
    void SetVelocityToBrightness(bool) noexcept {}
    void SetFrequencyOffset(float) noexcept {}
    void SetExciterMode(int) noexcept {}
    void SetExciterTimbre(float) noexcept {}
    void SetExciterParameter(float) noexcept {}
    void SetExciterSlotKind(int, int, int) noexcept {}
    void SetExciterSlotBKind(int) noexcept {}
    void SetExciterWave(int, float) noexcept {}
    void SetExciterPulseWidth(int, float) noexcept {}
    void SetExciterRate(int, float) noexcept {}
    void SetExciterStepSmoothing(int, float) noexcept {}
    void SetExciterEnvelope(float, float, float, float) noexcept {}
    void SetExciterOnsetDelay(float) noexcept {}
    void SetExciterSpread(float) noexcept {}
    void SetExciterMix(int, float) noexcept {}

    // The envelope reports idle even straight after NoteOn, so this answer does not tell whether a
    // note is held.
    bool ExciterEnvelopeIsIdle(int) const noexcept { return true; }
    int ExciterOnsetDelaySamples(int) const noexcept { return 0; }
    float ExciterGatedNote(int) const noexcept { return 0.0f; }
    float ExciterSlotPhaseIncrement(int, int) const noexcept { return 0.0f; }
    bool ExciterHasExcitationPointer(int) const noexcept { return false; }
    int ExciterSlotKind(int, int) const noexcept { return 0; }
    float ExciterSlotParam(int, int, int) const noexcept { return 0.0f; }
    bool ExciterLastInternalExciter() const noexcept { return false; }

private:
    float sampleRate_ = 48000.0f;
    // The pitch held until the first NoteOn or SetNote.
    float lastNote_ = 48.0f;
};

} // namespace Orvane
