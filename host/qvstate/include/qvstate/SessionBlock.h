#pragma once
// The session block: the shell's state that is not a host parameter (sends, cloud freeze, the
// auto-player shadow, gate, accent, preset name, host-dirty bits), packed into W 8-byte words at
// the end of the parameter block's values. The words carry raw bytes in f64 slots and are never
// read as reals. Byte layout from the first word:
//   0 version u32 (1) | 4 flags u32 | 8 to-resonator send f32 | 12 to-particles send f32
//   16 particles-to-resonator send f32 | 20 auto mode i32 | 24 auto lock f32 | 28 auto probability f32
//   32 auto movement depth f32 | 36 P = name length u32 (<= 4096) | 40 name, zero-padded to 8
//   K u32 (<= 64), 0 u32, K u64 dirty words | [gate f32, 0 u32] | [accent i32, 0 u32]
//   last word: "QVSB" u32, W u32 (all words, the trailer included)
// Flags: bit 0 sends, 1 cloud freeze present, 2 cloud freeze value, 3 auto shadow, 4 preset name,
// 5 gate, 6 accent.
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qvstate {

inline constexpr std::uint32_t kSessionBlockMagic = 0x42535651; // "QVSB"
inline constexpr std::uint32_t kSessionBlockVersion = 1;
inline constexpr std::uint32_t kMaxPresetNameBytes = 4096;
inline constexpr std::uint32_t kMaxHostDirtyWords = 64;

// What a reader assumes for anything absent.
struct SessionBlock {
    bool sendsPresent = false;
    float toResonatorSend = 0.0f;
    float toParticlesSend = 0.0f;
    float particlesToResonatorSend = 1.0f;

    bool cloudFreezePresent = false;
    bool cloudFreeze = false;

    bool autoPresent = false;
    std::int32_t autoModeCode = 0;
    float autoLock = 0.85f;
    float autoProbability = 1.0f;
    float autoMovementDepth = 0.25f;

    bool gatePresent = false;
    float gate = 0.6f;

    bool accentPresent = false;
    std::int32_t accent = 18;

    bool presetNamePresent = false;
    std::string presetName;

    std::vector<std::uint64_t> hostDirtyWords;
};

// The words of a block. A preset name over 4096 bytes is cut to at most 4096 at a UTF-8 character
// boundary, and at most 64 dirty words are written, so every block written can be read again.
std::vector<std::uint64_t> encodeSessionBlock(const SessionBlock& block);

// Decodes the block that ends at the last word of `words`. False, with `block` and `wordsUsed`
// untouched, when there is none or it is malformed.
bool decodeSessionBlock(std::span<const std::uint64_t> words, SessionBlock& block, int& wordsUsed);

// A word travels in an f64 slot of the parameter block bit for bit.
inline double wordAsValue(std::uint64_t word) noexcept { return std::bit_cast<double>(word); }
inline std::uint64_t valueAsWord(double value) noexcept { return std::bit_cast<std::uint64_t>(value); }

} // namespace qvstate
