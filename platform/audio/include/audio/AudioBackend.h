#pragma once
// The audio device library as the application host sees it: a small interface shaped after the
// calls the host makes, so tests can drive the host with scripted devices and the real build can
// sit on RtAudio. Nothing here throws; failures come back as error codes and one call of the
// error callback.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirelume::audio {

// Device-driver kinds offered on Linux. The index is stored in the settings file, so an entry keeps
// its place even when a build lacks that driver (it then lists no devices).
enum class AudioDriver { Alsa = 0, PulseAudio = 1, Jack = 2 };
inline constexpr const char* kAudioDriverNames[] = {"ALSA", "PulseAudio", "JACK"};
inline constexpr unsigned kAudioDriverCount = 3;

// Same meaning and order as the library's error kinds.
enum class AudioErrorType {
    Warning,
    DebugWarning,
    Unspecified,
    NoDevicesFound,
    InvalidDevice,
    MemoryError,
    InvalidParameter,
    InvalidUse,
    DriverError,
    SystemError,
    ThreadError
};

struct AudioDeviceInfo {
    std::string name;
    unsigned outputChannels = 0;
    unsigned inputChannels = 0;
    unsigned duplexChannels = 0;
    bool isDefaultOutput = false;
    bool isDefaultInput = false;
    std::vector<unsigned> sampleRates;
    unsigned preferredSampleRate = 0;
};

struct AudioStreamParameters {
    unsigned deviceId = 0;
    unsigned nChannels = 0;
    unsigned firstChannel = 0;
};

// Buffers are 64-bit float, one run of `frames` samples per channel (non-interleaved). Return 0 to
// continue, 1 to drain and stop, 2 to abort.
using AudioCallback = int (*)(void* outputBuffer, void* inputBuffer, unsigned frames, double streamTime,
                              unsigned status, void* userData);
using AudioErrorCallback = std::function<void(AudioErrorType, const std::string&)>;

// 0 is success; anything else is a failure whose text went to the error callback.
using AudioResult = int;
inline constexpr AudioResult kAudioOk = 0;
inline constexpr AudioResult kAudioFailed = 1;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // Ids of the devices present now. Ids are only valid until the next call.
    virtual std::vector<unsigned> getDeviceIds() = 0;
    virtual std::optional<AudioDeviceInfo> getDeviceInfo(unsigned id) = 0;

    // `output` or `input` may be null (no such direction). The library may change `bufferFrames`.
    virtual AudioResult openStream(const AudioStreamParameters* output, const AudioStreamParameters* input,
                                   unsigned sampleRate, unsigned& bufferFrames, AudioCallback callback,
                                   void* userData, const std::string& streamName) = 0;
    virtual AudioResult startStream() = 0;
    virtual AudioResult stopStream() = 0;
    virtual AudioResult abortStream() = 0;
    virtual void closeStream() = 0;
    virtual bool isStreamOpen() const = 0;
    virtual bool isStreamRunning() const = 0;
    // Frames of latency the library reports for the open stream, 0 when unknown.
    virtual long getStreamLatency() = 0;

    virtual void setErrorCallback(AudioErrorCallback callback) = 0;
};

// The library for one driver on this system; null for an index outside the driver list.
std::unique_ptr<AudioBackend> MakeRtAudioBackend(unsigned driverIndex);

// True when this build of the library has the given driver.
bool RtAudioHasDriver(AudioDriver driver);

} // namespace mirelume::audio
