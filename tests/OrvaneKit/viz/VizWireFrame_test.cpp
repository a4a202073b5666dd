// The telemetry wire frame: the tabled frames (data/wire_frames.json) encoded and decoded back,
// the quantisers and sequence order from their tables, and the decoder's answer to every cut,
// count and version of otherwise good bytes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "OrvaneKit/viz/VizWireFrame.h"
#include "VizTestData.h"
#include "WireFrameIdentity.h"

using namespace OrvaneKit;
using nlohmann::json;
using viz_test::readFloat;

namespace {

// The table is loaded on the first call and kept until the program ends, so references into it,
// such as `q` in the quantiser test, stay valid.
const json& table() {
    static const json loaded = viz_test::loadTable("wire_frames.json");
    return loaded;
}

// Elements 0 and 1 are x and y. `at` throws on a shorter array, so a malformed row ends the test
// instead of yielding a zero point.
VizPoint pointOf(const json& v) { return {readFloat(v.at(0)), readFloat(v.at(1))}; }

// Skins are named in the table by the raw value of their skin ID, so the name is found by trying
// each wire code in turn. An unknown name throws, because a spelling mistake in the table must not
// pass for a frame without a skin.
WireSkinCode codeNamed(const std::string& name) {
    for (WireSkinCode code : allCases<WireSkinCode>()) {
        if (rawValue(skinID(code)) == name) return code;
    }
    throw std::runtime_error("no wire code for " + name);
}

std::vector<float> monoOf(const json& v) {
    std::vector<float> out;
    for (const json& s : v) out.push_back(readFloat(s));
    return out;
}

std::vector<WireStereoSample> stereoOf(const json& v) {
    std::vector<WireStereoSample> out;
    for (const json& s : v) out.push_back({readFloat(s.at(0)), readFloat(s.at(1))});
    return out;
}

// A frame of the table; a missing patch is the neutral one, a missing touch the idle one. An
// expected impulse may give its stored pitch byte instead of a ratio.
VizWireFrame frameOf(const json& j) {
    VizWireFrame f{};
    // Tabled inputs can leave the version out: encodeFrame does not pass this field on, so it
    // matters only in the frames a decoded result is compared with.
    f.formatVersion = j.value("formatVersion", 0);
    f.flags = j.at("flags").get<std::uint8_t>();
    f.frameSeq = static_cast<std::uint32_t>(viz_test::readUnsigned(j.at("frameSeq")));
    f.senderTimestamp = readFloat(j.at("senderTimestamp"));
    // A null skin leaves the optional empty, but the key itself has to be there, since `at` throws
    // without it.
    if (!j.at("skinCode").is_null()) f.skinCode = codeNamed(j.at("skinCode"));
    for (const json& i : j.at("impulses")) {
        // Filled by position, so the order here must follow VizImpulse's members. A pitch byte
        // goes through the library's own dequantiser because the comparison is bit for bit, and a
        // ratio written out in decimal could miss by the last bit.
        f.impulses.push_back(VizImpulse{
            static_cast<std::uint32_t>(viz_test::readUnsigned(i.at("stableID"))), pointOf(i.at("position")),
            pointOf(i.at("direction")), readFloat(i.at("amplitude")), readFloat(i.at("size")),
            readFloat(i.at("pan")), readFloat(i.at("phase")), viz_test::readSigned(i.at("head")),
            i.contains("pitchByte")
                ? VizWireFrame::dequantizePitchRatio(i.at("pitchByte").get<std::uint8_t>())
                : readFloat(i.at("pitchRatio")),
            readFloat(i.at("rawPosition"))});
    }
    for (const json& h : j.at("heads")) {
        f.heads.push_back(VizHead{viz_test::readSigned(h.at("slot")), h.at("active").get<bool>(),
                                  readFloat(h.at("position")), readFloat(h.at("velocity")),
                                  readFloat(h.at("pan"))});
    }
    for (const json& v : j.at("voices")) {
        f.voices.push_back(VizVoice{viz_test::readSigned(v.at("slot")),
                                    static_cast<std::uint32_t>(viz_test::readUnsigned(v.at("generation"))),
                                    readFloat(v.at("midiNote")), readFloat(v.at("energy")),
                                    v.at("gated").get<bool>()});
    }
    for (const json& o : j.at("noteOnsets")) {
        f.noteOnsets.push_back(WireNoteOnset{viz_test::readSigned(o.at("slot")), readFloat(o.at("midiNote")),
                                             readFloat(o.at("velocity")),
                                             viz_test::readSigned(o.at("count"))});
    }
    f.patch = WirePatchState::neutral;
    if (j.contains("patch")) {
        const json& p = j.at("patch");
        // Eighteen values matched to the members by position. The fifteen floats in the middle
        // share one type, so swapping two of them would still compile and only show up as a wrong
        // frame.
        f.patch = WirePatchState{p.at("resonatorModel").get<std::uint8_t>(),
                                 readFloat(p.at("structure")),
                                 readFloat(p.at("brightness")),
                                 readFloat(p.at("damping")),
                                 readFloat(p.at("position")),
                                 readFloat(p.at("bloom")),
                                 readFloat(p.at("textureMix")),
                                 readFloat(p.at("cloudSize")),
                                 readFloat(p.at("cloudDensity")),
                                 readFloat(p.at("cloudTexture")),
                                 readFloat(p.at("cloudSpread")),
                                 readFloat(p.at("cloudFeedback")),
                                 readFloat(p.at("reverbMix")),
                                 readFloat(p.at("reverbSize")),
                                 readFloat(p.at("reverbDamping")),
                                 readFloat(p.at("reverbShimmer")),
                                 p.at("parallelMode").get<std::uint8_t>(),
                                 p.at("freeze").get<bool>()};
    }
    f.touch = WireTouchState::idle;
    if (j.contains("touch")) {
        const json& t = j.at("touch");
        f.touch = WireTouchState{t.at("active").get<bool>(),
                                 pointOf(t.at("uv")),
                                 pointOf(t.at("delta")),
                                 readFloat(t.at("speed")),
                                 readFloat(t.at("strength")),
                                 static_cast<std::uint32_t>(viz_test::readUnsigned(t.at("generation")))};
    }
    // An absent key and a null both mean a frame without scopes. A block whose arrays are all
    // empty is something else: the optional is then set, and the decoder keeps the two apart as
    // well.
    if (j.contains("scopes") && !j.at("scopes").is_null()) {
        const json& s = j.at("scopes");
        f.scopes = WireScopeBlock{monoOf(s.at("exciter")), monoOf(s.at("resA")),
                                  monoOf(s.at("resB")),    monoOf(s.at("cloud")),
                                  monoOf(s.at("reverb")),  stereoOf(s.at("master")),
                                  stereoOf(s.at("dry")),   readFloat(s.at("feedbackLevel"))};
    }
    return f;
}

// Two lowercase digits per byte, high half first and nothing between the bytes: 0x3f becomes "3f".
// The table's hex strings are compared as text, so they have to be written the same way.
std::string hexOf(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The encoder needs a definite skin code, so a frame without one is written as cloud. The decoded
// frame of such a row must therefore name cloud rather than null.
std::vector<std::uint8_t> encodeTabled(const VizWireFrame& f) {
    return viz_test::encodeFrame(f, f.skinCode.value_or(WireSkinCode::cloud));
}

// The empty frame of the table: 148 bytes, no impulses, voices, onsets or scopes.
std::vector<std::uint8_t> emptyFrameBytes() {
    // Row 0 is taken by position and has to stay the empty frame: the decoder tests below
    // overwrite its bytes at fixed offsets and append scope headers at byte 148.
    return encodeTabled(frameOf(table().at("frames").at(0).at("frame")));
}

// Only the ID and the amplitude vary, the two values that decide which impulses survive thinning
// and in what order.
VizImpulse impulse(std::uint32_t id, float amplitude) {
    return VizImpulse{id, {0.5f, 0.5f}, {1.0f, 0.4f}, amplitude, 0.5f, 0.0f, 0.5f, 0, 1.0f, 0.5f};
}

} // namespace

// Each row goes through encode, decode, encode and decode. The first trip may change values by
// quantising them; the second starts from values already on the wire's grids and must change
// nothing. A failed ASSERT leaves the whole test, so the rows after it are not run.
TEST(VizWireFrame, TabledFramesEncodeToTheirSizeAndDecodeBack) {
    for (const json& c : table().at("frames")) {
        SCOPED_TRACE(c.at("name").get<std::string>());
        const VizWireFrame input = frameOf(c.at("frame"));
        const auto bytes = encodeTabled(input);
        EXPECT_EQ(bytes.size(), c.at("size").get<std::size_t>());
        // The exact bytes are checked just for rows that carry them, while the size is checked for
        // every row.
        if (c.contains("hex")) {
            EXPECT_EQ(hexOf(bytes), c.at("hex").get<std::string>());
        }
        const auto decoded = VizWireFrame::decode(bytes);
        ASSERT_TRUE(decoded.has_value());
        // Compared by bits instead of with ==, under which a NaN would differ from itself and 0
        // would match -0.
        EXPECT_EQ(viz_test::frameDifference(*decoded, frameOf(c.at("decoded"))), "");
        // The decoded frame survives another trip unchanged.
        const auto again = VizWireFrame::decode(encodeTabled(*decoded));
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(viz_test::frameDifference(*again, *decoded), "");
    }
}

TEST(VizWireFrame, QuantisersFromTheirTables) {
    const json& q = table().at("quantizers");
    for (const json& c : q.at("pitchRatio")) {
        EXPECT_EQ(VizWireFrame::quantizePitchRatio(readFloat(c.at(0))), c.at(1).get<int>()) << c.dump();
    }
    for (const json& c : q.at("dequantizedPitchRatio")) {
        // The tolerance is relative: an expected ratio of 2 would allow an error of 2e-6. A fixed
        // one would be looser for small ratios than for large ones.
        const double want = c.at(1).get<double>();
        EXPECT_NEAR(VizWireFrame::dequantizePitchRatio(c.at(0).get<std::uint8_t>()), want, want * 1e-6)
            << c.dump();
    }
    // Byte 128 stands for a ratio about half a percent above 1, so a pitch ratio near 1 comes back
    // slightly moved.
    EXPECT_FLOAT_EQ(VizWireFrame::dequantizePitchRatio(128), 1.0054513f);
    for (const json& c : q.at("unit")) {
        EXPECT_EQ(VizWireFrame::quantizeUnit(readFloat(c.at(0))), c.at(1).get<int>()) << c.dump();
    }
    for (const json& c : q.at("sample")) {
        EXPECT_EQ(WireScopeBlock::quantizeSample(readFloat(c.at(0))), c.at(1).get<int>()) << c.dump();
    }
    // Every stored byte must survive being read and written again, or a decoded frame would drift
    // each time it is re-encoded. The counter is an int because a std::uint8_t would wrap from 255
    // to 0 and the loop would never end.
    for (int b = 0; b <= 255; ++b) {
        const auto stored = static_cast<std::uint8_t>(b);
        EXPECT_EQ(VizWireFrame::quantizeUnit(VizWireFrame::dequantizeUnit(stored)), stored);
        EXPECT_EQ(VizWireFrame::quantizePitchRatio(VizWireFrame::dequantizePitchRatio(stored)), stored);
    }
}

// Each row holds two sequence numbers and whether the first counts as newer than the second. The
// arguments keep that order, since swapping them would ask the opposite question.
TEST(VizWireFrame, SequenceOrderAcrossTheWrap) {
    for (const json& c : table().at("isNewer")) {
        EXPECT_EQ(VizWireFrame::isNewer(static_cast<std::uint32_t>(viz_test::readUnsigned(c.at(0))),
                                        static_cast<std::uint32_t>(viz_test::readUnsigned(c.at(1)))),
                  c.at(2).get<bool>())
            << c.dump();
    }
}

// The amplitudes are 0/30 to 29/30 in shuffled order, all different because 7 and 30 share no
// factor, and the IDs fall from 100 to 71 along the list. Keeping 28 of the 30 drops the quietest
// two, IDs 100 and 87.
TEST(VizWireFrame, ThinningKeepsTheLoudestOrTheListAsItIs) {
    std::vector<VizImpulse> thirty;
    for (std::uint32_t i = 0; i < 30; ++i)
        thirty.push_back(impulse(100 - i, static_cast<float>((i * 7) % 30) / 30.0f));
    // Entry 5 (ID 95) takes the 12/30 of entry 6 (ID 94). By ascending ID, 94 comes first, the
    // reverse of the list order, so a sort that merely kept equal entries in place would fail
    // here.
    thirty[5].amplitude = thirty[6].amplitude; // a tie, broken by ascending stableID
    const auto thinned = VizWireFrame::thinImpulses(thirty, 28);
    ASSERT_EQ(thinned.size(), 28u);
    std::vector<VizImpulse> expected = thirty;
    // The expected order is worked out independently of the library. No two entries compare equal,
    // as the IDs are distinct, so std::sort being unstable cannot affect the result.
    std::sort(expected.begin(), expected.end(), [](const VizImpulse& a, const VizImpulse& b) {
        return a.amplitude != b.amplitude ? a.amplitude > b.amplitude : a.stableID < b.stableID;
    });
    expected.resize(28);
    EXPECT_EQ(thinned, expected);

    // A list exactly at the limit comes back in its own order. Its first amplitudes rise (0, 7/30,
    // 14/30), so sorting it by loudness would be noticed.
    const std::vector<VizImpulse> twentyEight(thirty.begin(), thirty.begin() + 28);
    EXPECT_EQ(VizWireFrame::thinImpulses(twentyEight, 28), twentyEight);
    // A negative limit means nothing is kept. Converted to an unsigned size without a check, -1
    // would become a huge limit and keep the whole list.
    EXPECT_TRUE(VizWireFrame::thinImpulses(twentyEight, -1).empty());

    // Encoding thins the same way.
    const auto frame = VizWireFrame::decode(VizWireFrame::encode(1, 0, WireSkinCode::cloud, thirty, {}, {},
                                                                 {}, WirePatchState::neutral,
                                                                 WireTouchState::idle, std::nullopt, 0));
    ASSERT_TRUE(frame.has_value());
    ASSERT_EQ(frame->impulses.size(), 28u);
    // Just the IDs are compared, because pitchRatio and rawPosition come back on their one-byte
    // grids and need not equal the input.
    for (std::size_t i = 0; i < 28; ++i) EXPECT_EQ(frame->impulses[i].stableID, expected[i].stableID);
}

// Every plain comparison with a NaN is false, so a NaN would look equal to both 1 and 2 while
// those two differ, which is what breaks the order. The list holds 22 NaNs (i = 0, 3, ... 63) and
// 42 numbers with many ties among them.
TEST(VizWireFrame, NaNAmplitudesThinAfterEveryNumber) {
    // Without a strict weak order the sort may read outside the list; here the NaNs go last.
    std::vector<VizImpulse> list;
    for (std::uint32_t i = 0; i < 64; ++i) {
        list.push_back(
            impulse(i, i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(i % 10)));
    }
    // The limit is one below the length, because a list within its limit is returned unsorted. The
    // entry dropped is the last in order, the NaN with ID 63, leaving 42 numbers and 21 NaNs.
    const auto all = VizWireFrame::thinImpulses(list, 63);
    ASSERT_EQ(all.size(), 63u);
    // Starts past the end, meaning no NaN seen so far, so the check in the loop holds until the
    // first NaN and fails for any number after it.
    std::size_t firstNaN = all.size();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (std::isnan(all[i].amplitude)) {
            firstNaN = std::min(firstNaN, i);
        } else {
            EXPECT_LT(i, firstNaN) << "a number after a NaN at " << i;
            if (i > 0 && !std::isnan(all[i - 1].amplitude)) {
                EXPECT_GE(all[i - 1].amplitude, all[i].amplitude);
            }
        }
    }
    EXPECT_EQ(firstNaN, 64u - 22u); // 42 numbers, then the NaNs by ascending stableID
    for (std::size_t i = firstNaN + 1; i < all.size(); ++i) EXPECT_LT(all[i - 1].stableID, all[i].stableID);
    // The loudest 28 hold no NaN.
    for (const VizImpulse& kept : VizWireFrame::thinImpulses(list, 28))
        EXPECT_FALSE(std::isnan(kept.amplitude));
}

TEST(WireScopeBlock, DownsamplingAveragesRunsAndShortWindowsArePadded) {
    std::vector<float> ramp(2048);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 2048.0f;
    const auto reduced = WireScopeBlock::downsampleMono(ramp, 256);
    ASSERT_EQ(reduced.size(), 256u);
    // Sample k of the ramp is k / 2048 and each output averages eight of them: run i covers 8i to
    // 8i + 7, whose mean is 8i + 3.5. Output 0 is thus 3.5 / 2048.
    for (std::size_t i = 0; i < 256; ++i) EXPECT_FLOAT_EQ(reduced[i], (8.0f * i + 3.5f) / 2048.0f) << i;
    // Uneven runs: 5 to 2 gives means of 0..1 (a = 0, b = 2) and 2..4 (a = 2, b = 5).
    EXPECT_EQ(WireScopeBlock::downsampleMono(std::vector<float>{1, 2, 3, 4, 5}, 2),
              (std::vector<float>{1.5f, 4.0f}));
    EXPECT_EQ(WireScopeBlock::downsampleMono(std::vector<float>{1, 2, 3}, 3), (std::vector<float>{1, 2, 3}));
    // A target of 0 also returns the input unchanged, neither an empty window nor a division by
    // zero.
    EXPECT_EQ(WireScopeBlock::downsampleMono(std::vector<float>{1, 2, 3}, 0), (std::vector<float>{1, 2, 3}));
    const std::vector<WireStereoSample> stereo{{1, -1}, {3, -3}, {5, -5}, {7, -7}};
    // The channels are averaged apart: left gives (1 + 3) / 2 = 2 and (5 + 7) / 2 = 6. Mixing them
    // would give 0, since right mirrors left.
    EXPECT_EQ(WireScopeBlock::downsampleStereo(stereo, 2), (std::vector<WireStereoSample>{{2, -2}, {6, -6}}));

    // Five 2048-sample windows and two of 2048 frames: written as 256 and 320 values.
    std::vector<WireStereoSample> wide(2048, WireStereoSample{0.25f, -0.25f});
    const WireScopeBlock full{ramp, ramp, ramp, ramp, ramp, wide, wide, 0.5f};
    const auto bytes = VizWireFrame::encode(1, 0, WireSkinCode::scope, {}, {}, {}, {},
                                            WirePatchState::neutral, WireTouchState::idle, full, 0);
    // The scope header takes 8 bytes. Each mono position costs 10 bytes, five windows of two-byte
    // samples, and each stereo position 8, two windows of two channels: 148 + 8 + 2560 + 2560 =
    // 5276.
    EXPECT_EQ(bytes.size(), 148u + 8 + 10 * 256 + 8 * 320);
    const auto frame = VizWireFrame::decode(bytes);
    ASSERT_TRUE(frame && frame->scopes);
    ASSERT_EQ(frame->scopes->resB.size(), 256u);
    // Samples are stored in steps of 1/32767, so one step is allowed between the mean and what is
    // read back.
    EXPECT_NEAR(frame->scopes->resB[100], (8.0f * 100 + 3.5f) / 2048.0f, 1.0f / 32767);
    ASSERT_EQ(frame->scopes->dry.size(), 320u);
    // 2048 frames do not divide evenly by 320, so the runs differ in length; a constant level
    // keeps its mean all the same. The negative right channel would also expose swapped channels.
    EXPECT_NEAR(frame->scopes->dry[319].right, -0.25f, 1.0f / 32767);

    // A 100-sample window next to a 200-sample one: its 100 samples, then 100 zeros.
    const WireScopeBlock uneven{
        std::vector<float>(100, 0.5f), std::vector<float>(200, -0.5f), {}, {}, {}, {}, {}, 0};
    const auto padded = VizWireFrame::decode(VizWireFrame::encode(
        1, 0, WireSkinCode::scope, {}, {}, {}, {}, WirePatchState::neutral, WireTouchState::idle, uneven, 0));
    ASSERT_TRUE(padded && padded->scopes);
    ASSERT_EQ(padded->scopes->exciter.size(), 200u);
    // 0.5 * 32767 is 16383.5, which is stored as 16384, so the value read back lies slightly above
    // 0.5.
    EXPECT_FLOAT_EQ(padded->scopes->exciter[99], 16384.0f / 32767.0f);
    EXPECT_EQ(padded->scopes->exciter[100], 0.0f);
    EXPECT_EQ(padded->scopes->exciter[199], 0.0f);
    // All five mono windows share one length, the longest given. An empty window therefore returns
    // as 200 zeros and can no longer be told from a silent one.
    EXPECT_EQ(padded->scopes->cloud, std::vector<float>(200, 0.0f));
}

TEST(VizWireFrame, DecoderCutsAndCounts) {
    const auto full = emptyFrameBytes();
    ASSERT_EQ(full.size(), 148u);
    const auto cut = [&full](std::size_t n) {
        return std::vector<std::uint8_t>(full.begin(), full.begin() + n);
    };

    // Ending right after the patch: idle touch, no scopes.
    const auto patchOnly = VizWireFrame::decode(cut(119));
    ASSERT_TRUE(patchOnly.has_value());
    EXPECT_EQ(patchOnly->touch, WireTouchState::idle);
    EXPECT_FALSE(patchOnly->scopes.has_value());
    for (std::size_t n = 0; n < 119; ++n) EXPECT_FALSE(VizWireFrame::decode(cut(n))) << n << " bytes";
    for (std::size_t n = 120; n < 148; ++n) EXPECT_FALSE(VizWireFrame::decode(cut(n))) << n << " bytes";

    // After a complete touch: 1 to 7 more bytes (version 4) or 1 to 5 (versions 0..3) are a broken scope
    // header.
    for (std::uint8_t version : {0, 2, 3, 4, 9}) {
        std::vector<std::uint8_t> bytes = full;
        bytes[0] = version;
        // Version 4 and above hold the two lengths in two bytes each, the older versions in one
        // byte each. The four-byte feedback level follows in both, which makes 8 and 6 bytes.
        // Version 9 is read with the layout of version 4.
        const std::size_t header = version >= 4 ? 8 : 6;
        for (std::size_t extra = 1; extra < header; ++extra) {
            std::vector<std::uint8_t> longer = bytes;
            longer.resize(148 + extra, 0);
            EXPECT_FALSE(VizWireFrame::decode(longer)) << "version " << int(version) << " plus " << extra;
        }
        std::vector<std::uint8_t> empty = bytes;
        empty.resize(148 + header, 0); // M = S = 0: an empty scope block
        const auto decoded = VizWireFrame::decode(empty);
        ASSERT_TRUE(decoded && decoded->scopes) << int(version);
        // The version is reported as it stood in the bytes, even one newer than 4, and is not
        // replaced by the current one.
        EXPECT_EQ(decoded->formatVersion, version);
        EXPECT_TRUE(decoded->scopes->exciter.empty());
    }

    // Counts beyond the caps, each with enough bytes behind it to be read.
    for (std::size_t field : {11u, 12u, 13u}) {
        // Byte 11 counts the impulses, whose cap of 28 is what the encoder thins to; the counts in
        // bytes 12 and 13 stop at 4. The values tried are thus 29 or 5, just past the cap, and
        // 255, the most a byte can hold.
        const std::uint8_t cap = field == 11 ? 28 : 4;
        for (int count : {cap + 1, 255}) {
            std::vector<std::uint8_t> bytes = full;
            bytes[field] = static_cast<std::uint8_t>(count);
            bytes.resize(bytes.size() + 39 * 255, 0);
            EXPECT_FALSE(VizWireFrame::decode(bytes)) << "byte " << field << " = " << count;
        }
    }
}

TEST(VizWireFrame, DecoderScopeHeadersByVersion) {
    const auto full = emptyFrameBytes();
    struct Case {
        std::uint8_t version;
        unsigned m, s;
        bool accepted;
    };
    // The lengths sit at the limits and just beyond: 256 mono and 320 stereo values for version 4,
    // 128 of each for the older versions. Each count is exceeded with the other at 0, so neither
    // check can hide behind the other.
    const Case cases[] = {{4, 256, 320, true},      {4, 257, 0, false},  {4, 0, 321, false},
                          {4, 65535, 65535, false}, {2, 128, 128, true}, {2, 129, 0, false},
                          {3, 0, 129, false},       {0, 255, 255, false}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = full;
        bytes[0] = c.version;
        const bool legacy = c.version < 4;
        if (legacy) {
            // The last four bytes are 1.0f with the low byte first (0x3f800000), the feedback
            // level checked below.
            bytes.insert(bytes.end(),
                         {static_cast<std::uint8_t>(c.m), static_cast<std::uint8_t>(c.s), 0, 0, 0x80, 0x3f});
        } else {
            // The lengths go low byte first too: 320 is 0x0140 and is written as 0x40, 0x01.
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(c.m), static_cast<std::uint8_t>(c.m >> 8),
                                       static_cast<std::uint8_t>(c.s), static_cast<std::uint8_t>(c.s >> 8), 0,
                                       0, 0x80, 0x3f});
        }
        // Older versions store a sample in one byte, version 4 in two. 128 and 128 need 640 + 512
        // = 1152 bytes, 256 and 320 need 2560 + 2560 = 5120. Rejected cases get their full body as
        // well, so it is the length that is refused and not a lack of data.
        const std::size_t body = legacy ? 5 * c.m + 4 * c.s : 10 * c.m + 8 * c.s;
        std::vector<std::uint8_t> complete = bytes;
        complete.resize(bytes.size() + body, legacy ? 0x81 : 0x01); // -127 / 127, or 0x0101 = 257
        SCOPED_TRACE("version " + std::to_string(c.version) + " M " + std::to_string(c.m) + " S " +
                     std::to_string(c.s));
        const auto decoded = VizWireFrame::decode(complete);
        EXPECT_EQ(decoded.has_value(), c.accepted);
        if (!c.accepted) continue;
        ASSERT_TRUE(decoded->scopes.has_value());
        EXPECT_EQ(decoded->scopes->feedbackLevel, 1.0f);
        ASSERT_EQ(decoded->scopes->reverb.size(), c.m);
        ASSERT_EQ(decoded->scopes->master.size(), c.s);
        // The last samples of the last mono and the last stereo window are read, so a window
        // started at a wrong offset or left short would show. `back` needs a non-empty window, and
        // both accepted cases have one.
        EXPECT_EQ(decoded->scopes->reverb.back(), legacy ? -1.0f : 257.0f / 32767.0f);
        EXPECT_EQ(decoded->scopes->dry.back().right, legacy ? -1.0f : 257.0f / 32767.0f);
        // One byte short of the windows: rejected. Trailing bytes after them: ignored.
        std::vector<std::uint8_t> shorter(complete.begin(), complete.end() - 1);
        EXPECT_FALSE(VizWireFrame::decode(shorter));
        std::vector<std::uint8_t> trailing = complete;
        trailing.insert(trailing.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9});
        const auto withTail = VizWireFrame::decode(trailing);
        ASSERT_TRUE(withTail.has_value());
        EXPECT_EQ(viz_test::frameDifference(*withTail, *decoded), "");
    }
}

TEST(VizWireFrame, HeaderFieldsAsRead) {
    auto bytes = emptyFrameBytes();
    bytes[1] = 0x01; // the flags claim scopes, but none follow: the flags do not steer decoding
    // 45 belongs to no skin. The frame still decodes and only its skin code is left empty, so a
    // receiver that does not know a skin keeps the rest of the frame.
    bytes[10] = 45;
    auto decoded = VizWireFrame::decode(bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->flags, 0x01);
    EXPECT_FALSE(decoded->skinCode.has_value());
    EXPECT_FALSE(decoded->scopes.has_value());
    for (int raw : {49, 46, 50, 255}) {
        bytes[10] = static_cast<std::uint8_t>(raw);
        decoded = VizWireFrame::decode(bytes);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->skinCode, fromRaw<WireSkinCode>(raw)) << raw;
    }
    // The loop above ended with 255 in byte 10, and this line relies on that: 255 is no skin code
    // either.
    EXPECT_EQ(VizWireFrame::decode(bytes)->skinCode, std::nullopt);
    bytes[10] = 49;
    EXPECT_EQ(VizWireFrame::decode(bytes)->skinCode, WireSkinCode::vocalTract);
    // Non-zero Boolean bytes read as true.
    bytes[14 + 1] = 7; // the first head's active byte
    EXPECT_TRUE(VizWireFrame::decode(bytes)->heads[0].active);
}
