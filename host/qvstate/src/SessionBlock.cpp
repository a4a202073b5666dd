/*
 * Converts a SessionBlock to 64-bit words and back. Encoding lays the fields out as bytes through
 * ByteWriter, packs them into words and closes with a trailer holding the magic and the total word
 * count. Decoding starts from that trailer, so it can find the block behind any number of
 * unrelated words, then walks the fields with ByteReader in the order they were written. The two
 * functions must therefore change together: field order, padding and flag bits are the stored
 * format.
 */
#include "qvstate/SessionBlock.h"

#include <algorithm>
#include <cstring>

namespace qvstate {

namespace {

// These bit positions are stored in saved states, so renumbering one would change what existing
// data means.
constexpr std::uint32_t kSends = 1u << 0;
constexpr std::uint32_t kFreezePresent = 1u << 1;
constexpr std::uint32_t kFreezeValue = 1u << 2;
constexpr std::uint32_t kAuto = 1u << 3;
constexpr std::uint32_t kPresetName = 1u << 4;
constexpr std::uint32_t kGate = 1u << 5;
constexpr std::uint32_t kAccent = 1u << 6;

// Little-endian bytes, whatever the machine.
class ByteWriter {
public:
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
    void padTo8() {
        while (bytes.size() % 8 != 0) bytes.push_back(0);
    }
    std::vector<std::uint8_t> bytes;
};

// Reads the usable bytes of a session region straight out of its words.
class ByteReader {
public:
    ByteReader(std::span<const std::uint64_t> words, std::size_t usable) : words_(words), usable_(usable) {}

    // Testing n against usable_ first keeps the unsigned subtraction from wrapping around. The
    // read methods check nothing themselves, so a call to this must come before them.
    bool has(std::size_t n) const noexcept { return n <= usable_ && position <= usable_ - n; }
    // The lowest byte of a word comes first: byte 13 is in word 1, shifted down by 40 bits.
    std::uint8_t byteAt(std::size_t at) const noexcept {
        return static_cast<std::uint8_t>(words_[at / 8] >> (8 * (at % 8)));
    }
    std::uint32_t u32() noexcept {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(byteAt(position + static_cast<std::size_t>(i))) << (8 * i);
        position += 4;
        return v;
    }
    std::int32_t i32() noexcept { return static_cast<std::int32_t>(u32()); }
    float f32() noexcept { return std::bit_cast<float>(u32()); }
    std::uint64_t u64() noexcept {
        const std::uint64_t low = u32();
        return low | (static_cast<std::uint64_t>(u32()) << 32);
    }

    std::size_t position = 0;

private:
    std::span<const std::uint64_t> words_;
    std::size_t usable_;
};

// The longest prefix of at most `limit` bytes that does not split a UTF-8 sequence.
std::size_t utf8Prefix(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    std::size_t cut = limit;
    // Step back over continuation bytes (10xxxxxx) to the start of the character being cut; a
    // character is at most 4 bytes, so text that is not UTF-8 is cut at the limit.
    for (std::size_t back = 0; back < 4 && cut > 0; ++back) {
        // text[cut] is the first byte left out, so the cut is clean when that byte starts a
        // character. With a limit of 4096 and a three-byte character starting at 4095, byte 4096
        // is a continuation byte, the loop steps back once and the result is 4095.
        if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80) return cut;
        --cut;
    }
    return limit;
}

} // namespace

std::vector<std::uint64_t> encodeSessionBlock(const SessionBlock& block) {
    const std::size_t nameBytes = utf8Prefix(block.presetName, kMaxPresetNameBytes);
    const std::size_t dirtyWords = std::min<std::size_t>(block.hostDirtyWords.size(), kMaxHostDirtyWords);

    std::uint32_t flags = 0;
    flags |= block.sendsPresent ? kSends : 0u;
    flags |= block.cloudFreezePresent ? kFreezePresent : 0u;
    flags |= block.cloudFreeze ? kFreezeValue : 0u;
    flags |= block.autoPresent ? kAuto : 0u;
    flags |= block.presetNamePresent ? kPresetName : 0u;
    flags |= block.gatePresent ? kGate : 0u;
    flags |= block.accentPresent ? kAccent : 0u;

    ByteWriter out;
    out.u32(kSessionBlockVersion);
    out.u32(flags);
    // The fixed fields are always written; the flags say which of them a reader takes.
    out.f32(block.toResonatorSend);
    out.f32(block.toParticlesSend);
    out.f32(block.particlesToResonatorSend);
    out.i32(block.autoModeCode);
    out.f32(block.autoLock);
    out.f32(block.autoProbability);
    out.f32(block.autoMovementDepth);
    out.u32(static_cast<std::uint32_t>(nameBytes));
    out.bytes.insert(out.bytes.end(), block.presetName.begin(),
                     block.presetName.begin() + static_cast<std::ptrdiff_t>(nameBytes));
    // The name is the only part of free length; a 5-byte name ends at 45 and is padded to 48, so
    // the dirty words start on a word boundary.
    out.padTo8();
    out.u32(static_cast<std::uint32_t>(dirtyWords));
    out.u32(0);
    for (std::size_t i = 0; i < dirtyWords; ++i) out.u64(block.hostDirtyWords[i]);
    // Gate and accent take a whole word each, and only when present, so a reader needs the flags
    // to tell which one follows.
    if (block.gatePresent) {
        out.f32(block.gate);
        out.u32(0);
    }
    if (block.accentPresent) {
        out.i32(block.accent);
        out.u32(0);
    }

    // Exact, because each section ends on a multiple of 8. The smallest block has 40 fixed bytes
    // and 8 for the dirty count, which is 6 words, or 7 with the trailer.
    const std::size_t bodyWords = out.bytes.size() / 8;
    std::vector<std::uint64_t> words(bodyWords + 1, 0);
    for (std::size_t i = 0; i < out.bytes.size(); ++i)
        words[i / 8] |= static_cast<std::uint64_t>(out.bytes[i]) << (8 * (i % 8));
    words.back() = kSessionBlockMagic | (static_cast<std::uint64_t>(words.size()) << 32);
    return words;
}

bool decodeSessionBlock(std::span<const std::uint64_t> words, SessionBlock& block, int& wordsUsed) {
    if (words.empty()) return false;
    const std::uint64_t trailer = words.back();
    const std::uint64_t count = trailer >> 32;
    // The upper bound keeps the subtraction below from wrapping, and the lower one leaves at least
    // one word before the trailer.
    if (static_cast<std::uint32_t>(trailer) != kSessionBlockMagic || count < 2 || count > words.size())
        return false;
    const auto region = words.subspan(words.size() - count);
    // The trailer is left out of the usable bytes, so a field cannot be read from it.
    ByteReader in(region, 8 * (count - 1));

    // Filled aside and moved into `block` only at the end, so a failure halfway leaves the
    // caller's object as it was.
    SessionBlock decoded;
    if (!in.has(40)) return false;
    // Only version 0 is refused; higher versions are read with this layout.
    if (in.u32() == 0) return false;
    const std::uint32_t flags = in.u32();
    decoded.toResonatorSend = in.f32();
    decoded.toParticlesSend = in.f32();
    decoded.particlesToResonatorSend = in.f32();
    decoded.autoModeCode = in.i32();
    decoded.autoLock = in.f32();
    decoded.autoProbability = in.f32();
    decoded.autoMovementDepth = in.f32();
    const std::uint32_t nameBytes = in.u32();
    // Checked before the resize, so a damaged length cannot cause a large allocation or a read
    // past the region.
    if (nameBytes > kMaxPresetNameBytes || !in.has(nameBytes)) return false;
    decoded.presetName.resize(nameBytes);
    for (std::uint32_t i = 0; i < nameBytes; ++i)
        decoded.presetName[i] = static_cast<char>(in.byteAt(in.position + i));
    in.position += nameBytes;
    // Rounds up over the name's padding, 45 to 48, and leaves 48 as it is. The usable size is a
    // multiple of 8, so this cannot step past it.
    in.position = (in.position + 7) / 8 * 8;

    if (!in.has(8)) return false;
    const std::uint32_t dirtyWords = in.u32();
    in.u32(); // always 0 when written
    if (dirtyWords > kMaxHostDirtyWords || !in.has(8 * std::size_t{dirtyWords})) return false;
    decoded.hostDirtyWords.reserve(dirtyWords);
    for (std::uint32_t i = 0; i < dirtyWords; ++i) decoded.hostDirtyWords.push_back(in.u64());

    // Gate and accent may be cut short by an older writer; that is not a failure.
    if ((flags & kGate) && in.has(4)) {
        decoded.gatePresent = true;
        decoded.gate = in.f32();
        // Skips the zero that fills up the gate's word; otherwise the accent would be read from
        // it.
        if (in.has(4)) in.u32();
    }
    if ((flags & kAccent) && in.has(4)) {
        decoded.accentPresent = true;
        decoded.accent = in.i32();
    }

    decoded.sendsPresent = flags & kSends;
    decoded.cloudFreezePresent = flags & kFreezePresent;
    decoded.cloudFreeze = flags & kFreezeValue;
    decoded.autoPresent = flags & kAuto;
    decoded.presetNamePresent = flags & kPresetName;
    block = std::move(decoded);
    wordsUsed = static_cast<int>(count);
    return true;
}

} // namespace qvstate
