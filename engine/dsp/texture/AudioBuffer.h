#pragma once
// One channel of the texture engine's tape: a circular recording ring over memory the engine owns,
// with a writer that crossfades out of a freeze and interpolating readers.
//
// Threading: the audio thread writes and reads. A waveform display may read the same memory from
// another thread at any time, so every store into the ring is a relaxed atomic store and the
// display reads through LoadSample / PeakMagnitude, which use relaxed atomic loads. The audio
// thread's own reads stay plain: two reads never race.
#include <atomic>
#include <cstdint>
#include <type_traits>

#include "dspkit/SampleChecks.h"
#include "texture/MuLaw.h"

namespace texture {

// Storage of the tape: 16-bit linear words or 8-bit mu-law bytes.
enum class Resolution : int32_t { Linear16 = 0, MuLaw8 = 3 };

// Every tape read that meets a negative index bumps this process-wide count. Players never mean to
// read before index 0, so a non-zero count points at a position bug; test hooks read and reset it.
inline std::atomic<uint32_t> NegativeReadCount{0};

// Samples kept after the ring so that four-point reads near the end need no wrap.
inline constexpr int32_t kInterpolationTail = 8;
// Samples of input kept during a freeze and crossfaded in when recording resumes.
inline constexpr int32_t kCrossfadeLength = 256;
// Entries of the crossfade tail memory the engine provides per view.
inline constexpr int32_t kCrossfadeTailSize = kCrossfadeLength + 1;

// Float sample (already scaled to 16-bit units) to a stored 16-bit value: clipped to the 16-bit
// range, truncated toward zero; NaN stores silence.
inline int16_t QuantizeToInt16(float scaled) noexcept {
    if (!(scaled == scaled)) return 0;
    if (scaled < -32768.0f) scaled = -32768.0f;
    if (scaled > 32767.0f) scaled = 32767.0f;
    return static_cast<int16_t>(scaled);
}

// Fills tape memory with relaxed atomic stores, for clearing a tape that a display may be reading.
template <typename Sample> void FillRelaxed(Sample* memory, int64_t count, Sample value) noexcept {
    for (int64_t i = 0; i < count; ++i)
        std::atomic_ref<Sample>(memory[i]).store(value, std::memory_order_relaxed);
}

template <Resolution kResolution> class AudioBuffer {
public:
    using Sample = std::conditional_t<kResolution == Resolution::Linear16, int16_t, uint8_t>;
    static constexpr Sample kSilence =
        kResolution == Resolution::Linear16 ? Sample{0} : Sample{kMuLawSilence};

    // Binds the view to memory of size + 8 samples and a tail of 257 words, fills the memory with
    // silence and resets the cursors. `size` is also the largest ring a later Resize may ask for.
    void Init(Sample* memory, int32_t size, int16_t* tail) noexcept {
        Bind(memory, size, tail);
        FillRelaxed(samples_, int64_t{size_} + kInterpolationTail, kSilence);
    }

    // Init without the fill, for memory that its owner fills (several views of different formats
    // may share one block of memory, and only the owner knows which format's silence it holds).
    void Bind(Sample* memory, int32_t size, int16_t* tail) noexcept {
        samples_ = memory;
        tail_ = tail;
        capacity_ = size < 1 ? 1 : size;
        size_ = capacity_;
        writeHead_ = 0;
        crossfadeCounter_ = 0;
        fadeLength_ = 0;
        frozen_ = false;
        // Views of the other formats share this memory and fill it with their own silence, so
        // only the owner of the memory can say it is silent (MarkSilent).
        silentRun_ = 0;
    }

    // Changes the ring length (clipped to 1..the size given to Init) and rebuilds the
    // interpolation tail. A write head beyond the new ring restarts at 0; a pending crossfade is
    // dropped.
    void Resize(int32_t size) noexcept {
        const bool wasSilent = Silent();
        const int32_t oldSize = size_;
        size_ = size < 1 ? 1 : (size > capacity_ ? capacity_ : size);
        // A shorter ring keeps a prefix of a silent one; a longer one takes in samples of old.
        silentRun_ = wasSilent && size_ <= oldSize ? size_ : 0;
        if (writeHead_ >= size_) writeHead_ = 0;
        crossfadeCounter_ = 0;
        for (int32_t i = 0; i < kInterpolationTail; ++i) Store(size_ + i, samples_[i % size_]);
    }

    // The owner of the memory has filled the whole ring (and its tail) with this format's silence.
    void MarkSilent() noexcept { silentRun_ = size_; }

    // True when every sample of the ring reads as exactly 0: the last size() samples written were
    // all silent (or the ring was marked silent and only silence was written since). Readers may
    // then skip their reads, which would all return 0.
    bool Silent() const noexcept { return silentRun_ >= size_; }

    // Recording restarts at index 0 with no crossfade pending (after the engine clears the tape).
    void ResetWriteHead() noexcept {
        writeHead_ = 0;
        crossfadeCounter_ = 0;
    }

    // Records `count` samples taken every `stride` floats of `input`. With write = false (frozen)
    // the ring stands still and the first 256 samples of the freeze are kept; they are the natural
    // continuation of the audio just before the write head, so recording resumes by crossfading
    // from them into the live input, and the seam stays continuous.
    void WriteFade(const float* input, int32_t count, int32_t stride, bool write) noexcept {
        if (count <= 0) return;
        if (!write) {
            KeepFreezeTail(input, count, stride);
            return;
        }
        if (frozen_) {
            frozen_ = false;
            fadeLength_ = crossfadeCounter_;
        }
        if (crossfadeCounter_ == 0 && Silent() && AllZero(input, count, stride)) {
            // Zeros over a ring (and tail) that reads as zeros everywhere: only the head moves.
            writeHead_ = static_cast<int32_t>((static_cast<int64_t>(writeHead_) + count) % size_);
            CountSilence(true, count);
            return;
        }
        if constexpr (kResolution == Resolution::Linear16) {
            if (crossfadeCounter_ == 0 && writeHead_ >= kInterpolationTail && writeHead_ < size_ - count) {
                WriteFast(input, count, stride);
                return;
            }
        }
        WriteGeneral(input, count, stride);
    }

    // Linear interpolation between the samples at index and index + 1, fraction / 65536 of the way.
    float ReadLinear(int32_t index, uint16_t fraction) const noexcept {
        const int32_t i = Wrap(index);
        const float t = static_cast<float>(fraction) * (1.0f / 65536.0f);
        const float s0 = Value(i);
        const float s1 = Value(i + 1);
        return s0 + (s1 - s0) * t;
    }

    // Four-point third-order interpolation between the samples at index + 1 and index + 2.
    float ReadHermite(int32_t index, uint16_t fraction) const noexcept {
        const int32_t i = Wrap(index);
        const float t = static_cast<float>(fraction) * (1.0f / 65536.0f);
        const float xm1 = Value(i);
        const float x0 = Value(i + 1);
        const float x1 = Value(i + 2);
        const float x2 = Value(i + 3);
        const float c = (x1 - xm1) * 0.5f;
        const float v = x0 - x1;
        const float w = c + v;
        const float a = w + v + (x2 - x0) * 0.5f;
        const float b = w + a;
        return ((a * t - b) * t + c) * t + x0;
    }

    // The stored values (mu-law expanded, in 16-bit units) of `count` consecutive samples from
    // `index` (brought into the ring first, as the readers do; count <= 8 stays inside the tail).
    // Value k divided by 32768 is what the interpolating readers use for that sample.
    void RawTaps(int32_t index, int32_t count, int32_t* taps) const noexcept {
        const int32_t i = Wrap(index);
        for (int32_t k = 0; k < count; ++k) taps[k] = Expand(samples_[i + k]);
    }

    // Any thread: the 16-bit value stored at ring index 0..size + 7 (mu-law bytes expanded).
    int32_t LoadSample(int32_t index) const noexcept {
        const Sample raw = std::atomic_ref<Sample>(samples_[index]).load(std::memory_order_relaxed);
        return Expand(raw);
    }

    // Any thread: the largest magnitude among every `step`-th sample from `begin` while below
    // `end` (indices inside the storage), in 16-bit units (0..32768). A display reading while the
    // tape records may see a mix of old and new samples, never torn ones.
    int32_t PeakMagnitude(int32_t begin, int32_t end, int32_t step) const noexcept {
        if (step < 1) step = 1;
        int32_t peak = 0;
        for (int32_t i = begin; i < end; i += step) {
            const int32_t v = LoadSample(i);
            const int32_t magnitude = v < 0 ? -v : v;
            if (magnitude > peak) peak = magnitude;
        }
        return peak;
    }

    int32_t size() const noexcept { return size_; }
    int32_t capacity() const noexcept { return capacity_; }
    int32_t writeHead() const noexcept { return writeHead_; }
    int32_t crossfadeCounter() const noexcept { return crossfadeCounter_; }
    const Sample* samples() const noexcept { return samples_; }
    const int16_t* tail() const noexcept { return tail_; }

private:
    static int32_t Expand(Sample raw) noexcept {
        if constexpr (kResolution == Resolution::Linear16) {
            return raw;
        } else {
            return lut_ulaw[raw];
        }
    }

    float Value(int32_t index) const noexcept {
        return static_cast<float>(Expand(samples_[index])) * (1.0f / 32768.0f);
    }

    void Store(int32_t index, Sample value) noexcept {
        std::atomic_ref<Sample>(samples_[index]).store(value, std::memory_order_relaxed);
    }

    // Any index into 0..size - 1. Reads normally arrive within one ring length of it; far-off
    // indices take a division instead of a long loop.
    int32_t Wrap(int32_t index) const noexcept {
        if (index >= 0) {
            if (index < size_) return index;
            if (index - size_ < size_) return index - size_;
            return index % size_;
        }
        NegativeReadCount.fetch_add(1, std::memory_order_relaxed);
        const int32_t remainder = index % size_; // in (-size, 0]
        return remainder < 0 ? remainder + size_ : 0;
    }

    void KeepFreezeTail(const float* input, int32_t count, int32_t stride) noexcept {
        if (!frozen_) {
            // A new freeze: whatever was left of an earlier crossfade no longer continues the ring.
            frozen_ = true;
            crossfadeCounter_ = 0;
        }
        for (int32_t n = 0; n < count && crossfadeCounter_ < kCrossfadeLength; ++n) {
            tail_[crossfadeCounter_++] = QuantizeToInt16(input[n * stride] * 32767.0f);
        }
    }

    // No crossfade pending and far from both ends of the ring: no wrap and no interpolation tail
    // to maintain.
    void WriteFast(const float* input, int32_t count, int32_t stride) noexcept {
        int32_t head = writeHead_;
        int32_t n = 0;
        int32_t bits = 0;
        for (; n + 1 < count; n += 2) {
            const int16_t a = QuantizeToInt16(input[n * stride] * 32767.0f);
            const int16_t b = QuantizeToInt16(input[(n + 1) * stride] * 32767.0f);
            Store(head, a);
            Store(head + 1, b);
            bits |= a | b;
            head += 2;
        }
        if (n < count) {
            const int16_t a = QuantizeToInt16(input[n * stride] * 32767.0f);
            Store(head++, a);
            bits |= a;
        }
        writeHead_ = head;
        CountSilence(bits == 0, count);
    }

    static bool AllZero(const float* input, int32_t count, int32_t stride) noexcept {
        if (stride == 1) return dspkit::AllWithin(input, count, 0.0f);
        bool zero = true;
        for (int32_t n = 0; n < count; ++n) zero = zero && input[n * stride] == 0.0f;
        return zero;
    }

    // After `count` writes: a block with any sound restarts the run (it may end in silence, which
    // only delays the next silent verdict by part of a block).
    void CountSilence(bool silent, int32_t count) noexcept {
        silentRun_ = silent ? (silentRun_ < size_ - count ? silentRun_ + count : size_) : 0;
    }

    void WriteGeneral(const float* input, int32_t count, int32_t stride) noexcept {
        bool silent = true;
        for (int32_t n = 0; n < count; ++n) {
            float x = input[n * stride];
            if (crossfadeCounter_ > 0) {
                // c counts down from fadeLength - 1 to 0: the kept samples are replayed in order,
                // the first almost unchanged, and the live input takes over linearly.
                const int32_t c = --crossfadeCounter_;
                const float kept = static_cast<float>(tail_[fadeLength_ - 1 - c]) * (1.0f / 32768.0f);
                x += (kept - x) * static_cast<float>(c) * (1.0f / 256.0f);
            }
            const int16_t v = QuantizeToInt16(x * 32768.0f);
            Sample stored;
            if constexpr (kResolution == Resolution::Linear16) {
                stored = v;
            } else {
                stored = EncodeMuLaw(v);
            }
            Store(writeHead_, stored);
            silent = silent && Expand(stored) == 0;
            if (writeHead_ < kInterpolationTail) Store(size_ + writeHead_, stored);
            if (++writeHead_ >= size_) writeHead_ = 0;
        }
        CountSilence(silent, count);
    }

    Sample* samples_ = nullptr;
    int32_t size_ = 1;
    int32_t writeHead_ = 0;
    int16_t* tail_ = nullptr;
    int32_t crossfadeCounter_ = 0; // 0..256
    int32_t capacity_ = 1;
    int32_t fadeLength_ = 0; // samples kept by the freeze that the running crossfade replays
    bool frozen_ = false;
    int32_t silentRun_ = 0; // most recent writes in a row known to have stored silence, up to size_
};

} // namespace texture
