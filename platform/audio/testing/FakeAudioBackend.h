#pragma once
// A scriptable audio library for tests: devices, rates and open failures are set by the test, and
// the test itself plays the audio thread by pumping buffers through the installed callback.
#include "audio/AudioBackend.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace mirelume::audio::testing {

struct FakeAudioSystem {
    // Device id = position in this list.
    std::vector<AudioDeviceInfo> devices;
    // Decides whether an open succeeds; null accepts everything.
    std::function<bool(const AudioStreamParameters* out, const AudioStreamParameters* in, unsigned rate)>
        accept;
    unsigned forcedBufferFrames = 0; // the "library" replaces the asked buffer size when non-zero
    long latency = 0;
    bool startFails = false;
    std::chrono::milliseconds closeDelay{0}; // a close that hangs
    std::function<void()> onClose;           // runs inside the close, on the closing thread

    // What the host did; read by the test.
    std::atomic<int> backendsCreated{0};
    std::atomic<int> backendsAlive{0};
    std::atomic<int> opens{0};
    std::atomic<int> closes{0};
    std::vector<std::pair<std::optional<AudioStreamParameters>, std::optional<AudioStreamParameters>>>
        openAttempts;
    unsigned openedRate = 0;
    unsigned openedBufferFrames = 0;
    std::string streamName;
};

class FakeAudioBackend final : public AudioBackend {
public:
    explicit FakeAudioBackend(std::shared_ptr<FakeAudioSystem> system);
    ~FakeAudioBackend() override;

    std::vector<unsigned> getDeviceIds() override;
    std::optional<AudioDeviceInfo> getDeviceInfo(unsigned id) override;
    AudioResult openStream(const AudioStreamParameters* output, const AudioStreamParameters* input,
                           unsigned sampleRate, unsigned& bufferFrames, AudioCallback callback,
                           void* userData, const std::string& streamName) override;
    AudioResult startStream() override;
    AudioResult stopStream() override;
    AudioResult abortStream() override;
    void closeStream() override;
    bool isStreamOpen() const override { return open_; }
    bool isStreamRunning() const override { return running_; }
    long getStreamLatency() override { return open_ ? system_->latency : 0; }
    void setErrorCallback(AudioErrorCallback callback) override { errorCallback_ = std::move(callback); }

    // Plays the audio thread: one callback with non-interleaved buffers of the opened channel
    // counts. Returns the callback's result (2 stops the stream, as the library does).
    int Pump(double* output, double* input, unsigned frames);
    // The library lets go of the running stream by itself, as JACK's does when its server goes:
    // stopped, and closed too unless `closed` is false.
    void LoseStream(bool closed = true);
    // An error raised by the library while the stream runs.
    void RaiseError(AudioErrorType type, const std::string& text);

    unsigned OpenedInputs() const { return inputs_; }
    unsigned OpenedOutputs() const { return outputs_; }
    int Serial() const { return serial_; }

private:
    std::shared_ptr<FakeAudioSystem> system_;
    AudioErrorCallback errorCallback_;
    AudioCallback callback_ = nullptr;
    void* userData_ = nullptr;
    std::atomic<bool> open_{false};
    std::atomic<bool> running_{false};
    unsigned inputs_ = 0, outputs_ = 0;
    double time_ = 0.0;
    int serial_ = 0;
    // Held while a callback runs; stopping and closing wait for it, as the real library does.
    std::mutex pumpMutex_;
};

} // namespace mirelume::audio::testing
