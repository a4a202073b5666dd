/*
 * Compares two wire frames, foretells what encoding does to one, and calls the encoder with a
 * frame's own fields. frameDifference runs both frames through a single FrameDiff, whose `first`
 * string all checks share: while it is empty the comparison goes on, and once it is set later
 * checks leave it alone, so the order of the checks decides which difference is reported.
 * afterRoundTrip applies the encoder's losses to a frame in memory, so that its result can be held
 * against one that really went through encodeFrame and the decoder.
 */
#pragma once
// Whether two wire frames hold the same bits, field by field: NaN equals a NaN of the same
// pattern and 0 differs from -0, which is what a byte round trip must preserve. Returns the first
// difference as text, empty when identical.
#include <bit>
#include <cstdint>
#include <span>
#include <string>

#include "OrvaneKit/viz/VizWireFrame.h"

namespace viz_test {

// Good for one comparison: nothing clears `first`, so a second pair of frames needs a fresh
// object.
class FrameDiff {
public:
    // The first difference found, empty while there is none. Inside a list it briefly holds just
    // the entry's own part, such as "pan: ...", until `list` puts the list's name and index in
    // front.
    std::string first;

    // Compares the bit patterns, since == would call a NaN different from itself and 0 equal to
    // -0. The text shows six decimals, so two values that differ only in their last bits can print
    // alike.
    void f(const char* what, float a, float b) {
        if (first.empty() && std::bit_cast<std::uint32_t>(a) != std::bit_cast<std::uint32_t>(b))
            first = std::string(what) + ": " + std::to_string(a) + " vs " + std::to_string(b);
    }
    // For whole numbers, Booleans and optionals, where == is exact. Only the name is reported, so
    // T needs no conversion to text.
    template <class T> void v(const char* what, const T& a, const T& b) {
        if (first.empty() && !(a == b)) first = what;
    }
    // Both axes share one name; when both differ, x is the one reported.
    void point(const char* what, OrvaneKit::VizPoint a, OrvaneKit::VizPoint b) {
        f(what, a.x, b.x);
        f(what, a.y, b.y);
    }
    template <class T, class Each>
    void list(const char* what, std::span<const T> a, std::span<const T> b, Each each) {
        // Without this return a length mismatch below would overwrite a difference found earlier.
        if (!first.empty()) return;
        if (a.size() != b.size()) {
            first = std::string(what) + ": " + std::to_string(a.size()) + " vs " + std::to_string(b.size()) +
                    " entries";
            return;
        }
        for (std::size_t i = 0; i < a.size() && first.empty(); ++i) {
            // `each` reports into this same object through the caller's captured reference, so a
            // change of `first` is the sign that the entry differs. The result reads like
            // "impulses[2].pan: 0.100000 vs 0.200000".
            each(a[i], b[i]);
            if (!first.empty()) first = std::string(what) + "[" + std::to_string(i) + "]." + first;
        }
    }
};

inline std::string frameDifference(const OrvaneKit::VizWireFrame& a, const OrvaneKit::VizWireFrame& b) {
    using namespace OrvaneKit;
    FrameDiff d;
    d.v("formatVersion", a.formatVersion, b.formatVersion);
    d.v("flags", a.flags, b.flags);
    d.v("frameSeq", a.frameSeq, b.frameSeq);
    d.f("senderTimestamp", a.senderTimestamp, b.senderTimestamp);
    d.v("skinCode", a.skinCode, b.skinCode);
    // The element type is spelled out because a vector argument does not let the compiler deduce T
    // of a span.
    d.list<VizImpulse>("impulses", a.impulses, b.impulses, [&d](const VizImpulse& x, const VizImpulse& y) {
        d.v("stableID", x.stableID, y.stableID);
        d.point("position", x.position, y.position);
        d.point("direction", x.direction, y.direction);
        d.f("amplitude", x.amplitude, y.amplitude);
        d.f("size", x.size, y.size);
        d.f("pan", x.pan, y.pan);
        d.f("phase", x.phase, y.phase);
        d.v("head", x.head, y.head);
        d.f("pitchRatio", x.pitchRatio, y.pitchRatio);
        d.f("rawPosition", x.rawPosition, y.rawPosition);
    });
    d.list<VizHead>("heads", a.heads, b.heads, [&d](const VizHead& x, const VizHead& y) {
        d.v("slot", x.slot, y.slot);
        d.v("active", x.active, y.active);
        d.f("position", x.position, y.position);
        d.f("velocity", x.velocity, y.velocity);
        d.f("pan", x.pan, y.pan);
    });
    d.list<VizVoice>("voices", a.voices, b.voices, [&d](const VizVoice& x, const VizVoice& y) {
        d.v("slot", x.slot, y.slot);
        d.v("generation", x.generation, y.generation);
        d.f("midiNote", x.midiNote, y.midiNote);
        d.f("energy", x.energy, y.energy);
        d.v("gated", x.gated, y.gated);
    });
    d.list<WireNoteOnset>("noteOnsets", a.noteOnsets, b.noteOnsets,
                          [&d](const WireNoteOnset& x, const WireNoteOnset& y) {
                              d.v("slot", x.slot, y.slot);
                              d.f("midiNote", x.midiNote, y.midiNote);
                              d.f("velocity", x.velocity, y.velocity);
                              d.v("count", x.count, y.count);
                          });
    const WirePatchState& p = a.patch;
    const WirePatchState& q = b.patch;
    d.v("patch.resonatorModel", p.resonatorModel, q.resonatorModel);
    // Pointers to the fifteen float members, so one loop can compare them by bits. The list is
    // kept by hand: a float added to WirePatchState goes unnoticed until it is listed here. The
    // message gives the two values but not which member they came from.
    const float WirePatchState::*fields[] = {
        &WirePatchState::structure,   &WirePatchState::brightness,    &WirePatchState::damping,
        &WirePatchState::position,    &WirePatchState::bloom,         &WirePatchState::textureMix,
        &WirePatchState::cloudSize,   &WirePatchState::cloudDensity,  &WirePatchState::cloudTexture,
        &WirePatchState::cloudSpread, &WirePatchState::cloudFeedback, &WirePatchState::reverbMix,
        &WirePatchState::reverbSize,  &WirePatchState::reverbDamping, &WirePatchState::reverbShimmer};
    for (auto field : fields) d.f("patch float", p.*field, q.*field);
    d.v("patch.parallelMode", p.parallelMode, q.parallelMode);
    d.v("patch.freeze", p.freeze, q.freeze);
    d.v("touch.active", a.touch.active, b.touch.active);
    d.point("touch.uv", a.touch.uv, b.touch.uv);
    d.point("touch.delta", a.touch.delta, b.touch.delta);
    d.f("touch.speed", a.touch.speed, b.touch.speed);
    d.f("touch.strength", a.touch.strength, b.touch.strength);
    d.v("touch.generation", a.touch.generation, b.touch.generation);
    d.v("scopes present", a.scopes.has_value(), b.scopes.has_value());
    // The blocks may be read only when both are there; a block on one side alone has already been
    // reported above. Testing `first` merely saves walking the windows for nothing.
    if (a.scopes && b.scopes && d.first.empty()) {
        const WireScopeBlock& s = *a.scopes;
        const WireScopeBlock& t = *b.scopes;
        d.f("scopes.feedbackLevel", s.feedbackLevel, t.feedbackLevel);
        const auto mono = [&d](float x, float y) { d.f("sample", x, y); };
        const auto stereo = [&d](const WireStereoSample& x, const WireStereoSample& y) {
            d.f("left", x.left, y.left);
            d.f("right", x.right, y.right);
        };
        d.list<float>("scopes.exciter", s.exciter, t.exciter, mono);
        d.list<float>("scopes.resA", s.resA, t.resA, mono);
        d.list<float>("scopes.resB", s.resB, t.resB, mono);
        d.list<float>("scopes.cloud", s.cloud, t.cloud, mono);
        d.list<float>("scopes.reverb", s.reverb, t.reverb, mono);
        d.list<WireStereoSample>("scopes.master", s.master, t.master, stereo);
        d.list<WireStereoSample>("scopes.dry", s.dry, t.dry, stereo);
    }
    return d.first;
}

// What a frame becomes after one trip through the encoder with these flags and skin: the
// current format, bit 0 telling whether scopes follow, impulses thinned, the one-byte fields
// quantised, samples on the int16 grid. Heads, voices and onsets must already be within the caps
// and byte ranges (as every decoded frame's are).
inline OrvaneKit::VizWireFrame afterRoundTrip(OrvaneKit::VizWireFrame f, OrvaneKit::WireSkinCode skin) {
    using namespace OrvaneKit;
    // The frame was passed by value, so the caller's copy stays as it was. Window lengths are left
    // alone here, while the encoder shortens windows beyond 256 mono or 320 stereo values and pads
    // uneven ones with zeros. The result therefore holds only for windows within those lengths,
    // the five mono ones equally long and the two stereo ones too.
    f.formatVersion = VizWireFrame::currentFormatVersion;
    // The scope bit follows the scopes actually present, whatever the frame claimed, and the other
    // bits pass through. Flags of 0x05 without scopes become 0x04.
    f.flags = static_cast<std::uint8_t>((f.flags & ~VizWireFrame::flagScopePresent) |
                                        (f.scopes ? VizWireFrame::flagScopePresent : 0));
    f.skinCode = skin;
    // More than the maximum number of impulses come back loudest first; a list within it keeps its
    // order, so the order counts in the comparison too.
    f.impulses = VizWireFrame::thinImpulses(f.impulses, VizWireFrame::maxImpulseCount);
    for (VizImpulse& i : f.impulses) {
        i.pitchRatio = VizWireFrame::dequantizePitchRatio(VizWireFrame::quantizePitchRatio(i.pitchRatio));
        i.rawPosition = VizWireFrame::dequantizeUnit(VizWireFrame::quantizeUnit(i.rawPosition));
    }
    if (f.scopes) {
        // Quantising and reading back moves a sample to the nearest stored step: 0.5 becomes 16384
        // / 32767.
        const auto grid = [](float v) {
            return WireScopeBlock::dequantizeSample(WireScopeBlock::quantizeSample(v));
        };
        for (auto* window :
             {&f.scopes->exciter, &f.scopes->resA, &f.scopes->resB, &f.scopes->cloud, &f.scopes->reverb})
            for (float& v : *window) v = grid(v);
        for (auto* window : {&f.scopes->master, &f.scopes->dry})
            for (WireStereoSample& v : *window) v = {grid(v.left), grid(v.right)};
    }
    return f;
}

// The frame's own formatVersion and skinCode are not used: the skin comes in separately, because
// the frame's may be empty and the encoder needs one.
inline std::vector<std::uint8_t> encodeFrame(const OrvaneKit::VizWireFrame& f, OrvaneKit::WireSkinCode skin) {
    return OrvaneKit::VizWireFrame::encode(f.frameSeq, f.senderTimestamp, skin, f.impulses, f.heads, f.voices,
                                           f.noteOnsets, f.patch, f.touch, f.scopes, f.flags);
}

} // namespace viz_test
