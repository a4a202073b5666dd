#include "texture/STFT.h"

#include <algorithm>
#include <cstring>

#include "texture/SpectralFrameTransform.h"

namespace texture {

namespace {

// Float to a 16-bit ring sample: saturated, truncated toward zero; NaN is silence.
int16_t ToRingSample(float value) noexcept {
    if (!(value == value)) return 0;
    return static_cast<int16_t>(std::clamp(value, -32768.0f, 32767.0f));
}

} // namespace

void STFT::Init(dspkit::TextureFft* fft, int32_t fftSize, int32_t hopSize, float* timeBuffer,
                float* frequencyBuffer, const float* window, int16_t* ringMemory,
                SpectralFrameTransform* modifier) noexcept {
    fft_ = fft;
    fftSize_ = fftSize;
    hopSize_ = hopSize;
    fftNumPasses_ = 0;
    for (int32_t size = fftSize; size > 1; size /= 2) ++fftNumPasses_;
    bufferSize_ = fftSize + hopSize;
    fftIn_ = ifftIn_ = timeBuffer;
    fftOut_ = ifftOut_ = frequencyBuffer;
    window_ = window;
    windowStride_ = fftSize > 0 && fftSize <= 4096 ? 4096 / fftSize : 0;
    modifier_ = modifier;
    hasParameters_ = false;
    parameters_ = Parameters{};
    bufferPtr_ = 0;
    blockSize_ = 0;
    ready_ = 0;
    done_ = 0;
    analysis_ = nullptr;
    synthesis_ = nullptr;
    processPtr_ = 0;

    const bool usable = fft != nullptr && fftSize == static_cast<int32_t>(dspkit::TextureFft::kSize) &&
                        hopSize > 0 && hopSize <= fftSize && fftSize % hopSize == 0 &&
                        timeBuffer != nullptr && frequencyBuffer != nullptr && window != nullptr &&
                        ringMemory != nullptr;
    if (!usable) return;

    fft->Init();
    analysis_ = ringMemory;
    synthesis_ = ringMemory + bufferSize_;
    // The first frame ends with the first hop: it starts 2 hops into the ring, fftSize samples back.
    processPtr_ = (2 * hopSize) % bufferSize_;
    std::memset(ringMemory, 0, sizeof(int16_t) * 2 * static_cast<size_t>(bufferSize_));
}

void STFT::Process(const Parameters& parameters, const float* input, float* output, uint64_t n,
                   int32_t stride) noexcept {
    if (!active()) {
        for (uint64_t j = 0; j < n; ++j) output[j * static_cast<uint64_t>(stride)] = 0.0f;
        return;
    }
    parameters_ = parameters;
    hasParameters_ = true;
    while (n > 0) {
        // The ring is a whole number of hops long, so a hop never straddles its end.
        const int32_t m =
            static_cast<int32_t>(std::min<uint64_t>(static_cast<uint64_t>(hopSize_ - blockSize_), n));
        int16_t* analysis = analysis_ + bufferPtr_;
        const int16_t* synthesis = synthesis_ + bufferPtr_;
        for (int32_t j = 0; j < m; ++j) {
            analysis[j] = ToRingSample(*input * 32768.0f);
            *output = static_cast<float>(synthesis[j]) * (1.0f / 16384.0f);
            input += stride;
            output += stride;
        }
        blockSize_ += m;
        if (blockSize_ == hopSize_) {
            ++ready_;
            blockSize_ -= hopSize_;
        }
        bufferPtr_ += m;
        if (bufferPtr_ >= bufferSize_) bufferPtr_ -= bufferSize_;
        n -= static_cast<uint64_t>(m);
    }
}

void STFT::Buffer() noexcept {
    if (!active() || ready_ == done_) return;

    for (int32_t i = 0; i < fftSize_; ++i) {
        int32_t p = processPtr_ + i;
        if (p >= bufferSize_) p -= bufferSize_;
        fftIn_[i] = static_cast<float>(analysis_[p]) * window_[i * windowStride_];
    }
    fft_->Direct(fftIn_, fftOut_);
    if (modifier_ != nullptr && modifier_->active() && hasParameters_) {
        modifier_->Process(parameters_, fftOut_, ifftIn_);
    } else {
        std::memcpy(ifftIn_, fftOut_, sizeof(float) * static_cast<size_t>(fftSize_));
    }
    fft_->Inverse(ifftIn_, ifftOut_);

    // Window again and overlap-add; the frame's last hop starts a fresh stretch of the ring. The
    // scale fftSize^2 / hopSize / 2 undoes the transform gain and the window overlap.
    const float scale = 1.0f / (static_cast<float>(fftSize_) * static_cast<float>(fftSize_) /
                                static_cast<float>(hopSize_) / 2.0f);
    const int32_t overlap = fftSize_ - hopSize_;
    for (int32_t i = 0; i < fftSize_; ++i) {
        int32_t p = processPtr_ + i;
        if (p >= bufferSize_) p -= bufferSize_;
        // Saturating first keeps an out-of-range frame away from the float-to-int conversion; the
        // sum with a 16-bit ring value saturates the same way afterwards.
        const float frame = ifftOut_[i] * window_[i * windowStride_] * scale;
        int32_t x = frame == frame ? static_cast<int32_t>(std::clamp(frame, -65536.0f, 65536.0f)) : 0;
        if (i < overlap) x += synthesis_[p];
        synthesis_[p] = static_cast<int16_t>(std::clamp(x, -32768, 32767));
    }
    ++done_;
    processPtr_ += hopSize_;
    if (processPtr_ >= bufferSize_) processPtr_ -= bufferSize_;
}

} // namespace texture
