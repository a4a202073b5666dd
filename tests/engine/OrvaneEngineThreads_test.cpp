// The editor plays and turns knobs on the main thread while the audio thread renders.
// Run under ThreadSanitizer in CI; here it also checks the render thread never allocates.
#include "AllocationCounter.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

TEST(EngineThreads, ControlsAndNotesFromTheMainThreadWhileRendering) {
    EnginePtr e = MakeEngine(256, 48000.0);
    orve_set_resonator_polyphony(e.get(), 4);
    // The auto-player plays from its note table while the main thread replaces it.
    orve_auto_set_enabled(e.get(), 1);
    orve_auto_set_step_seconds(e.get(), 0.01f);
    std::atomic<bool> stop{false};
    std::atomic<int64_t> renderAllocations{0};
    std::atomic<bool> finite{true};

    std::thread audio([&] {
        StereoBlock out(256);
        CMidiOutEvent events[256];
        testing_support::AllocationScope scope;
        while (!stop.load()) {
            orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 256);
            orve_drain_midi_out(e.get(), events, 256);
            orve_note_on_host(e.get(), 48.0f, 90);
            orve_note_off_host(e.get(), 48.0f);
            for (float s : out.left)
                if (!std::isfinite(s)) finite = false;
        }
        renderAllocations = scope.Count();
    });

    const float ladder[] = {0.0f, 2.0f, 4.0f, 5.0f, 7.0f, 9.0f, 11.0f};
    const float keys[] = {0.0f, 0.5f, 1.0f};
    for (int i = 0; i < 2000; ++i) {
        orve_note_on(e.get(), 48 + i % 24, 100);
        orve_set_resonator_brightness(e.get(), static_cast<float>(i % 100) / 100.0f);
        orve_set_exciter_mode(e.get(), i % 10);
        orve_set_friction(e.get(), 0.3f);
        orve_set_excitation_cutoff_hz(e.get(), 200.0f + static_cast<float>(i));
        orve_set_motor_speed(e.get(), i % 4);
        if (i % 50 == 0) {
            orve_visual_strum(e.get(), 0.8f, 0.5f);
            orve_set_tuning_ladder(e.get(), ladder, 7);
            orve_set_sync_snap_table(e.get(), i % 12, keys, keys, 3);
        }
        orve_sync_snap_debug(e.get(), i % 12, 0.3f);
        // Particles stage and effects from the editor thread.
        orve_set_cloud_size(e.get(), static_cast<float>(i % 10) / 10.0f);
        orve_set_cloud_head_speed(e.get(), i % 3, static_cast<float>(i % 50));
        orve_set_texture_cutoff(e.get(), 0.5f);
        orve_set_delay_mix(e.get(), 0.3f);
        orve_set_reverb_size(e.get(), 0.7f);
        orve_set_tempo(e.get(), 90.0f + static_cast<float>(i % 40));
        if (i % 200 == 0) {
            orve_set_cloud_engine_mode(e.get(), (i / 200) % 4);
            orve_set_viz_telemetry_enabled(e.get(), (i / 200) % 2 == 0);
        }
        OrvaneGrainSnapshotC grains[96];
        orve_copy_grain_snapshot(e.get(), grains, 96);
        OrvaneScopePointC scope[64];
        orve_copy_scope_frame(e.get(), scope, 64);
        orve_note_off(e.get(), 48 + i % 24);
        // Strums replay the output with the shape set here; two table writes may fall in one block.
        orve_set_strum_character(e.get(), 0.5f + static_cast<float>(i % 5),
                                 20.0f + static_cast<float>(i % 30), 2.0f, 200.0f + static_cast<float>(i),
                                 10.0f + static_cast<float>(i % 40), 2.0f, i % 2 == 0);
        orve_strum_excite(e.get(), static_cast<float>(i % 10) / 10.0f, 0.7f);
        const uint8_t notes[] = {static_cast<uint8_t>(40 + i % 30), 52, 55, 59, 62};
        orve_auto_set_note_table(e.get(), notes, 1 + i % 5);
        const float freqs[] = {60.0f, 63.5f, 67.25f};
        orve_auto_set_freq_table(e.get(), freqs, 1 + i % 3);
        if (i % 7 == 0) std::this_thread::yield();
    }
    stop = true;
    audio.join();
    EXPECT_EQ(renderAllocations.load(), 0);
    EXPECT_TRUE(finite.load());
}
