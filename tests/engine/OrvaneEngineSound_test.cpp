// The engine through its flat interface, with the real resonator voices: pitch, every model,
// the exciter chain mapping and output safety.
#include "EngineTestSupport.h"
#include "OrvaneEngineImpl.h"
#include "orve_handle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using Orvane::FromHandle;

namespace {
// Magnitude of a windowed frame at one frequency (a direct transform on a fine grid).
double magnitudeAt(const std::vector<float>& x, double hz, double rate) {
    double re = 0.0, im = 0.0;
    const double n = static_cast<double>(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        // A Hann window: 0 at the first sample and 1 in the middle. Without the fade at the edges,
        // a strong partial would leak across the grid and produce false peaks.
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / n);
        const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate;
        re += w * x[i] * std::cos(phase);
        im -= w * x[i] * std::sin(phase);
    }
    // Not scaled by the frame length, so results are only comparable between frames of equal size.
    // The peak search needs nothing more than ratios within one frame.
    return std::hypot(re, im);
}

// The lowest spectral peak reaching a fifth of the strongest one between lo and hi Hz.
double lowestPeakHz(const std::vector<float>& x, double rate, double lo, double hi) {
    std::vector<double> grid, mags;
    // Steps of 0.5 Hz are far finer than the 23.4 Hz bin spacing of 2048 samples at 48 kHz, which
    // is why each frequency is evaluated directly.
    for (double f = lo; f <= hi; f += 0.5) {
        grid.push_back(f);
        mags.push_back(magnitudeAt(x, f, rate));
    }
    double strongest = 0.0;
    for (double m : mags) strongest = std::max(strongest, m);
    // Searches upwards, so the fundamental wins even when a higher partial is louder, as long as
    // it reaches 0.2 of the strongest. The first and last grid points are left out because a peak
    // needs a neighbour on both sides.
    for (size_t i = 1; i + 1 < mags.size(); ++i)
        if (mags[i] >= 0.2 * strongest && mags[i] >= mags[i - 1] && mags[i] >= mags[i + 1]) return grid[i];
    return 0.0;
}

std::vector<float> resonatorAScope(OrvaneEngine* e) {
    auto* engine = FromHandle(e);
    // The counter is the number of frames written so far, so the newest 2048 begin at end - 2048.
    // Callers must have rendered at least that many frames first.
    const uint32_t end = engine->scopeResonatorA.counter.load();
    std::vector<float> frame(2048);
    for (uint32_t i = 0; i < 2048; ++i) frame[i] = engine->scopeResonatorA.Read(end - 2048 + i, 0);
    return frame;
}

struct Rendered {
    double rms = 0.0;
    float peak = 0.0f;
    bool finite = true;
};

Rendered render(OrvaneEngine* e, int blocks, int frames) {
    StereoBlock out(frames);
    Rendered r;
    double sum = 0.0;
    for (int b = 0; b < blocks; ++b) {
        orve_render(e, nullptr, out.left.data(), out.right.data(), frames);
        for (int i = 0; i < frames; ++i) {
            for (float s : {out.left[i], out.right[i]}) {
                // NaN has to be caught separately: std::max keeps the old peak when compared with
                // NaN, so the peak alone would look normal.
                if (!std::isfinite(s)) r.finite = false;
                r.peak = std::max(r.peak, std::fabs(s));
                sum += static_cast<double>(s) * s;
            }
        }
    }
    // The mean covers both channels, hence 2 * blocks * frames samples; both counts must be above
    // zero.
    r.rms = std::sqrt(sum / (2.0 * blocks * frames));
    return r;
}
} // namespace

TEST(EngineSound, AHostNoteRingsAtItsPitchAndDecays) {
    EnginePtr e = MakeEngine(512, 48000.0);
    auto* engine = FromHandle(e.get());
    orve_note_on_host(e.get(), 60.0f, 100);
    const Rendered first = render(e.get(), 1, 512);
    EXPECT_EQ(engine->generation[0].load(), 1u);
    EXPECT_EQ(engine->midiNote[0], 60.0f);
    EXPECT_EQ(engine->gated[0], 1u);
    EXPECT_NEAR(engine->energy[0], 0.9914f, 0.0005f);
    EXPECT_EQ(orve_get_active_voices(e.get()), 1);
    const Rendered ringing = render(e.get(), 8, 512);
    // Note 60 is 440 * 2^(-9/12), about 261.6 Hz. Nine blocks have run by now, so the 2048
    // analysed frames start well after the strike.
    EXPECT_NEAR(lowestPeakHz(resonatorAScope(e.get()), 48000.0, 50.0, 2000.0), 261.6, 3.0);
    EXPECT_TRUE(first.finite && ringing.finite);
    EXPECT_LE(ringing.peak, 1.0f);
    EXPECT_GT(ringing.rms, 1e-4);
    CMidiOutEvent events[8];
    EXPECT_EQ(orve_drain_midi_out(e.get(), events, 8), 0);
    render(e.get(), static_cast<int>(3.0 * 48000 / 512), 512);
    EXPECT_EQ(orve_get_active_voices(e.get()), 0);
}

TEST(EngineSound, NotesKeepTheirPitchAtOtherSampleRates) {
    EnginePtr e = MakeEngine(512, 96000.0);
    orve_note_on_host(e.get(), 69.0f, 100);
    render(e.get(), 12, 512);
    // Note 69 is 440 Hz and the tolerance is 0.5 %. A voice still tuned for 48 kHz would be an
    // octave off and fail clearly.
    EXPECT_NEAR(lowestPeakHz(resonatorAScope(e.get()), 96000.0, 50.0, 2000.0), 440.0, 2.2);
}

TEST(EngineSound, EveryModelSoundsForAStruckNote) {
    for (int model = 0; model < 12; ++model) {
        EnginePtr e = MakeEngine(256, 48000.0);
        orve_set_resonator_model(e.get(), model);
        render(e.get(), 1, 256);
        orve_note_on_host(e.get(), 57.0f, 110);
        // 60 blocks of 256 frames are 0.32 s, and the rms floor of 1e-4 is -80 dB relative to full
        // scale.
        const Rendered r = render(e.get(), 60, 256);
        EXPECT_TRUE(r.finite) << model;
        EXPECT_GT(r.rms, 1e-4) << "model " << model;
        EXPECT_LE(r.peak, 1.0f) << model;
    }
}

TEST(EngineSound, ChainExcitersThatTheStringSynthCannotTakeFallBackToTheInternalOne) {
    EnginePtr e = MakeEngine(256, 48000.0);
    orve_set_resonator_model(e.get(), 7);
    // Chosen only once. Model 7 shows slot kind 0 and the internal exciter, yet after the change
    // to model 2 the same stored mode appears as kind 4, so the fallback does not overwrite the
    // choice.
    orve_set_exciter_mode(e.get(), 8);
    orve_note_on_host(e.get(), 60.0f, 100);
    render(e.get(), 2, 256);
    EXPECT_EQ(orve_debug_get_exciter_slot_kind_for_test(e.get(), 0, 0), 0);
    EXPECT_TRUE(orve_debug_get_internal_exciter_for_test(e.get()));

    orve_set_resonator_model(e.get(), 2); // a resonator model takes the sample-and-hold chain exciter
    render(e.get(), 2, 256);
    EXPECT_EQ(orve_debug_get_exciter_slot_kind_for_test(e.get(), 0, 0), 4);
}

TEST(EngineSound, ParityStrikesOnlyTheInternalExciter) {
    EnginePtr e = MakeEngine(256, 48000.0);
    orve_set_exciter_mode(e.get(), 7);
    orve_set_resonator_parity(e.get(), true);
    EXPECT_TRUE(orve_get_resonator_parity(e.get()));
    render(e.get(), 1, 256);
    // Mode 7 is still stored while parity holds the slot at kind 0; it shows as kind 3 once parity
    // is off and another block has run.
    EXPECT_EQ(orve_debug_get_exciter_slot_kind_for_test(e.get(), 0, 0), 0);
    orve_set_resonator_parity(e.get(), false);
    render(e.get(), 1, 256);
    EXPECT_EQ(orve_debug_get_exciter_slot_kind_for_test(e.get(), 0, 0), 3) << "the stored chain returns";
}

TEST(EngineSound, FourVoicesRingTogether) {
    EnginePtr e = MakeEngine(512, 48000.0);
    orve_set_resonator_polyphony(e.get(), 4);
    // Four notes for four voices, so no slot is taken twice and all of them must still count as
    // active about 0.2 s later.
    for (float note : {48.0f, 52.0f, 55.0f, 59.0f}) orve_note_on_host(e.get(), note, 100);
    const Rendered r = render(e.get(), 20, 512);
    EXPECT_TRUE(r.finite);
    EXPECT_GE(orve_get_active_voices(e.get()), 4);
}
