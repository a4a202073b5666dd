#pragma once
// Moves a take's audio into the movie writer's audio input, shifted by the clock anchor: the
// shift (audio start offset − telemetry start offset) is made a time of 90,000 ticks a second and
// then a whole number of samples at the take's rate. Sound that would land before the video's
// start is cut away; a block that crosses it keeps its later part, placed at 0.
//
// Failures are returned, not thrown (the kit throws nothing). Used on the export's audio queue.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvaneKit/export/ExportAudioPort.h"

namespace OrvaneKit {

class ExportAudioPump {
public:
    static constexpr double shiftTicksPerSecond = 90000.0;
    static constexpr std::int64_t blockFrames = 4096;

    enum class PumpError { readerFailed, appendFailed };
    struct PumpFailure {
        PumpError error = PumpError::readerFailed;
        std::optional<std::string> readerError; // with readerFailed
    };
    // `finished`: the take's audio is used up; otherwise the input stopped being ready, or
    // `failure` says why the pump stopped.
    struct FeedResult {
        bool finished = false;
        std::optional<PumpFailure> failure;
    };

    // Refuses audio the movie cannot hold (not 1 or 2 channels, a rate outside 8,000 to
    // 192,000 Hz), before anything is sized by it; `error` says why.
    static std::unique_ptr<ExportAudioPump> make(std::unique_ptr<ExportAudioSource> source,
                                                 ExportAudioSink& sink, double shiftSeconds,
                                                 std::string* error = nullptr);

    FeedResult feedWhileReady();

    std::int64_t shiftTicks() const { return shiftTicks_; }
    std::int64_t shiftSamples() const { return shiftSamples_; }
    std::int64_t appendedCount() const { return appendedCount_; }
    // Sample position of the last appended block; none before the first.
    std::optional<std::int64_t> lastAppendedPTS() const { return lastAppendedPTS_; }

private:
    ExportAudioPump(std::unique_ptr<ExportAudioSource> source, ExportAudioSink& sink, double shiftSeconds);
    // Reads the next block that lands at or after 0 into `pending`; false when the audio is
    // used up or reading failed.
    bool nextRetimed();

    std::unique_ptr<ExportAudioSource> source_;
    ExportAudioSink& sink_;
    std::int64_t shiftTicks_ = 0;
    std::int64_t shiftSamples_ = 0;
    std::int64_t readPosition_ = 0; // take samples read so far

    // The pending block: `pendingFrames` frames from `pendingOffset` of `buffers`, at `pendingAt`.
    std::vector<std::vector<float>> buffers_;
    std::vector<float*> writable_;
    std::vector<const float*> readable_;
    bool hasPending_ = false;
    std::int64_t pendingOffset_ = 0;
    std::int64_t pendingFrames_ = 0;
    std::int64_t pendingAt_ = 0;

    std::int64_t appendedCount_ = 0;
    std::optional<std::int64_t> lastAppendedPTS_;
};

} // namespace OrvaneKit
