#pragma once
// The take's audio file writer: batches of audio arrive from the ring's drain, are copied on the
// caller's queue and written, strictly in call order, on the recorder's own serial queue
// ("com.brackwell.mirelume.performanceaudiorecorder"). The file is the CAF writer of
// platform/media, whose header is current after every batch, so a take survives a crash of the
// editor up to its last written batch.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/SerialQueue.h"

namespace media {
class CafWriter;
}

namespace OrvaneKit {

// Non-interleaved float audio: one array per channel, `frameLength` frames used of `frameCapacity`.
struct PcmBuffer {
    double sampleRate = 48000.0;
    std::int64_t frameCapacity = 0;
    std::int64_t frameLength = 0;
    std::vector<std::vector<float>> channels;

    PcmBuffer() = default;
    PcmBuffer(double rate, int channelCount, std::int64_t capacity)
        : sampleRate(rate), frameCapacity(capacity),
          channels(static_cast<std::size_t>(channelCount),
                   std::vector<float>(static_cast<std::size_t>(capacity))) {}
    int channelCount() const { return static_cast<int>(channels.size()); }
};

class PerformanceAudioRecorder : public std::enable_shared_from_this<PerformanceAudioRecorder> {
public:
    struct Format {
        double sampleRate = 48000.0;
        int channels = 2;
    };

    static std::shared_ptr<PerformanceAudioRecorder> make() {
        return std::shared_ptr<PerformanceAudioRecorder>(new PerformanceAudioRecorder());
    }
    virtual ~PerformanceAudioRecorder();
    PerformanceAudioRecorder(const PerformanceAudioRecorder&) = delete;
    PerformanceAudioRecorder& operator=(const PerformanceAudioRecorder&) = delete;

    // On the recorder's queue, synchronously: opens a new CAF file at `url` (replacing an open one)
    // and clears the stopped state. The error's text when it cannot; the open file stays then.
    std::optional<std::string> arm(const std::filesystem::path& url, Format format);
    // Copies `buffer` on the caller's thread and queues its write. `sampleTime` is accepted but
    // not used: batches are written in call order. Writes queued after `stop` are dropped.
    virtual void ingest(const PcmBuffer& buffer, double sampleTime);
    // On the recorder's queue, synchronously, after every queued write: closes the file and returns
    // its path (none when none was open).
    std::optional<std::filesystem::path> stop();

    // The system's text of the first failed write of the current file, empty when none. Read it
    // after `stop` (it is set on the recorder's queue).
    std::string writeFailure();
    // Frames on disk in the current (or last) file.
    std::int64_t framesOnDisk();

protected:
    PerformanceAudioRecorder();

private:
    void write(const PcmBuffer& batch);

    foundation::SerialQueue queue_;
    // Touched on `queue_` only.
    std::unique_ptr<media::CafWriter> file_;
    bool isStopped_ = false;
    std::string writeFailure_;
    std::int64_t framesOnDisk_ = 0;
};

} // namespace OrvaneKit
