/*
 * Splits two caller-supplied work areas into the buffers of a spectral effect and runs one
 * short-time transform per channel over interleaved stereo audio. Init must come first, as it
 * wires each channel's transform to its memory, its frame transformation and the shared FFT.
 * Process and Buffer then just visit the active channels in turn.
 */
#include "texture/PhaseVocoder.h"

#include <algorithm>

namespace texture {

namespace {

// Hands out consecutive pieces of one work area. A request that does not fit returns null and
// leaves the area as it was.
class BumpAllocator {
public:
    BumpAllocator(void* base, uint64_t size) noexcept
        : base_(static_cast<std::byte*>(base)), size_(base != nullptr ? size : 0) {}

    void* Allocate(uint64_t bytes) noexcept {
        // Comparing with the remaining room avoids the overflow that used_ + bytes could hit.
        // Pieces get no alignment padding, so the sizes requested must keep later float pieces
        // aligned.
        if (bytes > size_ - used_) return nullptr;
        void* p = base_ + used_;
        used_ += bytes;
        return p;
    }

    uint64_t free() const noexcept { return size_ - used_; }

private:
    std::byte* base_;
    uint64_t size_;
    uint64_t used_ = 0;
};

} // namespace

void PhaseVocoder::Init(void* const workAreas[2], const uint64_t workAreaSizes[2], const float* window,
                        uint64_t maxFftSize, int32_t numChannels, int32_t /*resolution*/,
                        float /*sampleRate*/) noexcept {
    numChannels_ = std::clamp(numChannels, 1, kMaxChannels);
    // Without room for a frame every piece below is missing and the engine stays silent.
    const bool fits = maxFftSize >= static_cast<uint64_t>(kFftSize);
    BumpAllocator areas[kMaxChannels] = {BumpAllocator(fits ? workAreas[0] : nullptr, workAreaSizes[0]),
                                         BumpAllocator(fits ? workAreas[1] : nullptr, workAreaSizes[1])};

    auto* timeBuffer = static_cast<float*>(areas[0].Allocate(kBufferBytes));
    // Stereo takes this buffer from the second area, mono from the only one in use; either way all
    // channels share both buffers.
    auto* frequencyBuffer = static_cast<float*>(areas[numChannels_ - 1].Allocate(kBufferBytes));

    int32_t slots = kTextureSlots;
    for (int32_t c = 0; c < numChannels_; ++c) {
        auto* rings = static_cast<int16_t*>(areas[c].Allocate(kRingBytes));
        // Both channels get the slot count of the tighter area: room for 3 and 5 slots gives at
        // most 3 each. The textures therefore wait for a second loop, once the minimum is known.
        slots = std::min<int32_t>(slots, static_cast<int32_t>(areas[c].free() / kTextureSlotBytes));
        stft_[static_cast<std::size_t>(c)].Init(&fft_, kFftSize, kHopSize, timeBuffer, frequencyBuffer,
                                                window, rings,
                                                &frameTransformation_[static_cast<std::size_t>(c)]);
    }
    textureSlots_ = slots;
    for (int32_t c = 0; c < numChannels_; ++c) {
        auto* textures =
            static_cast<float*>(areas[c].Allocate(static_cast<uint64_t>(slots) * kTextureSlotBytes));
        frameTransformation_[static_cast<std::size_t>(c)].Init(textures, kFftSize, slots);
    }
    // An unused second channel stays silent.
    for (int32_t c = numChannels_; c < kMaxChannels; ++c) {
        stft_[static_cast<std::size_t>(c)].Init(nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
        frameTransformation_[static_cast<std::size_t>(c)].Init(nullptr, kFftSize, 0);
    }
}

void PhaseVocoder::Process(const Parameters& parameters, const float* input, float* output,
                           uint64_t frames) noexcept {
    // Stride 2 steps over the other channel's samples, so mono reads only the left input and its
    // result is copied to the right below.
    for (int32_t c = 0; c < numChannels_; ++c)
        stft_[static_cast<std::size_t>(c)].Process(parameters, input + c, output + c, frames, 2);
    if (numChannels_ == 1)
        for (uint64_t i = 0; i < frames; ++i) output[2 * i + 1] = output[2 * i];
}

void PhaseVocoder::Buffer() noexcept {
    for (int32_t c = 0; c < numChannels_; ++c) stft_[static_cast<std::size_t>(c)].Buffer();
}

} // namespace texture
