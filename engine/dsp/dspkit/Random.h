#pragma once
// The pseudo-random generator of the resonator, texture and dspkit code: a 32-bit linear
// congruential generator, state = state * 1664525 + 1013904223 (mod 2^32), process-wide unless a
// ScopedStream gives the calling thread a sequence of its own.
#include <atomic>
#include <cstdint>

namespace dspkit {

class Random {
public:
    static constexpr uint32_t kInitialState = 33;
    static constexpr uint32_t kMultiplier = 1664525u;
    static constexpr uint32_t kIncrement = 1013904223u;

    using Words4 = uint32_t __attribute__((vector_size(16)));
    using Floats4 = float __attribute__((vector_size(16)));

    // Atomic (relaxed load and store, not a locked read-modify-write) so that engines on different
    // host threads share one process-wide sequence without a data race and without any lock.
    static inline std::atomic<uint32_t> rngState{kInitialState};

    static void Seed(uint32_t state) noexcept { rngState.store(state, std::memory_order_relaxed); }
    static uint32_t State() noexcept { return rngState.load(std::memory_order_relaxed); }

    // While one exists on a thread, that thread's draws advance the given state instead of the
    // process-wide one: a processor whose output must not depend on what else drew in between
    // (other engines, the particles stage running on larger or smaller blocks) keeps a sequence
    // of its own this way.
    class ScopedStream {
    public:
        explicit ScopedStream(uint32_t& state) noexcept : previous_(stream_) { stream_ = &state; }
        ~ScopedStream() { stream_ = previous_; }
        ScopedStream(const ScopedStream&) = delete;
        ScopedStream& operator=(const ScopedStream&) = delete;

    private:
        uint32_t* previous_;
    };

    // A run of draws kept in a register, for loops that draw on every sample: it reads the state
    // the next GetWord would advance (this thread's stream, or the process-wide state) and stores
    // it back on Flush and when it ends. The words are the ones GetWord would give. Anything
    // else that draws on this thread meanwhile must sit between a Flush and a Reload.
    class Run {
    public:
        Run() noexcept : stream_(Random::stream_) { Reload(); }
        ~Run() { Flush(); }
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

        uint32_t NextWord() noexcept {
            state_ = state_ * 1664525u + 1013904223u;
            return state_;
        }
        float NextFloat() noexcept { return WordToFloat(NextWord()); }
        // The next four words, lane k the (k + 1)-th NextWord would give, without advancing; Skip
        // then advances past them. Each lane is one multiply and add from the state (the steps
        // composed, modulo 2^32), so the four are known at once.
        Words4 PeekFourWords() const noexcept {
            const Words4 state = {state_, state_, state_, state_};
            return state * kFourMultipliers + kFourIncrements;
        }
        void Skip(Words4 words) noexcept { state_ = words[3]; }
        void Flush() noexcept {
            if (stream_ != nullptr) {
                *stream_ = state_;
            } else {
                rngState.store(state_, std::memory_order_relaxed);
            }
        }
        void Reload() noexcept {
            state_ = stream_ != nullptr ? *stream_ : rngState.load(std::memory_order_relaxed);
        }

    private:
        uint32_t* stream_;
        uint32_t state_ = 0;
    };

    // Advances the state and returns the new state.
    static uint32_t GetWord() noexcept {
        if (uint32_t* stream = stream_) {
            *stream = *stream * 1664525u + 1013904223u;
            return *stream;
        }
        const uint32_t next = rngState.load(std::memory_order_relaxed) * 1664525u + 1013904223u;
        rngState.store(next, std::memory_order_relaxed);
        return next;
    }

    // Advances the state and returns it scaled by 2^-32, in [0, 1).
    static float GetFloat() noexcept { return WordToFloat(GetWord()); }

    // The float nearest to word * 2^-32 would be 1.0 for the top 128 words; those give the
    // largest float below 1 so that the range stays half-open.
    static float WordToFloat(uint32_t word) noexcept {
        const float value = static_cast<float>(word) * (1.0f / 4294967296.0f);
        return value < 1.0f ? value : 0x1.fffffep-1f;
    }
    // WordToFloat of each lane (the conversion of a whole unsigned word is rounded once, as the
    // scalar one).
    static Floats4 WordsToFloats(Words4 words) noexcept {
        const Floats4 value = __builtin_convertvector(words, Floats4) * (1.0f / 4294967296.0f);
        const Floats4 below = {0x1.fffffep-1f, 0x1.fffffep-1f, 0x1.fffffep-1f, 0x1.fffffep-1f};
        return value < 1.0f ? value : below;
    }

private:
    // One to four steps of the generator composed: state * a^k + c (a^(k-1) + ... + 1).
    static constexpr Words4 kFourMultipliers = {kMultiplier, kMultiplier* kMultiplier,
                                                kMultiplier* kMultiplier* kMultiplier,
                                                kMultiplier* kMultiplier* kMultiplier* kMultiplier};
    static constexpr uint32_t kIncrement2 = kIncrement * kMultiplier + kIncrement;
    static constexpr uint32_t kIncrement3 = kIncrement2 * kMultiplier + kIncrement;
    static constexpr Words4 kFourIncrements = {kIncrement, kIncrement2, kIncrement3,
                                               kIncrement3* kMultiplier + kIncrement};

    static inline thread_local uint32_t* stream_ = nullptr;
};

} // namespace dspkit
