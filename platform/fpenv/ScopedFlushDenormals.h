#pragma once
// Flush-to-zero and denormals-are-zero for the span of one audio call.
//
// Decaying feedback paths (resonators, filters, reverbs) drift into subnormal numbers, which
// cost tens of times a normal operation on x86. Every audio entry point switches the mode on
// for its own duration and gives the caller's floating-point state back on return, so a host
// that relies on its own settings never notices.

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
#include <xmmintrin.h>
#define MIRELUME_FPENV_X86 1
#elif defined(__aarch64__)
#define MIRELUME_FPENV_ARM64 1
#endif

namespace fpenv {

class ScopedFlushDenormals {
public:
    ScopedFlushDenormals() noexcept : saved_(read()) { write(saved_ | flushBits()); }
    ~ScopedFlushDenormals() { write(saved_); }
    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;

    // True when the current thread flushes subnormal results and inputs to zero.
    static bool active() noexcept { return (read() & flushBits()) == flushBits(); }

private:
#if MIRELUME_FPENV_X86
    // MXCSR: bit 15 flush-to-zero, bit 6 denormals-are-zero.
    static constexpr std::uint64_t flushBits() noexcept { return 0x8040; }
    static std::uint64_t read() noexcept { return _mm_getcsr(); }
    static void write(std::uint64_t v) noexcept { _mm_setcsr(static_cast<unsigned>(v)); }
#elif MIRELUME_FPENV_ARM64
    // FPCR: bit 24 (FZ) flushes both inputs and results.
    static constexpr std::uint64_t flushBits() noexcept { return std::uint64_t{1} << 24; }
    static std::uint64_t read() noexcept {
        std::uint64_t v;
        __asm__ __volatile__("mrs %0, fpcr" : "=r"(v));
        return v;
    }
    static void write(std::uint64_t v) noexcept { __asm__ __volatile__("msr fpcr, %0" : : "r"(v)); }
#else
    static constexpr std::uint64_t flushBits() noexcept { return 0; }
    static std::uint64_t read() noexcept { return 0; }
    static void write(std::uint64_t) noexcept {}
#endif

    std::uint64_t saved_;
};

} // namespace fpenv
