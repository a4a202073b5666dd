#pragma once
// Short-time Fourier transform of one channel: 4096-point frames every hop of 1024 samples, 16-bit
// analysis and synthesis rings, and the same power-complementary window before analysis and after
// synthesis. Process moves samples in and out of the rings and counts completed hops; Buffer turns
// one owed hop into a frame (transform, spectral modifier, inverse, overlap-add).
//
// Gain: input x is stored as x * 32768; an unmodified frame overlap-adds to x * 32768 / 2 per
// sample (four windows squared sum to 2), and the output is the ring / 16384, so a plain pass-through
// returns 2 x after a latency of fftSize + hopSize samples.
#include <cstdint>

#include "texture/CompactFft.h"
#include "texture/Parameters.h"

namespace texture {

class SpectralFrameTransform;

class STFT {
public:
    // `timeBuffer` and `frequencyBuffer` hold fftSize floats each and may be shared between channels
    // whose Buffer calls do not overlap. `ringMemory` holds 2 * (fftSize + hopSize) int16 samples.
    // The transform is fixed at 4096 points, so any other fftSize, a hop that does not divide it,
    // or a missing buffer leaves the STFT silent (Process writes zeros, Buffer does nothing).
    void Init(dspkit::TextureFft* fft, int32_t fftSize, int32_t hopSize, float* timeBuffer,
              float* frequencyBuffer, const float* window, int16_t* ringMemory,
              SpectralFrameTransform* modifier) noexcept;

    // Writes n input samples (every `stride` floats) into the analysis ring and reads n output
    // samples from the synthesis ring. The parameters are kept for the next frames.
    void Process(const Parameters& parameters, const float* input, float* output, uint64_t n,
                 int32_t stride) noexcept;

    // Runs one owed frame, if any.
    void Buffer() noexcept;

    bool active() const noexcept { return analysis_ != nullptr; }
    uint64_t ready() const noexcept { return ready_; }
    uint64_t done() const noexcept { return done_; }
    int32_t bufferSize() const noexcept { return bufferSize_; }
    int32_t fftNumPasses() const noexcept { return fftNumPasses_; }
    int32_t bufferPtr() const noexcept { return bufferPtr_; }
    int32_t processPtr() const noexcept { return processPtr_; }
    const float* fftIn() const noexcept { return fftIn_; }
    const float* fftOut() const noexcept { return fftOut_; }
    const int16_t* analysis() const noexcept { return analysis_; }
    const int16_t* synthesis() const noexcept { return synthesis_; }

private:
    dspkit::TextureFft* fft_ = nullptr;
    int32_t fftSize_ = 0;
    int32_t fftNumPasses_ = 0;
    int32_t hopSize_ = 0;
    int32_t bufferSize_ = 0;
    // fftIn/ifftIn and fftOut/ifftOut are the same two buffers: each transform consumes the other's.
    float* fftIn_ = nullptr;
    float* fftOut_ = nullptr;
    float* ifftOut_ = nullptr;
    float* ifftIn_ = nullptr;
    const float* window_ = nullptr;
    int32_t windowStride_ = 0;
    int16_t* analysis_ = nullptr;
    int16_t* synthesis_ = nullptr;
    int32_t bufferPtr_ = 0;
    int32_t processPtr_ = 0;
    int32_t blockSize_ = 0;
    uint64_t ready_ = 0;
    uint64_t done_ = 0;
    // A copy, not a pointer: the caller's record may not outlive the block it was passed with.
    Parameters parameters_{};
    bool hasParameters_ = false;
    SpectralFrameTransform* modifier_ = nullptr;
};

} // namespace texture
