// What the editor sees of the tape stage: live grains, looping taps and splice points, published by
// the audio thread and copied out by one editor thread.
#include <algorithm>
#include <cmath>

#include "dspkit/Math.h"
#include "texture/TapeTexture.h"
#include "dspkit/TakeFlag.h"

namespace Orvane {

namespace {

OrvaneGrainSnapshotC GrainRecord(const texture::Grain& grain, int32_t head) noexcept {
    const auto bufferSize = static_cast<float>(grain.grainBufferSize);
    const float phase = grain.envelopePhase * 0.5f;
    // Grains pan by attenuating one side only; recover the pan from the quieter side.
    const float h = grain.gainLeft >= 0.999f ? grain.gainRight * 0.5f : 1.0f - 0.5f * grain.gainLeft;
    OrvaneGrainSnapshotC record;
    record.position = static_cast<float>(grain.firstSample) / bufferSize;
    record.phase = phase;
    record.amplitude = 2.0f * std::min(phase, 1.0f - phase);
    record.pan = 2.0f * h - 1.0f;
    record.pitch_ratio = static_cast<float>(grain.grainIncrement) / 65536.0f;
    record.size = static_cast<float>(grain.width) / bufferSize;
    record.head = static_cast<float>(head);
    return record;
}

} // namespace

// ---- producers (audio thread) ----

void TapeTexture::PublishGrainSnapshot() noexcept {
    OrvaneGrainSnapshotC* records = grainSnapshots_.WriteSlot();
    int32_t count = 0;
    // Grains over a tape that reads as silence everywhere add nothing to the sound: a display
    // that drew them would show activity while nothing plays.
    if (activeEngineMode_ == kEngineGranular && !TapeSilent()) {
        for (int32_t h = 0; h < kHeads && count < kGrainSnapshotCapacity; ++h) {
            if (!headEnabled[h]) continue;
            const texture::GrainPlayer& player = grainPlayers_[Index(h)];
            for (int32_t g = 0; g < player.maxGrains() && count < kGrainSnapshotCapacity; ++g) {
                const texture::Grain& grain = player.grain(g);
                if (grain.active && grain.grainBufferSize > 0) records[count++] = GrainRecord(grain, h);
            }
        }
    }
    grainSnapshots_.Publish(count);
}

void TapeTexture::PublishLoopTelemetry(uint64_t frames) noexcept {
    if (!vizTelemetryEnabled) return;
    const float dt = sampleRate_ > 0.0f ? static_cast<float>(frames) / sampleRate_ : 0.0f;
    const bool reset = dspkit::TakeFlag(telemetryResetRequest);
    OrvaneLoopTapC* records = loopTaps_.WriteSlot();
    int32_t count = 0;
    const int32_t length = activeLength_;
    // Taps reading a silent tape play nothing: they keep their places but carry no level.
    const float amplitude = TapeSilent() ? 0.0f : 1.0f;
    if (activeEngineMode_ == kEngineLoopingDelay && length > 0) {
        for (int32_t h = 0; h < kHeads; ++h) {
            if (!headEnabled[h]) continue;
            const float position =
                dspkit::Clamp(loopPlayers_[Index(h)].currentDelay() / static_cast<float>(length), 0.0f, 1.0f);
            float& last = lastTapPosition_[Index(h)];
            const float velocity = dt <= 0.0f || reset ? 0.0f : (position - last) / dt;
            last = position;
            records[count++] = OrvaneLoopTapC{position, velocity, amplitude, h};
        }
    }
    loopTaps_.Publish(count, telemetryGeneration.load(std::memory_order_acquire));
}

void TapeTexture::RecordSpliceEvents(int32_t m, bool stretch) noexcept {
    if (!stretch || !vizTelemetryEnabled) {
        if (spliceArmed_) {
            spliceArmed_ = false;
            spliceSampleCounter_ = 0;
        }
        return;
    }
    const int32_t length = activeLength_;
    if (length >= 1) {
        // Offsets count from the moment the reader last emptied the ring.
        if (splices_.Empty()) spliceSampleCounter_ = 0;
        const int32_t generation = telemetryGeneration.load(std::memory_order_acquire);
        for (int32_t h = 0; h < kHeads; ++h) {
            const texture::StretchPlayer& player = stretchVoices_[Index(h)].player;
            const int32_t marker = player.searchTarget();
            int32_t& last = lastSpliceMarker_[Index(h)];
            // A new search target means the player has just scheduled a window. The first
            // sub-block after arming only learns the markers.
            if (marker == last && spliceArmed_) continue;
            last = marker;
            if (!spliceArmed_) continue;
            const int32_t wrapped = ((marker % length) + length) % length;
            OrvaneSpliceEventC event;
            event.offset_samples =
                static_cast<uint32_t>(std::min<uint64_t>(spliceSampleCounter_, 0xFFFFFFFFu));
            event.position =
                dspkit::Clamp(static_cast<float>(wrapped) / static_cast<float>(length), 0.0f, 1.0f);
            event.magnitude = dspkit::Clamp(static_cast<float>(player.windowSize()) / 4096.0f, 0.0f, 1.0f);
            event.head = h;
            splices_.Push(event, generation); // a full ring drops the event
        }
        spliceArmed_ = true;
    }
    spliceSampleCounter_ += static_cast<uint64_t>(m);
}

// ---- copy-out (one editor thread) ----

int32_t TapeTexture::CopyGrainSnapshot(OrvaneGrainSnapshotC* out, int32_t capacity) noexcept {
    if (out == nullptr || capacity <= 0) return 0;
    grainSnapshots_.TakeLatest();
    const int32_t count = std::min(capacity, grainSnapshots_.ReadCount());
    std::copy_n(grainSnapshots_.ReadSlot(), count, out);
    return count;
}

int32_t TapeTexture::CopyLoopTelemetry(OrvaneLoopTapC* out, int32_t capacity) noexcept {
    if (out == nullptr || capacity <= 0 || !vizTelemetryEnabled) return 0;
    loopTaps_.TakeLatest();
    // Taps written before the last switch-on belong to an older view of the tape.
    if (loopTaps_.ReadTag() != telemetryGeneration.load(std::memory_order_acquire)) return 0;
    const int32_t count = std::min(capacity, loopTaps_.ReadCount());
    std::copy_n(loopTaps_.ReadSlot(), count, out);
    return count;
}

int32_t TapeTexture::CopySpliceEvents(OrvaneSpliceEventC* out, int32_t capacity) noexcept {
    if (out == nullptr || capacity <= 0 || !vizTelemetryEnabled) return 0;
    if (activeEngineMode_ != kEngineStretch) {
        splices_.DiscardAll();
        return 0;
    }
    return splices_.Drain(out, capacity, telemetryGeneration.load(std::memory_order_acquire));
}

} // namespace Orvane
