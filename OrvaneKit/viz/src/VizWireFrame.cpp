// Writing and reading the wire frame byte by byte, little-endian, never through struct casts.
#include "OrvaneKit/viz/VizWireFrame.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>

namespace OrvaneKit {

namespace {

// These sizes must equal what encode writes and decode reads per record. An impulse is a four-byte
// ID, eight floats and three single bytes: 4 + 32 + 3 = 39. Adding a field means changing the
// size, the write and the read together.
constexpr std::size_t kHeaderBytes = 14;
constexpr std::size_t kImpulseBytes = 39;
constexpr std::size_t kHeadBytes = 14;
constexpr std::size_t kVoiceBytes = 14;
constexpr std::size_t kOnsetBytes = 10;
constexpr std::size_t kPatchBytes = 63;
constexpr std::size_t kTouchBytes = 29;
constexpr std::size_t kScopeHeaderBytes = 8;
constexpr std::size_t kLegacyScopeHeaderBytes = 6;
// The older layout holds its counts in one byte, which could say up to 255, so this cap still has
// to be checked.
constexpr std::size_t kLegacyMaxWindowLength = 128;

// Halves away from zero, in single precision as the format defines it. Only for |v| < 2^31 (every
// caller scales a clamped value); the fraction v - trunc(v) is exact in float, so no sum like
// v + 0.5f can round a value just below a half up to it.
long roundHalfAway(float v) {
    // The cast cuts toward zero: 229.5 gives 229 with 0.5 left and becomes 230, and -229.5 becomes
    // -230. NaN has no defined cast, so callers sort it out first.
    long whole = static_cast<long>(v);
    const float fraction = v - static_cast<float>(whole);
    if (fraction >= 0.5f) {
        ++whole;
    } else if (fraction <= -0.5f) {
        --whole;
    }
    return whole;
}

// Slots and counts are 64-bit in memory but one byte on the wire. Clamping stores 300 as 255,
// where a bare cast would wrap it to 44.
std::uint8_t clampToByte(std::int64_t v) {
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255));
}

// Writes into a buffer sized once up front (the encoder knows the exact size).
class ByteWriter {
public:
    explicit ByteWriter(std::size_t size) : bytes_(size) {}

    // There is no bounds check, so the size given to the constructor has to cover all writes.
    void u8(std::uint8_t v) { bytes_[position_++] = v; }
    void boolean(bool v) { u8(v ? 1 : 0); }
    // Low byte first: 0x1234 goes out as 0x34, 0x12.
    void u16(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
    void u32(std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) {
            u8(static_cast<std::uint8_t>(v >> shift));
        }
    }
    void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
    void point(VizPoint p) {
        f32(p.x);
        f32(p.y);
    }

    std::size_t written() const { return position_; }
    // Moves the buffer out, so this has to be the last call on the writer.
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// Reads only after checking what is left; every length it is given is untrusted.
class ByteReader {
public:
    // The reader keeps a view and owns nothing; the bytes must outlive it.
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Does not wrap as long as no read goes past the end, which is why has() comes before the
    // reads.
    std::size_t remaining() const { return bytes_.size() - position_; }
    bool has(std::size_t count) const { return remaining() >= count; }

    // Callers check has() for the whole record first.
    std::uint8_t u8() { return bytes_[position_++]; }
    std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
    std::uint16_t u16() {
        // Two statements fix the order. In a single expression the compiler could run the two u8()
        // calls either way round and swap the bytes.
        const std::uint16_t lo = u8();
        const std::uint16_t hi = u8();
        return static_cast<std::uint16_t>(lo | (hi << 8));
    }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            // Widening to unsigned before the shift keeps a top byte of 128 or more out of the
            // sign bit of int.
            v |= static_cast<std::uint32_t>(u8()) << shift;
        }
        return v;
    }
    float f32() { return std::bit_cast<float>(u32()); }
    VizPoint point() {
        const float x = f32();
        const float y = f32();
        return {x, y};
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// Calls emit(mean) for each output i of `to` (1 <= to < n): the mean of samples a..e-1 with
// a = floor(n i / to), b = floor(n (i + 1) / to), e = max(a + 1, b), summed in index order. The
// bounds advance by n / to with a carried remainder, so there is no division per output.
template <class Sample, class Add, class Scale, class Emit>
void forEachMean(std::span<const Sample> window, std::size_t to, Add add, Scale scale, Emit emit) {
    // Ten samples to four outputs: step 2 and carry 2 give the runs 0-1, 2-4, 5-6 and 7-9, with
    // the extra sample taken whenever the remainder reaches 4. The runs touch without overlapping,
    // so each sample counts once.
    const std::size_t n = window.size();
    const std::size_t step = n / to;
    const std::size_t carry = n % to;
    std::size_t a = 0;
    std::size_t remainder = 0; // n i = a to + remainder
    for (std::size_t i = 0; i < to; ++i) {
        std::size_t b = a + step;
        remainder += carry;
        if (remainder >= to) {
            remainder -= to;
            ++b;
        }
        // With to < n the step is at least 1 and b already lies past a; the max matters just for a
        // larger to, where a run could otherwise be empty.
        const std::size_t e = std::max(a + 1, b);
        // Starting from the first sample means Sample needs no zero value.
        Sample sum = window[a];
        for (std::size_t k = a + 1; k < e; ++k) {
            sum = add(sum, window[k]);
        }
        emit(scale(sum, static_cast<float>(e - a)));
        a = b;
    }
}

template <class Emit> void forEachMonoMean(std::span<const float> window, std::size_t to, Emit emit) {
    forEachMean(
        window, to, [](float s, float v) { return s + v; }, [](float s, float d) { return s / d; }, emit);
}

template <class Emit>
void forEachStereoMean(std::span<const WireStereoSample> window, std::size_t to, Emit emit) {
    forEachMean(
        window, to,
        [](WireStereoSample s, WireStereoSample v) {
            return WireStereoSample{s.left + v.left, s.right + v.right};
        },
        [](WireStereoSample s, float d) {
            return WireStereoSample{s.left / d, s.right / d};
        },
        emit);
}

// Exactly `length` samples: the window reduced to that length when longer, zeros past its end.
void writeMonoWindow(ByteWriter& out, std::span<const float> window, std::size_t length) {
    const auto put = [&out](float v) { out.i16(WireScopeBlock::quantizeSample(v)); };
    // A length of 0 must not reach the averaging, which divides by it; it falls through to the
    // loop and writes nothing.
    if (length >= 1 && length < window.size()) {
        forEachMonoMean(window, length, put);
        return;
    }
    for (std::size_t i = 0; i < length; ++i) {
        // The frame stores one length for all mono windows, so a 100-sample window next to a
        // 256-sample one is followed by 156 zeros.
        put(i < window.size() ? window[i] : 0.0f);
    }
}

void writeStereoWindow(ByteWriter& out, std::span<const WireStereoSample> window, std::size_t length) {
    const auto put = [&out](WireStereoSample v) {
        // Left goes before right, the order readStereoWindow expects, and each channel is averaged
        // and rounded on its own.
        out.i16(WireScopeBlock::quantizeSample(v.left));
        out.i16(WireScopeBlock::quantizeSample(v.right));
    };
    if (length >= 1 && length < window.size()) {
        forEachStereoMean(window, length, put);
        return;
    }
    for (std::size_t i = 0; i < length; ++i) {
        put(i < window.size() ? window[i] : WireStereoSample{0.0f, 0.0f});
    }
}

std::vector<float> readMonoWindow(ByteReader& in, std::size_t length, bool legacy) {
    // Allocates and reads without a check of its own: readScopes has already capped the length and
    // made sure the bytes are there.
    std::vector<float> window(length);
    for (float& v : window) {
        // Older frames hold a sample in one signed byte scaled by 127. Nothing is clamped, so a
        // stored -128 reads as about -1.008.
        v = legacy ? static_cast<float>(in.i8()) / 127.0f : WireScopeBlock::dequantizeSample(in.i16());
    }
    return window;
}

std::vector<WireStereoSample> readStereoWindow(ByteReader& in, std::size_t length, bool legacy) {
    std::vector<WireStereoSample> window(length);
    for (WireStereoSample& v : window) {
        if (legacy) {
            v.left = static_cast<float>(in.i8()) / 127.0f;
            v.right = static_cast<float>(in.i8()) / 127.0f;
        } else {
            v.left = WireScopeBlock::dequantizeSample(in.i16());
            v.right = WireScopeBlock::dequantizeSample(in.i16());
        }
    }
    return window;
}

// The scope block after the touch; none when no bytes are left, nothing at all when malformed.
bool readScopes(ByteReader& in, std::uint8_t formatVersion, std::optional<WireScopeBlock>& scopes) {
    // Presence is judged by the bytes left, not by flag bit 0. A frame that ends after the touch
    // is complete and simply has no scopes.
    if (in.remaining() == 0) {
        scopes.reset();
        return true;
    }
    // Versions below 4 use one-byte counts and 8-bit samples; every other version number is read
    // with the current layout.
    const bool legacy = formatVersion < 4;
    std::size_t m = 0;
    std::size_t s = 0;
    std::size_t monoSampleBytes = 2;
    std::size_t stereoFrameBytes = 4;
    WireScopeBlock block;
    if (legacy) {
        if (!in.has(kLegacyScopeHeaderBytes)) {
            return false;
        }
        m = in.u8();
        s = in.u8();
        block.feedbackLevel = in.f32();
        if (m > kLegacyMaxWindowLength || s > kLegacyMaxWindowLength) {
            return false;
        }
        monoSampleBytes = 1;
        stereoFrameBytes = 2;
    } else {
        if (!in.has(kScopeHeaderBytes)) {
            return false;
        }
        m = in.u16();
        s = in.u16();
        block.feedbackLevel = in.f32();
        // The counts are checked before anything is allocated, since two bytes could claim up to
        // 65535 samples.
        if (m > static_cast<std::size_t>(WireScopeBlock::maxMonoWindowLength) ||
            s > static_cast<std::size_t>(WireScopeBlock::maxStereoWindowLength)) {
            return false;
        }
    }
    // Small numbers after the caps above: no overflow here.
    if (!in.has(5 * monoSampleBytes * m + 2 * stereoFrameBytes * s)) {
        return false;
    }
    // The windows carry no tags, so this order has to match the order in which encode writes them.
    block.exciter = readMonoWindow(in, m, legacy);
    block.resA = readMonoWindow(in, m, legacy);
    block.resB = readMonoWindow(in, m, legacy);
    block.cloud = readMonoWindow(in, m, legacy);
    block.reverb = readMonoWindow(in, m, legacy);
    block.master = readStereoWindow(in, s, legacy);
    block.dry = readStereoWindow(in, s, legacy);
    // Handed over once the whole block has been read, so a failure above leaves the caller's
    // scopes untouched.
    scopes = std::move(block);
    return true;
}

} // namespace

std::int16_t WireScopeBlock::quantizeSample(float v) {
    // The negated test also catches NaN, which would fail v < -1 and go on to an undefined integer
    // cast.
    if (!(v >= -1.0f)) {
        return -32767;
    }
    // 0.5 becomes 16383.5 and is stored as 16384; +infinity is cut to 1 and stored as 32767.
    // -32768 is not produced, so the range is symmetric.
    return static_cast<std::int16_t>(roundHalfAway(32767.0f * std::min(v, 1.0f)));
}

std::vector<float> WireScopeBlock::downsampleMono(std::span<const float> window, std::int64_t to) {
    // Also sets up what the averaging needs, 1 <= to < size. An empty window always returns here.
    if (to < 1 || static_cast<std::uint64_t>(to) >= window.size()) {
        return {window.begin(), window.end()};
    }
    std::vector<float> out;
    out.reserve(static_cast<std::size_t>(to));
    forEachMonoMean(window, static_cast<std::size_t>(to), [&out](float v) { out.push_back(v); });
    return out;
}

std::vector<WireStereoSample> WireScopeBlock::downsampleStereo(std::span<const WireStereoSample> window,
                                                               std::int64_t to) {
    if (to < 1 || static_cast<std::uint64_t>(to) >= window.size()) {
        return {window.begin(), window.end()};
    }
    std::vector<WireStereoSample> out;
    out.reserve(static_cast<std::size_t>(to));
    forEachStereoMean(window, static_cast<std::size_t>(to), [&out](WireStereoSample v) { out.push_back(v); });
    return out;
}

std::uint8_t VizWireFrame::quantizePitchRatio(float ratio) {
    // NaN, zero and negative ratios keep this middle value, which is stored as 128 (127.5 rounded
    // up), the same byte as a ratio of 1.
    float u = 0.5f;
    if (ratio > 0.0f) {
        const float octaves = std::log2(ratio);
        // Four octaves are spread over 0..1: a ratio of 2 is one octave, so (1 + 2) / 4 = 0.75,
        // stored as 191.
        u = octaves < -2.0f ? 0.0f : (std::min(octaves, 2.0f) + 2.0f) / 4.0f;
    }
    return static_cast<std::uint8_t>(roundHalfAway(255.0f * std::min(u, 1.0f)));
}

float VizWireFrame::dequantizePitchRatio(std::uint8_t stored) {
    // The steps do not hit 1 exactly: 128 reads back as about 1.005, so a decoded ratio should not
    // be compared with 1 for equality.
    return std::exp2(static_cast<float>(stored) / 255.0f * 4.0f - 2.0f);
}

std::uint8_t VizWireFrame::quantizeUnit(float value) {
    // Written as a negation so that NaN gives 0 as well, instead of reaching the cast.
    if (!(value >= 0.0f)) {
        return 0;
    }
    // Single-precision product: 255 * 0.9f is 229.5f and rounds to 230.
    const float scaled = 255.0f * std::min(value, 1.0f);
    return static_cast<std::uint8_t>(roundHalfAway(scaled));
}

float VizWireFrame::dequantizeUnit(std::uint8_t stored) { return static_cast<float>(stored) / 255.0f; }

bool VizWireFrame::isNewer(std::uint32_t a, std::uint32_t than) {
    // With a = 2 and than = 0xFFFFFFFE the distance is 4, so a is newer although its number is
    // smaller. For numbers about half the range apart, at 2^31 or one to either side, neither
    // counts as newer than the other.
    const std::uint32_t distance = a - than; // modulo 2^32
    return distance != 0 && distance < 0x7FFFFFFFu;
}

std::vector<VizImpulse> VizWireFrame::thinImpulses(std::span<const VizImpulse> impulses, std::int64_t cap) {
    // A negative cap acts as 0 and gives an empty list; cast directly it would become huge and let
    // everything through.
    const std::size_t limit = cap < 0 ? 0 : static_cast<std::size_t>(cap);
    if (impulses.size() <= limit) {
        // A list that fits keeps its own order; the loudest-first order appears just when
        // something has to be dropped.
        return {impulses.begin(), impulses.end()};
    }
    std::vector<VizImpulse> sorted(impulses.begin(), impulses.end());
    // A strict weak order even with NaN amplitudes: they rank after every number.
    std::stable_sort(sorted.begin(), sorted.end(), [](const VizImpulse& a, const VizImpulse& b) {
        const bool aNaN = std::isnan(a.amplitude);
        const bool bNaN = std::isnan(b.amplitude);
        // When one of the two is NaN, the other goes first. Amplitudes 0.2, NaN and 0.9 with a cap
        // of 2 leave 0.9 and 0.2.
        if (aNaN != bNaN) {
            return bNaN;
        }
        if (!aNaN && a.amplitude != b.amplitude) {
            return a.amplitude > b.amplitude;
        }
        // Breaking ties by ID makes the choice independent of input order, unless the IDs are
        // equal too.
        return a.stableID < b.stableID;
    });
    sorted.resize(limit);
    return sorted;
}

std::vector<std::uint8_t>
VizWireFrame::encode(std::uint32_t frameSeq, float senderTimestamp, WireSkinCode skinCode,
                     std::span<const VizImpulse> impulses, std::span<const VizHead> heads,
                     std::span<const VizVoice> voices, std::span<const WireNoteOnset> noteOnsets,
                     const WirePatchState& patch, const WireTouchState& touch,
                     const std::optional<WireScopeBlock>& scopes, std::uint8_t flags) {
    // Cuts all lists first, then works out the exact size, then writes the fields in the fixed
    // order that decode reads. The counts used for the size must be the ones used for writing.
    const std::vector<VizImpulse> written = thinImpulses(impulses, maxImpulseCount);
    const auto voiceCount = std::min(voices.size(), static_cast<std::size_t>(maxVoiceCount));
    const auto onsetCount = std::min(noteOnsets.size(), static_cast<std::size_t>(maxNoteOnsetCount));

    std::size_t m = 0;
    std::size_t s = 0;
    if (scopes) {
        // The longest of the five sets the shared length m, so the shorter ones are padded and no
        // window within the cap loses samples.
        for (const auto* window :
             {&scopes->exciter, &scopes->resA, &scopes->resB, &scopes->cloud, &scopes->reverb}) {
            m = std::max(m, window->size());
        }
        m = std::min(m, static_cast<std::size_t>(WireScopeBlock::maxMonoWindowLength));
        s = std::min(std::max(scopes->master.size(), scopes->dry.size()),
                     static_cast<std::size_t>(WireScopeBlock::maxStereoWindowLength));
    }
    // 10 * m is five windows of two-byte samples and 8 * s is two windows of four-byte pairs.
    // Without list entries or scopes a frame takes 148 bytes; with every list and window at its
    // cap it takes 6464.
    const std::size_t size = kHeaderBytes + kImpulseBytes * written.size() + kHeadBytes * headCount +
                             kVoiceBytes * voiceCount + kOnsetBytes * onsetCount + kPatchBytes + kTouchBytes +
                             (scopes ? kScopeHeaderBytes + 10 * m + 8 * s : 0);

    ByteWriter out(size);
    out.u8(currentFormatVersion);
    // Bit 0 is cleared and then set from scopes; the caller's other bits pass through. Flags 0x03
    // without scopes are written as 0x02.
    out.u8(static_cast<std::uint8_t>((flags & ~flagScopePresent) | (scopes ? flagScopePresent : 0)));
    out.u32(frameSeq);
    out.f32(senderTimestamp);
    out.u8(static_cast<std::uint8_t>(skinCode));
    out.u8(static_cast<std::uint8_t>(written.size()));
    out.u8(static_cast<std::uint8_t>(voiceCount));
    out.u8(static_cast<std::uint8_t>(onsetCount));

    for (const VizImpulse& impulse : written) {
        out.u32(impulse.stableID);
        out.point(impulse.position);
        out.point(impulse.direction);
        out.f32(impulse.amplitude);
        out.f32(impulse.size);
        out.f32(impulse.pan);
        out.f32(impulse.phase);
        out.u8(clampToByte(impulse.head));
        out.u8(quantizePitchRatio(impulse.pitchRatio));
        out.u8(quantizeUnit(impulse.rawPosition));
    }
    // Three heads are written whatever the input holds, which is why the header has no count for
    // them.
    for (std::size_t i = 0; i < static_cast<std::size_t>(headCount); ++i) {
        if (i < heads.size()) {
            const VizHead& head = heads[i];
            out.u8(clampToByte(head.slot));
            out.boolean(head.active);
            out.f32(head.position);
            out.f32(head.velocity);
            out.f32(head.pan);
        } else {
            // An absent head: its index as the slot, inactive, zeros.
            out.u8(static_cast<std::uint8_t>(i));
            out.boolean(false);
            out.f32(0.0f);
            out.f32(0.0f);
            out.f32(0.0f);
        }
    }
    for (const VizVoice& voice : voices.first(voiceCount)) {
        out.u8(clampToByte(voice.slot));
        out.u32(voice.generation);
        out.f32(voice.midiNote);
        out.f32(voice.energy);
        out.boolean(voice.gated);
    }
    for (const WireNoteOnset& onset : noteOnsets.first(onsetCount)) {
        out.u8(clampToByte(onset.slot));
        out.f32(onset.midiNote);
        out.f32(onset.velocity);
        out.u8(clampToByte(onset.count));
    }

    out.u8(patch.resonatorModel);
    // The floats have no names on the wire, so this list and the pointer list in decode must stay
    // in the same order.
    for (float v :
         {patch.structure, patch.brightness, patch.damping, patch.position, patch.bloom, patch.textureMix,
          patch.cloudSize, patch.cloudDensity, patch.cloudTexture, patch.cloudSpread, patch.cloudFeedback,
          patch.reverbMix, patch.reverbSize, patch.reverbDamping, patch.reverbShimmer}) {
        out.f32(v);
    }
    out.u8(patch.parallelMode);
    out.boolean(patch.freeze);

    out.boolean(touch.active);
    out.point(touch.uv);
    out.point(touch.delta);
    out.f32(touch.speed);
    out.f32(touch.strength);
    out.u32(touch.generation);

    if (scopes) {
        // Two bytes are needed here: both caps, 256 and 320, are beyond what one byte can hold.
        out.u16(static_cast<std::uint16_t>(m));
        out.u16(static_cast<std::uint16_t>(s));
        out.f32(scopes->feedbackLevel);
        for (const auto* window :
             {&scopes->exciter, &scopes->resA, &scopes->resB, &scopes->cloud, &scopes->reverb}) {
            writeMonoWindow(out, *window, m);
        }
        writeStereoWindow(out, scopes->master, s);
        writeStereoWindow(out, scopes->dry, s);
    }
    // Active in builds with assertions. It catches a size constant that no longer matches the
    // writes, which would otherwise leave stray zeros at the end of the frame.
    assert(out.written() == size);
    return out.take();
}

// Checks lengths in stages: the header, then all records it counts together with the patch, then
// the touch, then the scopes. Within a stage the reads are unguarded, so a new field must be
// counted in that stage's check.
std::optional<VizWireFrame> VizWireFrame::decode(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    if (!in.has(kHeaderBytes)) {
        return std::nullopt;
    }
    VizWireFrame frame{};
    frame.formatVersion = in.u8();
    frame.flags = in.u8();
    frame.frameSeq = in.u32();
    frame.senderTimestamp = in.f32();
    // A byte without a known skin leaves this empty and does not reject the frame, so callers have
    // to handle a frame without a skin.
    frame.skinCode = fromRaw<WireSkinCode>(in.u8());
    const std::size_t impulseCount = in.u8();
    const std::size_t voiceCount = in.u8();
    const std::size_t onsetCount = in.u8();
    // Over-long counts are refused, not cut: the records behind them would shift everything that
    // follows. It also bounds the reserves below.
    if (impulseCount > static_cast<std::size_t>(maxImpulseCount) ||
        voiceCount > static_cast<std::size_t>(maxVoiceCount) ||
        onsetCount > static_cast<std::size_t>(maxNoteOnsetCount)) {
        return std::nullopt;
    }
    // Everything up to the touch has a length fixed by the header.
    if (!in.has(kImpulseBytes * impulseCount + kHeadBytes * headCount + kVoiceBytes * voiceCount +
                kOnsetBytes * onsetCount + kPatchBytes)) {
        return std::nullopt;
    }

    frame.impulses.reserve(impulseCount);
    for (std::size_t i = 0; i < impulseCount; ++i) {
        VizImpulse impulse{};
        impulse.stableID = in.u32();
        impulse.position = in.point();
        impulse.direction = in.point();
        impulse.amplitude = in.f32();
        impulse.size = in.f32();
        impulse.pan = in.f32();
        impulse.phase = in.f32();
        impulse.head = in.u8();
        // The pitch ratio and raw position come back rounded to 255 steps, so a decoded impulse
        // need not equal the one encoded.
        impulse.pitchRatio = dequantizePitchRatio(in.u8());
        impulse.rawPosition = dequantizeUnit(in.u8());
        frame.impulses.push_back(impulse);
    }
    frame.heads.reserve(headCount);
    for (std::int64_t i = 0; i < headCount; ++i) {
        VizHead head{};
        head.slot = in.u8();
        // Any non-zero byte counts as true, here and for the other flags.
        head.active = in.u8() != 0;
        head.position = in.f32();
        head.velocity = in.f32();
        head.pan = in.f32();
        frame.heads.push_back(head);
    }
    frame.voices.reserve(voiceCount);
    for (std::size_t i = 0; i < voiceCount; ++i) {
        VizVoice voice{};
        voice.slot = in.u8();
        voice.generation = in.u32();
        voice.midiNote = in.f32();
        voice.energy = in.f32();
        voice.gated = in.u8() != 0;
        frame.voices.push_back(voice);
    }
    frame.noteOnsets.reserve(onsetCount);
    for (std::size_t i = 0; i < onsetCount; ++i) {
        WireNoteOnset onset{};
        onset.slot = in.u8();
        onset.midiNote = in.f32();
        onset.velocity = in.f32();
        onset.count = in.u8();
        frame.noteOnsets.push_back(onset);
    }

    WirePatchState& patch = frame.patch;
    patch.resonatorModel = in.u8();
    for (float* field : {&patch.structure, &patch.brightness, &patch.damping, &patch.position, &patch.bloom,
                         &patch.textureMix, &patch.cloudSize, &patch.cloudDensity, &patch.cloudTexture,
                         &patch.cloudSpread, &patch.cloudFeedback, &patch.reverbMix, &patch.reverbSize,
                         &patch.reverbDamping, &patch.reverbShimmer}) {
        *field = in.f32();
    }
    patch.parallelMode = in.u8();
    patch.freeze = in.u8() != 0;

    // A frame may end right after the patch. It then gets the idle touch, whose point is the
    // centre (0.5, 0.5) and not the zeros frame{} would leave, and has no scopes.
    if (in.remaining() == 0) {
        frame.touch = WireTouchState::idle;
        return frame;
    }
    // Bytes after the patch must hold a whole touch; a partial one rejects the frame.
    if (!in.has(kTouchBytes)) {
        return std::nullopt;
    }
    frame.touch.active = in.u8() != 0;
    frame.touch.uv = in.point();
    frame.touch.delta = in.point();
    frame.touch.speed = in.f32();
    frame.touch.strength = in.f32();
    frame.touch.generation = in.u32();

    if (!readScopes(in, frame.formatVersion, frame.scopes)) {
        return std::nullopt;
    }
    return frame;
}

} // namespace OrvaneKit
