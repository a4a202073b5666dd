#pragma once
// The spectral engine of the texture stage: one 4096-point FFT shared by two channels, each with an
// STFT and a spectral frame transform, all carved out of two work areas the caller owns.
//
// Memory per area for a 4096-point frame and two channels (97,856 bytes, used up exactly):
//   area 0: the shared time-domain buffer, channel 0's rings, channel 0's seven texture slots;
//   area 1: the shared frequency-domain buffer, channel 1's rings, channel 1's seven texture slots.
// Smaller areas give fewer textures, and buffers that do not fit at all leave the engine silent.
#include <array>
#include <cstddef>
#include <cstdint>

#include "texture/CompactFft.h"
#include "texture/Parameters.h"
#include "texture/STFT.h"
#include "texture/SpectralFrameTransform.h"

namespace texture {

class PhaseVocoder {
public:
    static constexpr int32_t kFftSize = static_cast<int32_t>(dspkit::TextureFft::kSize);
    static constexpr int32_t kHopSize = kFftSize / 4;
    static constexpr int32_t kMaxChannels = 2;
    static constexpr int32_t kTextureSlots = SpectralFrameTransform::kMaxTextureSlots;
    // Bytes taken from an area for each part (the rings get 1.5 frames of 32-bit room).
    static constexpr std::size_t kBufferBytes = sizeof(float) * kFftSize;
    static constexpr std::size_t kRingBytes = sizeof(float) * (kFftSize + kFftSize / 2);
    static constexpr std::size_t kTextureSlotBytes =
        sizeof(float) * SpectralFrameTransform::BinsFor(kFftSize);
    static constexpr std::size_t kWorkAreaBytes =
        kBufferBytes + kRingBytes + kTextureSlots * kTextureSlotBytes;
    static_assert(kWorkAreaBytes == 97856);

    // Not on the audio thread while Process or Buffer may run. `workAreas` are two areas of
    // `workAreaSizes` bytes (aligned for float; Init clears what it uses); with one channel only area 0
    // is used. `maxFftSize` below 4096 leaves the engine silent; the resolution and the sample rate
    // do not affect it.
    void Init(void* const workAreas[2], const uint64_t workAreaSizes[2], const float* window,
              uint64_t maxFftSize, int32_t numChannels, int32_t resolution, float sampleRate) noexcept;

    // Audio thread. `input` and `output` are interleaved stereo frames; channel c feeds STFT c. With
    // one channel, the right output repeats the left.
    void Process(const Parameters& parameters, const float* input, float* output, uint64_t frames) noexcept;

    // Audio thread: one owed frame per channel, channels one after the other (they share buffers).
    void Buffer() noexcept;

    int32_t numChannels() const noexcept { return numChannels_; }
    int32_t numTextureSlots() const noexcept { return textureSlots_; }
    const STFT& stft(int32_t channel) const noexcept { return stft_[static_cast<std::size_t>(channel)]; }
    const SpectralFrameTransform& frameTransformation(int32_t channel) const noexcept {
        return frameTransformation_[static_cast<std::size_t>(channel)];
    }

private:
    dspkit::TextureFft fft_;
    std::array<STFT, kMaxChannels> stft_;
    std::array<SpectralFrameTransform, kMaxChannels> frameTransformation_;
    // Before Init both STFTs are silent, so Process still writes every output frame.
    int32_t numChannels_ = kMaxChannels;
    int32_t textureSlots_ = 0;
};

} // namespace texture
