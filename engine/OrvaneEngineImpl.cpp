/*
 * Builds, prepares and tears down the sound engine. The constructor runs Prepare, which can run
 * again later for a new rate or block size: it rebuilds the sung voices, initialises the
 * processors, zeroes the work buffers and note slots, and restarts the control cell grid. Only
 * then does reapplyStoredState push the kept settings back into the processors. The prepared flag
 * separates the first pass, which seeds modulation bases, from later ones, which restore model,
 * polyphony and chord routing. A few small setters and the MIDI controller tick follow.
 */
#include "OrvaneEngineImpl.h"

#include "dspkit/Math.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Orvane {

std::atomic<int32_t> gCreateFillForTest{-1};

// The NaN beat compares unequal to every host beat, so it can't pass for a real position. maxBlock
// starts unclamped here and is limited by Prepare before any buffer is sized from it.
OrvaneEngineImpl::OrvaneEngineImpl(double rate, int32_t block)
    : sampleRate(rate), maxBlock(block), cutoffHostWord(PackExcitationAUState(0.5f, true)),
      resonanceHostWord(PackExcitationAUState(0.0f, true)), modLastHostBeat(std::nan("")) {
    Prepare(rate, block);
}

OrvaneEngineImpl::~OrvaneEngineImpl() { voiceSimDestroyAll(); }

void OrvaneEngineImpl::Prepare(double rate, int32_t block) {
    sampleRate = rate;
    // A request of 0 becomes 1 and 10000 becomes 4096; the work buffers below get exactly this
    // many frames.
    maxBlock = std::clamp<int32_t>(block, 1, kMaxBlockLimit);

    voiceA.Init(static_cast<float>(sampleRate));

    // Must come before the loop, which overwrites the live handles and would otherwise leak the
    // old voices.
    voiceSimDestroyAll();
    for (int k = 0; k < kSungVoices; ++k) {
        SungVoiceSlot& slot = sungVoices[k];
        // Below 32 kHz no voice is created, and live stays null from the teardown above.
        if (sampleRate >= kSungVoiceMinRate) {
            slot.live =
                vocalith_create_with_words(voiceWords.c_str(), sampleRate, static_cast<double>(voiceBodyA),
                                           static_cast<double>(voiceBodyB));
            vocalith_set_fast(slot.live, 1);
            // All slots are created from the same words, so slot 0 alone supplies the syllable
            // table.
            if (k == 0) {
                syllableCount = static_cast<int32_t>(vocalith_words_syllables(slot.live));
                syllableCursor = 0;
                syllableToWord.resize(static_cast<size_t>(syllableCount));
                for (int32_t i = 0; i < syllableCount; ++i)
                    syllableToWord[static_cast<size_t>(i)] = vocalith_words_word_of(slot.live, i);
            }
            voiceDefaultF0 = static_cast<float>(vocalith_default_f0(slot.live));
        }
        slot.ResetSchedule();
    }

    tamer.Prepare(sampleRate);
    voiceA.SetFM(0.5f);

    voiceB.Init(static_cast<float>(sampleRate));
    layerModel = -1;
    voiceB.SetFM(0.5f);
    voiceB.SetInternalExciter(false);
    voiceB.SetStructureEnvelope(0.0f);

    motor.Prepare(sampleRate);
    granular.Init(static_cast<float>(sampleRate));
    modBank.ResetRunState();

    // Runs on the first preparation only, so bases recorded later survive a rate change. A target
    // without a finite table base keeps its initial 0.
    if (!prepared) {
        for (int i = 0; i < detail::kModTargetCount; ++i) {
            const float base = detail::kModTargetTable[i].base;
            if (!std::isfinite(base)) continue;
            modBase[i] = std::min(1.0f, base);
            if (!modActive[i]) modValue[i] = modBase[i].load();
        }
    }

    bloom.Prepare(sampleRate);
    bloom.PrepareWindow(kControlFrames);
    layerFeed.Prepare(bloom);
    playedFeed.Prepare(bloom);
    delay.init(sampleRate);
    reverb.Prepare(sampleRate); // the reverb guards its own rate
    strum.init(sampleRate);

    for (int s = 0; s < kVoiceSlots; ++s) {
        energy[s] = 0.0f;
        midiNote[s] = 0.0f;
        generation[s] = 0;
        gated[s] = false;
    }
    nextSlot = 0;

    scopeOutput.Clear();
    scopeReverb.Clear();

    const size_t frames = static_cast<size_t>(maxBlock);
    for (std::vector<float>* buffer :
         {&resonatorL, &resonatorR, &mixL, &mixR, &excitation, &voiceBus, &voiceRender, &voiceFade, &layerL,
          &layerR, &layerExcitation, &preReverbL, &preReverbR}) {
        // assign keeps the old capacity when the block gets smaller, hence the request to shrink.
        buffer->assign(frames, 0.0f);
        buffer->shrink_to_fit();
    }

    allocateLiveBuffer(sampleRate);
    applyDefaultTexture();
    texture.Init(static_cast<float>(sampleRate), 6.0f);
    granular.StartRunning();

    bloomMeanL = bloomMeanR = 0.0f;
    bloomSumL = bloomSumR = 0.0;
    // Clears both sides of the cell, so audio from before the preparation is not heard after it.
    for (float* cloud : {cloudInL, cloudInR, cloudOutL, cloudOutR}) std::fill_n(cloud, kControlFrames, 0.0f);
    particlesDc.Prepare(sampleRate);
    controlPhase = 0;
    cellPeak = 0.0f;
    // The ramps start on their targets, so nothing glides in after a preparation.
    droneGainRamp = droneLevel;
    layerDampingCurrent = layerDampingTarget;
    voiceB.SetDamping(layerDampingCurrent);

    // Has to precede setting the flag: on the first pass it returns early at its prepared test.
    reapplyStoredState();
    prepared = true;
}

void OrvaneEngineImpl::allocateLiveBuffer(double rate) {
    // The reel object lives as long as the engine; each preparation sizes it afresh and empties
    // it. Its sample memory is only allocated once the granular voice has been switched in.
    if (!liveReel) liveReel = std::make_unique<Daradazadod::ReelBuffer>(48000.0f);
    liveReel->Configure(static_cast<float>(rate));
    if (cloudEngine != 0) liveReel->AllocateStorage();
    // 0.8 seconds in frames, for example 38400 at 48 kHz.
    liveReelLength = dspkit::TruncateToInt64(0.8 * rate);
    granular.SetReel(liveReel.get());
}

void OrvaneEngineImpl::reapplyStoredState() noexcept {
    // Not rendering now, so the exciter chain can be applied directly.
    exciterDirty.store(false, std::memory_order_relaxed);
    applyExciter();
    voiceB.SetExciterMode(visualStrumExciter);
    if (delayTimeChangeMode == 0 || delayTimeChangeMode == 1) SetDelayTimeChangeMode(delayTimeChangeMode);
    if (!prepared) return;

    voiceA.SetModel(resonatorModel);
    const int32_t voices = std::clamp(polyphony.load(), 1, 4);
    polyphonySet = true;
    voiceA.SetPolyphony(voices);
    voiceB.SetPolyphony(voices);
    polyphony = polyphony >= 4 ? 4 : (polyphony == 2 ? 2 : 1);
    reapplyChordRouting();
    applyParallelBVoicing();
    voiceB.SetFrequencyOffset(droneDetune);
}

// Each handle is nulled as it is destroyed, so repeated calls from Prepare and the destructor free
// nothing twice. The exchange takes a pending or retired voice out of its slot atomically.
void OrvaneEngineImpl::voiceSimDestroyAll() noexcept {
    for (SungVoiceSlot& slot : sungVoices) {
        if (slot.live) vocalith_destroy(slot.live);
        slot.live = nullptr;
        if (VocalithVoice p = slot.pending.exchange(nullptr)) vocalith_destroy(p);
        if (VocalithVoice r = slot.retired.exchange(nullptr)) vocalith_destroy(r);
        if (slot.fading) vocalith_destroy(slot.fading);
        slot.fading = nullptr;
        slot.fadeCounter = 0;
    }
}

// Puts the float's bits in the low half and the flag in bit 32, so both travel in one atomic word.
// 0.5 with the flag set gives 0x13F000000.
uint64_t OrvaneEngineImpl::PackExcitationAUState(float value, bool flag) noexcept {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return static_cast<uint64_t>(bits) | (static_cast<uint64_t>(flag ? 1u : 0u) << 32);
}

void OrvaneEngineImpl::SetDelayTimePosition(float x) noexcept { delayTimePosition = x; }

void OrvaneEngineImpl::SetDelayTimeChangeMode(int mode) noexcept {
    // Any other mode leaves the stored one and both processors untouched.
    if (mode != 0 && mode != 1) return;
    delayTimeChangeMode = mode;
    delay.setTimeChangeMode(mode); // cancels a running crossfade at the delay's next block
    texture.SetDelayTimeChangeMode(mode == 1);
}

void OrvaneEngineImpl::SetParticlesResonatorSend(float x) noexcept {
    particlesResonatorSend = dspkit::Clamp(x, 0.0f, 1.0f);
}

void OrvaneEngineImpl::MidiControllerTick(int32_t frames) noexcept {
    midiControllers.Tick(frames, sampleRate, *this);
}

} // namespace Orvane
