/*
 * Calls the hooks that expose engine internals to tests: companding, fixed sizes, spectral
 * measurement, tape access and exciter sources rendered on their own. Many take no engine handle
 * and work on plain buffers or process-wide state, while the tape hooks need a prepared engine.
 * Expected values are mostly exact, so a change to a buffer size or a structure's layout shows up
 * here first. Bad arguments are tried beside good ones, and where a hook returns a value for them
 * it is usually 0.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(DebugHooks, MuLawPairAndConstantReporters) {
    EXPECT_FLOAT_EQ(orve_mu_law_max_error(1.0f), 643.0f / 32768.0f);
    EXPECT_EQ(orve_mu_law_max_error(NAN), 0.0f);
    EXPECT_EQ(orve_mu_law_decode(256), 0.0f);
    EXPECT_EQ(orve_mu_law_decode(-1), 0.0f);
    // In mu-law both 0xFF and 0x7F stand for zero, and 0x00 is the largest negative value, about
    // -0.98. Codes outside 0 to 255 also give 0, so a zero result alone does not prove a valid
    // code.
    EXPECT_EQ(orve_mu_law_decode(0xFF), 0.0f);
    EXPECT_LT(orve_mu_law_decode(0x00), -0.9f);
    // Each reporter takes no argument, so one table of function pointers covers them all. The
    // spectral arena is two channels of 97856 bytes, 195712 together, so those two rows must
    // change as a pair.
    struct Case {
        int (*fn)();
        int value;
    } constants[] = {
        {orve_debug_wsola_max_size, 4096},
        {orve_debug_wsola_voice_bytes, 1736},
        {orve_debug_cloud_stretch_voices, 3},
        {orve_debug_cloud_spectral_arena_bytes, 195712},
        {orve_debug_cloud_spectral_arena_bytes_per_channel, 97856},
        {orve_debug_cloud_spectral_num_textures, 7},
        {orve_debug_cloud_spectral_fft_object_bytes, 92},
        {orve_debug_cloud_spectral_voices, 1},
        {orve_debug_cloud_spectral_prime_samples_total, 8192},
    };
    for (const Case& c : constants) EXPECT_EQ(c.fn(), c.value);
}

TEST(DebugHooks, SpectralCentroidFindsASine) {
    std::vector<float> sine(4096);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = std::sin(2.0f * 3.14159265f * 1000.0f * static_cast<float>(i) / 48000.0f);
    // 4096 samples at 48 kHz give bins 11.7 Hz apart, and 1000 Hz falls between two of them, so
    // the tolerance is about one bin.
    EXPECT_NEAR(orve_debug_spectral_centroid_hz(sine.data(), 4096, 48000.0f), 1000.0f, 12.0f);
    EXPECT_EQ(orve_debug_spectral_centroid_hz(nullptr, 4096, 48000.0f), 0.0f);
    EXPECT_EQ(orve_debug_spectral_centroid_hz(sine.data(), 4096, 0.0f), 0.0f);
}

TEST(DebugHooks, CorrelatorAndNegativeReadCounter) {
    EXPECT_EQ(orve_debug_correlator_splice_signature(), orve_debug_correlator_splice_signature());
    EXPECT_TRUE(orve_debug_correlator_init_is_deterministic());
    // The counter belongs to no engine, so it is cleared first in case earlier work in the process
    // left a count, and cleared again at the end.
    orve_debug_reset_tape_negative_read_count();
    orve_debug_tape_bump_negative_read_count_for_test();
    orve_debug_tape_bump_negative_read_count_for_test();
    EXPECT_EQ(orve_debug_tape_negative_read_count(), 2u);
    orve_debug_reset_tape_negative_read_count();
    EXPECT_EQ(orve_debug_tape_negative_read_count(), 0u);
}

TEST(DebugHooks, TapeHooksReadTheActiveFormatAndCheckTheirBounds) {
    EnginePtr e = MakeEngine(256, 48000.0);
    std::vector<float> left(64, 0.5f), right(64, -0.25f);
    // Comes before the write so that the known samples can be found again at index 10 below.
    orve_debug_cloud_tape_resync_head(e.get());
    orve_debug_cloud_tape_write_known(e.get(), left.data(), right.data(), 64);
    EXPECT_NEAR(orve_debug_cloud_tape_decode_sample(e.get(), 0, 10), 0.5f, 1e-3f);
    EXPECT_NEAR(orve_debug_cloud_tape_decode_sample(e.get(), 1, 10), -0.25f, 1e-3f);
    // Positions before the start or far past the end read as 0 instead of touching memory outside
    // the tape.
    EXPECT_EQ(orve_debug_cloud_tape_decode_sample(e.get(), 0, -5), 0.0f);
    EXPECT_EQ(orve_debug_cloud_tape_decode_sample(e.get(), 0, 1 << 30), 0.0f);
    EXPECT_EQ(orve_debug_cloud_tape_raw_int16_read(e.get(), 7, 1 << 30), 0.0f);
    // Six seconds less 64 frames: 288000 - 64 = 287936 at 48 kHz.
    EXPECT_EQ(orve_debug_cloud_loop_max_delay_samples(e.get()), 6.0f * 48000.0f - 64.0f);
    EXPECT_EQ(orve_debug_cloud_spectral_prime_samples(e.get()), 8192);
    StereoBlock in(64, 0.1f), out(64, 9.0f);
    orve_debug_cloud_process(e.get(), in.left.data(), in.right.data(), out.left.data(), out.right.data(), 64);
    for (float s : out.left) EXPECT_TRUE(std::isfinite(s));
}

TEST(DebugHooks, StandaloneExciterSourcesRender) {
    std::vector<float> out(480, 7.0f);
    orve_debug_render_exciter_source_for_test(3, out.data(), 480, 0.0f, 220.0f, 0.5f, 1.0f, 0.0f, 0.0f);
    double energy = 0.0;
    for (float s : out) energy += s * s;
    EXPECT_GT(energy, 0.0);
    // A NaN in the last argument must still give a positive increment, since a source with none
    // would stand still.
    EXPECT_GT(orve_debug_exciter_source_increment_for_test(3, 440.0f, NAN), 0.0f);
    std::vector<float> voice(480, 0.3f), echoed(480, 7.0f);
    orve_debug_render_external_voice_source_for_test(voice.data(), 480, echoed.data(), 480);
    // No input at all, though a length of 10 is claimed: the call only has to return.
    orve_debug_render_external_voice_source_for_test(nullptr, 10, echoed.data(), 480);
    orve_debug_render_exciter_front_end_for_test(3, 4, out.data(), 480, 48000.0f, 220.0f, 0.5f, 0.5f, 0.5f,
                                                 0.5f, 0.5f);
    orve_debug_render_exciter_front_end_with_envelope_for_test(
        3, 0, out.data(), 480, 48000.0f, 220.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.005f, 0.1f, 0.5f, 0.05f);
    for (float s : out) EXPECT_TRUE(std::isfinite(s));
    // The same for a missing output buffer.
    orve_debug_render_exciter_source_for_test(3, nullptr, 480, 0.0f, 220.0f, 0.5f, 1.0f, 0.0f, 0.0f);
    // Low-pass, band-pass and high-pass answer a unit impulse with different first samples.
    const float low = orve_debug_excitation_filter_mode_impulse_sign_for_test(0.0f);
    const float high = orve_debug_excitation_filter_mode_impulse_sign_for_test(1.0f);
    EXPECT_TRUE(std::isfinite(low) && std::isfinite(high));
    EXPECT_NE(low, high);
}
