// Any bytes as the session words at the end of a parameter block: decoding either fails and leaves
// the caller's block alone, or gives a block that encodes and decodes to itself.
#include "qvstate/SessionBlock.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Unlike ==, this takes a NaN as equal to the same NaN and tells 0.0 from -0.0.
bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// Values are compared even when their present flag is false, so absent fields must match too. A
// field added to SessionBlock goes unchecked until it is listed here.
bool same(const qvstate::SessionBlock& a, const qvstate::SessionBlock& b) {
    return a.sendsPresent == b.sendsPresent && sameBits(a.toResonatorSend, b.toResonatorSend) &&
           sameBits(a.toParticlesSend, b.toParticlesSend) &&
           sameBits(a.particlesToResonatorSend, b.particlesToResonatorSend) &&
           a.cloudFreezePresent == b.cloudFreezePresent && a.cloudFreeze == b.cloudFreeze &&
           a.autoPresent == b.autoPresent && a.autoModeCode == b.autoModeCode &&
           sameBits(a.autoLock, b.autoLock) && sameBits(a.autoProbability, b.autoProbability) &&
           sameBits(a.autoMovementDepth, b.autoMovementDepth) && a.gatePresent == b.gatePresent &&
           sameBits(a.gate, b.gate) && a.accentPresent == b.accentPresent && a.accent == b.accent &&
           a.presetNamePresent == b.presetNamePresent && a.presetName == b.presetName &&
           a.hostDirtyWords == b.hostDirtyWords;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint64_t> words((size + 7) / 8, 0);
    // Packs lowest byte first on any host: byte 9 lands in word 1, bits 8 to 15. Unfilled bytes of
    // the last word stay zero.
    for (std::size_t i = 0; i < size; ++i)
        words[i / 8] |= static_cast<std::uint64_t>(data[i]) << (8 * (i % 8));

    qvstate::SessionBlock block;
    // Marks that a refused decode must leave untouched, both the name and the count.
    block.presetName = "caller's";
    int used = -1;
    if (!qvstate::decodeSessionBlock(words, block, used)) {
        check(block.presetName == "caller's" && used == -1);
        return 0;
    }
    // Words may be left over after the block here, whereas the encoder's own output must be used
    // up entirely.
    check(used >= 2 && static_cast<std::size_t>(used) <= words.size());
    check(block.presetName.size() <= qvstate::kMaxPresetNameBytes);
    check(block.hostDirtyWords.size() <= qvstate::kMaxHostDirtyWords);

    // The encoding is not compared with the input words, which may differ; only the decoded blocks
    // must agree.
    const auto encoded = qvstate::encodeSessionBlock(block);
    qvstate::SessionBlock again;
    int usedAgain = 0;
    check(qvstate::decodeSessionBlock(encoded, again, usedAgain));
    check(static_cast<std::size_t>(usedAgain) == encoded.size());
    check(same(block, again));
    return 0;
}
