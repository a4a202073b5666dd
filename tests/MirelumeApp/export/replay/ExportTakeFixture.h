/*
 * Gives each test a temporary folder of its own, points the cache variable at it and deletes it
 * afterwards. makeTake turns a list of Record values into an audio file and a telemetry file there
 * and returns the handle that exportTake reads. The audio comes from takeSample, which tests call
 * again to work out the samples they expect.
 */
#pragma once
// Takes for the export's tests, written with the real take writers: telemetry records with chosen
// stamps and skin codes, CAF audio, and a clock anchor; the staging folder under a temporary
// $XDG_CACHE_HOME of the test's own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "OrvaneKit/recording/RecordingHandle.h"
#include "OrvaneKit/recording/VizRecordingFile.h"
#include "media/CafWriter.h"

namespace export_testing {

namespace fs = std::filesystem;

// Without a skin, the record is written with a code that matches none.
struct Record {
    float stamp = 0.0f;
    std::optional<OrvaneKit::WireSkinCode> skin = OrvaneKit::WireSkinCode::cloud;
    bool damaged = false; // bytes that do not decode
};

// Records at k / rate from `first`.
inline std::vector<Record> evenRecords(int count, double rate, double first = 0.0) {
    // Each stamp is computed from k, not added up, so rounding does not build up along the take.
    std::vector<Record> records;
    for (int k = 0; k < count; ++k) records.push_back({static_cast<float>(first + k / rate)});
    return records;
}

// Take sample i of channel c (distinct values 24-bit PCM keeps within one step).
inline float takeSample(std::int64_t i, int c) {
    // The ramp repeats every 4800 samples, a tenth of a second at 48 kHz. The small second term
    // repeats every 7, and 4800 is no multiple of 7, so audio shifted by one whole ramp still
    // differs. Sample 2400 is 0.25006 on channel 0 and -0.24994 on channel 1.
    return (c == 0 ? 0.5f : -0.5f) * static_cast<float>(i % 4800) / 4800.0f +
           1e-5f * static_cast<float>(i % 7);
}

class ExportTakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "export-take-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, so pattern holds the real folder
        // from here on.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        fs::create_directories(folder / "cache");
        ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    // Nothing in the fixture creates this folder; that is left to the driver.
    fs::path exportsFolder() const { return folder / "cache" / "Mirelume" / "Exports"; }

    // Only EXPECT checks are possible in here, because ASSERT needs a function returning void. An
    // audioOffset greater than telemetryOffset makes the audio start later than the pictures.
    OrvaneKit::RecordingHandle makeTake(const std::vector<Record>& records, std::int64_t audioFrames = 48000,
                                        int channels = 2, double audioOffset = 0.0,
                                        double telemetryOffset = 0.0) {
        OrvaneKit::RecordingHandle handle;
        handle.audioFileURL = folder / ("take" + std::to_string(takes) + ".caf");
        handle.telemetryFileURL = folder / ("take" + std::to_string(takes) + ".vizrec");
        ++takes;
        handle.clockAnchor = {audioOffset, telemetryOffset};
        handle.armedAt = std::chrono::system_clock::now();
        handle.id = foundation::Uuid::random();
        {
            auto caf = media::CafWriter::create(handle.audioFileURL, 48000.0, channels);
            EXPECT_TRUE(caf);
            std::vector<std::vector<float>> block(static_cast<std::size_t>(channels),
                                                  std::vector<float>(960));
            std::vector<const float*> pointers;
            for (auto& channel : block) pointers.push_back(channel.data());
            for (std::int64_t start = 0; start < audioFrames; start += 960) {
                // The last block may be shorter: 1000 frames are written as 960 and then 40.
                const std::int64_t n = std::min<std::int64_t>(960, audioFrames - start);
                for (int c = 0; c < channels; ++c)
                    for (std::int64_t i = 0; i < n; ++i)
                        block[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] =
                            takeSample(start + i, c);
                caf->append(pointers, n);
            }
            caf->close();
        }
        auto writer = OrvaneKit::VizRecordingFile::Writer::open(
            handle.telemetryFileURL, 0.0, OrvaneKit::VizRecordingFile::newestFormatVersion, std::nullopt);
        EXPECT_TRUE(writer);
        std::uint32_t sequence = 0;
        for (const Record& record : records) {
            std::vector<OrvaneKit::VizImpulse> impulses;
            for (int i = 0; i < 4; ++i)
                impulses.push_back(
                    {static_cast<std::uint32_t>(i),
                     {0.2f + 0.15f * static_cast<float>(i), 0.4f + 0.1f * std::sin(record.stamp)},
                     {1.0f, 0.4f},
                     0.8f,
                     0.5f,
                     0.0f,
                     0.3f,
                     0,
                     1.0f,
                     0.5f});
            std::vector<OrvaneKit::WireNoteOnset> onsets;
            // Records 0, 15, 30 and so on carry an onset, one every half second at 30 Hz.
            if (sequence % 15 == 0) onsets.push_back({sequence, 60.0f, 0.9f, 1});
            auto bytes = OrvaneKit::VizWireFrame::encode(
                sequence++, record.stamp, record.skin.value_or(OrvaneKit::WireSkinCode::cloud), impulses, {},
                {}, onsets, OrvaneKit::WirePatchState::neutral, OrvaneKit::WireTouchState::idle, std::nullopt,
                0);
            // The frame is encoded as cloud first and its skin byte overwritten afterwards.
            if (!record.skin) bytes[10] = 254; // a code no skin has
            // The length stays the same and the writer must still accept the record, so the damage
            // shows only on reading.
            if (record.damaged) bytes.assign(bytes.size(), 0xEE);
            EXPECT_FALSE(writer.value()->append(bytes));
        }
        // Finishes the file before the handle goes to an export.
        writer.value()->close();
        return handle;
    }

    fs::path folder;
    int takes = 0;
};

} // namespace export_testing
