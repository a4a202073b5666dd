#pragma once
// Moves a take's audio from the plug-in's recording ring into the take's audio file. The audio
// thread only pushes into the lock-free ring; this writer switches the ring on, drains it every
// 20 ms on its own serial queue ("com.brackwell.mirelume.recording.audio") and hands each batch
// to the kit's PerformanceAudioRecorder, which writes it on a queue of its own.
//
// One writer per take: start, then stop. `start` and `stop` are called on the main thread.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvaneKit/recording/PerformanceAudioRecorder.h"
#include "foundation/SerialQueue.h"

namespace MirelumeApp {

// The drain timer's schedule (tests slow it down to tick by hand).
struct QvRecordingAudioTiming {
    double firstSeconds = 0.02;
    double periodSeconds = 0.02;
    double leewaySeconds = 0.005;
};

class QvRecordingAudioWriter : public std::enable_shared_from_this<QvRecordingAudioWriter> {
public:
    static constexpr int batchFrames = 4096;
    using Timing = QvRecordingAudioTiming;

    static std::shared_ptr<QvRecordingAudioWriter>
    make(void* ring, std::shared_ptr<OrvaneKit::PerformanceAudioRecorder> recorder = nullptr,
         Timing timing = {});
    ~QvRecordingAudioWriter();
    QvRecordingAudioWriter(const QvRecordingAudioWriter&) = delete;
    QvRecordingAudioWriter& operator=(const QvRecordingAudioWriter&) = delete;

    // Opens the file first, then reads the ring's dropped count, switches the ring on and starts
    // the drain timer. The error's text when the file cannot be opened; the ring is untouched then.
    std::optional<std::string> start(const std::filesystem::path& url, double sampleRate);
    // Synchronously on the queue: stops the timer, drains the ring to empty, switches it off and
    // closes the file; returns its path (none when none was open).
    std::optional<std::filesystem::path> stop();

    std::uint64_t droppedAtStart() const { return droppedAtStart_; }
    double sampleRate() const { return sampleRate_; }
    std::int64_t framesWritten();
    // After `stop`: the system's text of the first failed write of the take's audio ("" when none).
    std::string writeFailure() { return recorder_->writeFailure(); }
    // After `stop`: the ring's rate changed during the take (the ring then stopped taking audio).
    bool sampleRateChanged();

    // One timer firing, run now on the queue and waited for.
    void tick();

private:
    QvRecordingAudioWriter(void* ring, std::shared_ptr<OrvaneKit::PerformanceAudioRecorder> recorder,
                           Timing timing);
    std::int64_t drainAndIngest(int maxFrames);
    void drainToEmpty();
    void onTick();

    foundation::SerialQueue queue_;
    std::shared_ptr<OrvaneKit::PerformanceAudioRecorder> recorder_;
    void* ring_;
    Timing timing_;
    // Set on the main thread before the timer exists, then touched on `queue_` only.
    std::vector<float> scratchL_;
    std::vector<float> scratchR_;
    std::optional<OrvaneKit::PcmBuffer> scratchBuffer_;
    std::uint64_t droppedAtStart_ = 0;
    std::int64_t framesWritten_ = 0;
    double sampleRate_ = 48000.0;
    double ringRateAtStart_ = 0.0;
    bool rateChanged_ = false;
    foundation::SerialQueueTimer timer_;
};

} // namespace MirelumeApp
