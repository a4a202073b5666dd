// The telemetry snapshot and the fixed record filled from it.
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace vocalith::engine {
namespace {

// The gate opens before rendering, so the whole stretch is voiced from the first sample. The
// sample count is truncated: 0.4 s gives 19200 samples.
std::unique_ptr<Engine> voiced_engine(double seconds) {
    auto e = std::make_unique<Engine>(48000.0, BodyMix{0.0, 0.0});
    e->set_gate(1.0);
    std::vector<float> out(static_cast<std::size_t>(seconds * 48000.0));
    e->render(out.data(), out.size());
    return e;
}

// Rings holding their own index, so each scope point tells which entry it read.
void fill_rings_with_indices(VoiceTelemetryTaps& t) {
    for (std::size_t i = 0; i < VoiceTelemetryTaps::kRingSize; ++i) {
        t.area_ring[i] = static_cast<float>(i);
        // The flow ring holds negated indices so that a mix-up of the two rings shows as a wrong
        // sign. Every index is below 4096 and therefore exact as a float.
        t.flow_ring[i] = -static_cast<float>(i);
    }
}

// The first read covers the 0.4 s just rendered. Reading also restarts the measuring windows, so a
// second read with no rendering between must report zero levels and zero output, while the areas
// and lengths describe the current shape of the tract.
TEST(EngineTelemetry, ReportsTheVoiceAndRestartsItsWindows) {
    auto e = voiced_engine(0.4);
    TelemetrySnapshot snap;
    e->telemetry(snap);
    const HumanAirway& airway = e->voice().airway();
    ASSERT_EQ(snap.pharynx_areas.size(), 18u);
    ASSERT_EQ(snap.oral_areas.size(), 18u);
    ASSERT_EQ(snap.levels.size(), 36u);
    for (std::size_t i = 0; i < 18; ++i) {
        EXPECT_EQ(snap.pharynx_areas[i], static_cast<float>(airway.pharynx_areas()[i]));
        EXPECT_EQ(snap.oral_areas[i], static_cast<float>(airway.oral_areas()[i]));
    }
    for (float level : snap.levels) EXPECT_GT(level, 0.0f);
    EXPECT_EQ(snap.pharynx_length, airway.pharynx_length());
    EXPECT_EQ(snap.oral_length, airway.oral_length());
    EXPECT_GT(snap.pharynx_length, 5.0);
    EXPECT_NEAR(snap.glottal_frequency, 110.0, 5.0);
    EXPECT_GT(snap.voicing, 0.9);
    EXPECT_GT(snap.output_level, 1e-3);
    ASSERT_EQ(snap.area_scope.size(), 256u);
    ASSERT_EQ(snap.flow_scope.size(), 256u);
    // Voiced: the scope spans two glottal periods, which start and end closed.
    float lo = snap.area_scope[0], hi = snap.area_scope[0];
    // Finding the extremes is enough here: a scope that really spans open and closed phases must
    // have a peak well above its minimum, whatever phase it starts at.
    for (float a : snap.area_scope) {
        lo = std::min(lo, a);
        hi = std::max(hi, a);
    }
    EXPECT_GT(hi, 2.0f * lo);

    // A second call without rendering has nothing new to measure.
    e->telemetry(snap);
    for (float level : snap.levels) EXPECT_EQ(level, 0.0f);
    EXPECT_EQ(snap.output_level, 0.0);
    VocalithTelemetry r;
    fill_record(snap, r);
    EXPECT_EQ(r.output_level, 0.0f);
    for (float level : r.levels) EXPECT_EQ(level, 0.0f);
}

// Nobody reading: after a second without a telemetry call the taps stop recording (the sample
// counter runs on); the next read attaches a reader again.
TEST(EngineTelemetry, TapsRecordOnlyWhileAReaderIsAttached) {
    // The first 24000 samples are recorded although nobody has read yet, and the read then clears
    // the energy window. Of the next 72000 samples only 48000 are recorded, so the ring position
    // is 72000 % 4096 = 2368, while the internal counter reaches 2 * 96000 = 192000.
    auto e = voiced_engine(0.5);
    TelemetrySnapshot snap;
    e->telemetry(snap);
    std::vector<float> out(48000 * 3 / 2);
    e->render(out.data(), out.size());
    // This is a reference to the live taps, not a copy, so the checks after the next read and
    // render see the updated state.
    const VoiceTelemetryTaps& t = e->voice().taps();
    EXPECT_FALSE(t.attached());
    EXPECT_EQ(t.energy_frames, 2u * 48000u / 4u) << "one second of sections, then nothing";
    EXPECT_EQ(t.write, (24000u + 48000u) % 4096u) << "the rings stop with the reader";
    EXPECT_EQ(t.internal_samples, 2u * (24000u + out.size()));

    e->telemetry(snap);
    EXPECT_TRUE(t.attached());
    e->render(out.data(), 480);
    // The read above cleared the window, so only the 480 new samples count: two internal samples
    // each, one energy frame per four of those, 240 frames in all.
    EXPECT_EQ(t.energy_frames, 2u * 480u / 4u);
    // Recording goes on from where the ring stopped, at 72000, and the samples rendered without a
    // reader leave no gap in the position.
    EXPECT_EQ(t.write, (72000u + 480u) % 4096u);
    e->telemetry(snap);
    for (float level : snap.levels) EXPECT_TRUE(std::isfinite(level));
    EXPECT_GT(snap.output_level, 0.0);
}

TEST(EngineTelemetry, ScopeShowsTheLastTwoCyclesOnlyWhenTheyMakeSense) {
    auto voiced = voiced_engine(0.3);
    TelemetrySnapshot snap;
    VoiceTelemetryTaps& t = voiced->voice().taps();
    fill_rings_with_indices(t);
    t.write = 100;
    // The cycle starts live in a ring of eight. The newest is entry count - 1 and the one two
    // periods earlier is count - 3, written as + 7 and + 5 to keep the unsigned index from going
    // below zero. For count 11 these are slots 2 and 0.
    auto cycles = [&](std::uint64_t count, std::uint32_t two_before, std::uint32_t newest) {
        t.cycle_count = count;
        t.cycle_starts[(count + 5) % 8] = two_before;
        t.cycle_starts[(count + 7) % 8] = newest;
    };
    // A span of 9 to 2047 samples is taken as two cycles; 8 and 2048 are refused. The first case
    // runs from 4000 to 304, which is 400 samples modulo 4096. The fallback starts 1024 before the
    // write position, and adding 3072 is the same thing modulo 4096: 100 becomes 3172.
    const struct {
        std::uint64_t count;
        std::uint32_t u, newest;
        std::uint32_t start, length;
    } cases[] = {
        {11, 4000, 4000 + 400 - 4096, 4000, 400}, // wraps around the ring end
        {3, 50, 59, 50, 9},
        {5, 10, 2057, 10, 2047},
        {5, 10, 18, 100 + 3072, 1024},   // too short
        {5, 10, 2058, 100 + 3072, 1024}, // too long
        {2, 10, 400, 100 + 3072, 1024},  // too few cycles
    };
    for (const auto& c : cases) {
        cycles(c.count, c.u, c.newest);
        voiced->telemetry(snap);
        for (std::size_t k = 0; k < 256; ++k) {
            // The 256 points are spread over the span by integer division, so a span of 9 repeats
            // entries and ends on offset 255 * 9 / 256 = 8. The mask wraps the index at the ring
            // end.
            const std::uint32_t idx = (c.start + static_cast<std::uint32_t>(k * c.length / 256)) & 4095u;
            ASSERT_EQ(snap.area_scope[k], static_cast<float>(idx)) << c.u << " k " << k;
            ASSERT_EQ(snap.flow_scope[k], -static_cast<float>(idx));
        }
    }

    // An unvoiced source always shows the last 1024 samples.
    auto silent = std::make_unique<Engine>(48000.0, BodyMix{0.0, 0.0});
    VoiceTelemetryTaps& s = silent->voice().taps();
    fill_rings_with_indices(s);
    s.write = 7;
    s.cycle_count = 20;
    s.cycle_starts.fill(0);
    // Slot 3 is the newest start and slot 1 holds 0, which makes a believable span of 400 samples.
    // Only the missing voicing can make the scope ignore it.
    s.cycle_starts[(20 + 7) % 8] = 400;
    silent->telemetry(snap);
    EXPECT_EQ(snap.area_scope[0], static_cast<float>(7 + 3072));
    // The last point is 1020 samples after the start: 3079 + 1020 = 4099, which wraps to 3.
    EXPECT_EQ(snap.area_scope[255], static_cast<float>((7 + 3072 + 255 * 4) % 4096));
}

// The 50 pharynx sections go in first and leave room for 14 of the 30 oral ones, so the last area
// is 100 + 13. Levels are cut at the same 64.
TEST(EngineTelemetry, RecordTakesAtMost64SectionsPharynxFirst) {
    TelemetrySnapshot s;
    for (int i = 0; i < 50; ++i) s.pharynx_areas.push_back(1.0f + i);
    for (int i = 0; i < 30; ++i) s.oral_areas.push_back(100.0f + i);
    for (int i = 0; i < 80; ++i) s.levels.push_back(1000.0f + i);
    for (int i = 0; i < 256; ++i) {
        s.flow_scope.push_back(static_cast<float>(i));
        s.area_scope.push_back(-static_cast<float>(i));
    }
    s.pharynx_length = 9.25;
    s.glottal_frequency = 123.456789012345;
    VocalithTelemetry r;
    fill_record(s, r);
    EXPECT_EQ(r.section_count, 64u);
    EXPECT_EQ(r.pharynx_count, 50u);
    EXPECT_EQ(r.areas[49], 50.0f);
    EXPECT_EQ(r.areas[50], 100.0f);
    EXPECT_EQ(r.areas[63], 113.0f);
    EXPECT_EQ(r.levels[63], 1063.0f);
    EXPECT_EQ(r.pharynx_length_cm, 9.25f);
    EXPECT_EQ(r.glottal_frequency_hz, static_cast<float>(123.456789012345));
    for (int i = 0; i < 96; ++i) {
        // The record keeps 96 of the 256 scope points, picked by integer division: point 3 reads
        // entry 8 and point 4 reads entry 10.
        EXPECT_EQ(r.flow_scope[i], static_cast<float>(i * 256 / 96));
        EXPECT_EQ(r.area_scope[i], -static_cast<float>(i * 256 / 96));
    }

    // More pharynx sections than fit: all 64 are pharynx. Fewer sections: the rest is zero.
    s.pharynx_areas.assign(70, 2.0f);
    fill_record(s, r);
    EXPECT_EQ(r.section_count, 64u);
    EXPECT_EQ(r.pharynx_count, 64u);
    EXPECT_EQ(r.areas[63], 2.0f);
    s.pharynx_areas.assign(3, 2.0f);
    s.oral_areas.assign(2, 5.0f);
    s.levels.assign(4, 7.0f); // one level short
    // With ten entries left, point 3 still finds entry 8, but point 4 would need entry 10 and must
    // become zero rather than read past the end.
    s.area_scope.resize(10);
    fill_record(s, r);
    EXPECT_EQ(r.section_count, 5u);
    EXPECT_EQ(r.areas[3], 5.0f);
    EXPECT_EQ(r.areas[5], 0.0f);
    EXPECT_EQ(r.levels[3], 7.0f);
    EXPECT_EQ(r.levels[4], 0.0f);
    EXPECT_EQ(r.area_scope[3], -8.0f);
    EXPECT_EQ(r.area_scope[4], 0.0f); // beyond the short list
}

TEST(EngineTelemetry, FineRatesGiveMoreSectionsThanTheRecordHolds) {
    auto e = std::make_unique<Engine>(192000.0, BodyMix{0.0, 0.0});
    TelemetrySnapshot snap;
    e->telemetry(snap);
    EXPECT_GT(snap.pharynx_areas.size() + snap.oral_areas.size(), 64u);
    VocalithTelemetry r;
    fill_record(snap, r);
    EXPECT_EQ(r.section_count, 64u);
    EXPECT_EQ(r.pharynx_count, snap.pharynx_areas.size());
    // The first oral section follows directly after the last pharynx one, so the pharynx count is
    // also the index where the mouth begins.
    EXPECT_EQ(r.areas[r.pharynx_count], snap.oral_areas[0]);
}

} // namespace
} // namespace vocalith::engine
