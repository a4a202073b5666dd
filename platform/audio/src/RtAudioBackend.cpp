#include "audio/AudioBackend.h"

#include <RtAudio.h>
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <string_view>
#include <thread>
#include <mutex>

namespace mirelume::audio {
namespace {

RtAudio::Api ApiForDriver(AudioDriver driver) {
    switch (driver) {
        case AudioDriver::Alsa:
            return RtAudio::LINUX_ALSA;
        case AudioDriver::PulseAudio:
            return RtAudio::LINUX_PULSE;
        case AudioDriver::Jack:
            return RtAudio::UNIX_JACK;
    }
    return RtAudio::UNSPECIFIED;
}

// The JACK client behind an open RtAudio JACK stream. RtAudio answers a server that drops the
// stream by starting a thread that closes the client while the server's notification thread is
// still inside RtAudio's shutdown handler, writing to std::cerr. Closing the client cancels that
// thread asynchronously: the cancellation lands in the middle of the stream insertion, where it
// either leaves std::cerr failed for good (every later line of the program is lost) or unwinds
// through a noexcept frame and ends the program (std::terminate). A shutdown handler of our own on
// the client replaces RtAudio's (JACK calls only the informative one when both are set), so nothing
// closes the client behind the program's back: the program closes it itself, from a thread of its
// own, once it has seen the loss. RtAudio 5 and 6 keep the client as the first member of their
// private JACK handle, reached here through the protected members of RtAudio and RtApi.
constexpr bool kKnownJackHandle = std::string_view(RTAUDIO_VERSION).starts_with("5.") ||
                                  std::string_view(RTAUDIO_VERSION).starts_with("6.");

struct RtAudioApiOf : RtAudio {
    static RtApi* Get(RtAudio& audio) { return audio.*(&RtAudioApiOf::rtapi_); }
};
struct RtApiHandleOf : RtApi {
    static void* Get(RtApi& api) { return (api.*(&RtApiHandleOf::stream_)).apiHandle; }
};

jack_client_t* JackClientOf(RtAudio& audio) {
    if (!kKnownJackHandle || audio.getCurrentApi() != RtAudio::UNIX_JACK || !audio.isStreamOpen())
        return nullptr;
    RtApi* api = RtAudioApiOf::Get(audio);
    void* handle = api ? RtApiHandleOf::Get(*api) : nullptr;
    return handle ? *static_cast<jack_client_t**>(handle) : nullptr;
}

class RtAudioBackend;

// RtAudio's error callback carries no user data. Only one backend owns a stream at a time (the host
// closes one before it opens the next), so errors go to the one that last opened.
std::mutex gErrorOwnerMutex;
RtAudioBackend* gErrorOwner = nullptr;

class RtAudioBackend final : public AudioBackend {
public:
    explicit RtAudioBackend(AudioDriver driver) : driver_(driver) {
        if (!RtAudioHasDriver(driver)) return; // the entry stays in the list but has no devices
        try {
            rt_ = std::make_unique<RtAudio>(ApiForDriver(driver));
            rt_->showWarnings(false);
        } catch (const RtAudioError& e) {
            rt_.reset();
            Report(static_cast<AudioErrorType>(e.getType()), e.getMessage());
        }
    }

    ~RtAudioBackend() override {
        if (rt_) {
            try {
                if (rt_->isStreamOpen()) rt_->closeStream();
            } catch (const RtAudioError&) {
            }
        }
        std::lock_guard lock(gErrorOwnerMutex);
        if (gErrorOwner == this) gErrorOwner = nullptr;
    }

    // Probing is costly on some drivers (JACK opens a short-lived client for every question), so
    // one probe answers every question about its devices until the next probe.
    std::vector<unsigned> getDeviceIds() override {
        std::vector<unsigned> ids = ProbeOnce();
        // Each JACK question is a client of its own, which a busy server can refuse in time: an
        // empty answer is asked again a few times before it is believed.
        for (int retry = 0; retry < 3 && ids.empty() && driver_ == AudioDriver::Jack && rt_; ++retry) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ids = ProbeOnce();
        }
        return ids;
    }

    std::vector<unsigned> ProbeOnce() {
        std::vector<unsigned> ids;
        probed_.clear();
        if (!rt_) return ids;
        try {
            const unsigned count = rt_->getDeviceCount();
            for (unsigned i = 0; i < count; ++i) {
                const RtAudio::DeviceInfo info = rt_->getDeviceInfo(i);
                probed_.push_back(Convert(info));
                if (info.probed) ids.push_back(i);
            }
        } catch (const RtAudioError& e) {
            Report(static_cast<AudioErrorType>(e.getType()), e.getMessage());
        }
        return ids;
    }

    std::optional<AudioDeviceInfo> getDeviceInfo(unsigned id) override {
        if (id < probed_.size()) return probed_[id];
        if (!rt_) return std::nullopt;
        try {
            if (id >= rt_->getDeviceCount()) return std::nullopt;
            return Convert(rt_->getDeviceInfo(id));
        } catch (const RtAudioError& e) {
            Report(static_cast<AudioErrorType>(e.getType()), e.getMessage());
            return std::nullopt;
        }
    }

    AudioResult openStream(const AudioStreamParameters* output, const AudioStreamParameters* input,
                           unsigned sampleRate, unsigned& bufferFrames, AudioCallback callback,
                           void* userData, const std::string& streamName) override {
        if (!rt_) {
            Report(AudioErrorType::InvalidUse, "no audio library for this driver");
            return kAudioFailed;
        }
        {
            std::lock_guard lock(gErrorOwnerMutex);
            gErrorOwner = this;
        }
        // The device list can move between our probe and the library's own check inside the
        // open (a device coming or going; a JACK probe client timing out on a loaded machine).
        // One more attempt after finding the devices again; only the final failure is reported.
        // Devices are named as the caller's probe saw them, whatever the library numbers them now.
        const std::optional<std::string> outName = output ? ProbedName(output->deviceId) : std::nullopt;
        const std::optional<std::string> inName = input ? ProbedName(input->deviceId) : std::nullopt;
        if ((output && !outName) || (input && !inName)) {
            Report(AudioErrorType::InvalidDevice, "audio device id was never probed");
            return kAudioFailed;
        }
        const unsigned askedFrames = bufferFrames;
        SetDeferring(true);
        AudioResult result = kAudioFailed;
        for (int attempt = 0; attempt < 2 && result != kAudioOk; ++attempt) {
            bufferFrames = askedFrames;
            result = TryOpen(output, outName, input, inName, sampleRate, bufferFrames, callback, userData,
                             streamName);
        }
        const auto held = SetDeferring(false);
        if (result != kAudioOk && held) Report(held->first, held->second);
        return result;
    }

    AudioResult startStream() override {
        if (serverLost_.load(std::memory_order_acquire)) {
            Report(AudioErrorType::DriverError, "the audio server has dropped this stream");
            return kAudioFailed;
        }
        // The client takes callbacks only while inactive, so before the library activates it.
        if (!shutdownWatched_ && rt_ && driver_ == AudioDriver::Jack) {
            if (jack_client_t* client = JackClientOf(*rt_)) {
                jack_on_info_shutdown(client, &RtAudioBackend::OnJackShutdown, this);
                shutdownWatched_ = true;
            }
        }
        return Call([this] { rt_->startStream(); }, [this] { return rt_->isStreamRunning(); });
    }
    AudioResult stopStream() override {
        return Call([this] { rt_->stopStream(); }, [this] { return !rt_->isStreamRunning(); });
    }
    AudioResult abortStream() override {
        return Call([this] { rt_->abortStream(); }, [this] { return !rt_->isStreamRunning(); });
    }
    void closeStream() override {
        Call([this] { rt_->closeStream(); }, [this] { return !rt_->isStreamOpen(); });
        if (rt_ && !rt_->isStreamOpen()) {
            shutdownWatched_ = false;
            serverLost_.store(false, std::memory_order_release);
        }
    }
    bool isStreamOpen() const override { return rt_ && rt_->isStreamOpen(); }
    // A stream the server dropped reads as stopped; it stays open until it is closed.
    bool isStreamRunning() const override {
        return rt_ && rt_->isStreamRunning() && !serverLost_.load(std::memory_order_acquire);
    }
    long getStreamLatency() override {
        if (!isStreamOpen()) return 0;
        try {
            return rt_->getStreamLatency();
        } catch (const RtAudioError& e) {
            Report(static_cast<AudioErrorType>(e.getType()), e.getMessage());
            return 0;
        }
    }

    void setErrorCallback(AudioErrorCallback callback) override {
        std::lock_guard lock(callbackMutex_);
        errorCallback_ = std::move(callback);
    }

private:
    // JACK ends a client's process thread by asynchronous cancellation when the client is closed
    // after its server went away. A cancellation landing inside the callback would unwind through
    // frames that must not be unwound (noexcept code: std::terminate ends the program), so the
    // callback runs with cancellation held off; a request made meanwhile takes effect as the
    // callback hands back to the library. Holding it off costs two flag updates, no system call.
    static int OnAudio(void* output, void* input, unsigned frames, double time, RtAudioStreamStatus status,
                       void* self) {
        auto* backend = static_cast<RtAudioBackend*>(self);
        int previous = PTHREAD_CANCEL_ENABLE;
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
        const int result = backend->callback_(output, input, frames, time, status, backend->userData_);
        pthread_setcancelstate(previous, &previous);
        return result;
    }

    // On one of JACK's threads (its notification thread, or the process thread when its wait
    // fails), possibly both at once: only notes the loss and passes the server's reason on. No
    // thread is started and the client is not closed here (JACK forbids closing it inside).
    static void OnJackShutdown(jack_status_t, const char* reason, void* self) {
        auto* backend = static_cast<RtAudioBackend*>(self);
        if (backend->serverLost_.exchange(true, std::memory_order_acq_rel)) return;
        backend->Report(AudioErrorType::DriverError, std::string("the JACK server dropped the stream") +
                                                         (reason ? ": " : "") + (reason ? reason : ""));
    }

    static void OnLibraryError(RtAudioError::Type type, const std::string& text) {
        // Warnings stay quiet, as showWarnings(false) asks; with an error callback installed the
        // library would otherwise route them here (e.g. "stream already stopped" when a callback
        // that asked to abort races the closing code).
        if (type == RtAudioError::WARNING || type == RtAudioError::DEBUG_WARNING) return;
        std::lock_guard lock(gErrorOwnerMutex);
        if (gErrorOwner) gErrorOwner->Report(static_cast<AudioErrorType>(type), text);
    }

    void Report(AudioErrorType type, const std::string& text) {
        std::lock_guard lock(callbackMutex_);
        if (deferring_) {
            if (!deferred_) deferred_.emplace(type, text); // the first cause is the telling one
            return;
        }
        if (errorCallback_) errorCallback_(type, text);
    }

    template <typename Action, typename Succeeded> AudioResult Call(Action action, Succeeded succeeded) {
        if (!rt_ || !rt_->isStreamOpen()) {
            Report(AudioErrorType::InvalidUse, "no audio stream is open");
            return kAudioFailed;
        }
        try {
            action();
            return succeeded() ? kAudioOk : kAudioFailed;
        } catch (const RtAudioError& e) {
            Report(static_cast<AudioErrorType>(e.getType()), e.getMessage());
            return kAudioFailed;
        }
    }

    // Starts or ends holding errors back; returns what was held.
    std::optional<std::pair<AudioErrorType, std::string>> SetDeferring(bool on) {
        std::lock_guard lock(callbackMutex_);
        deferring_ = on;
        auto held = std::move(deferred_);
        deferred_.reset();
        return held;
    }

    std::optional<std::string> ProbedName(unsigned id) const {
        if (id >= probed_.size() || !probed_[id]) return std::nullopt;
        return probed_[id]->name;
    }

    AudioResult TryOpen(const AudioStreamParameters* output, const std::optional<std::string>& outName,
                        const AudioStreamParameters* input, const std::optional<std::string>& inName,
                        unsigned sampleRate, unsigned& bufferFrames, AudioCallback callback, void* userData,
                        const std::string& streamName) {
        try {
            // The library numbers devices by position, which moves when devices come and go:
            // find each device again by the name it had when the caller probed it.
            RtAudio::StreamParameters out{}, in{};
            if (output && !Relocate(*output, *outName, out)) return kAudioFailed;
            if (input && !Relocate(*input, *inName, in)) return kAudioFailed;
            RtAudio::StreamOptions options;
            options.flags = RTAUDIO_NONINTERLEAVED;
            options.streamName = streamName;
            callback_ = callback;
            userData_ = userData;
            rt_->openStream(output ? &out : nullptr, input ? &in : nullptr, RTAUDIO_FLOAT64, sampleRate,
                            &bufferFrames, &RtAudioBackend::OnAudio, this, &options,
                            &RtAudioBackend::OnLibraryError);
            // With an error callback installed the library reports some failures there instead of
            // throwing; the stream then simply is not open.
            return rt_->isStreamOpen() ? kAudioOk : kAudioFailed;
        } catch (const RtAudioError& e) {
            Report(static_cast<AudioErrorType>(e.getType()), e.getMessage());
            return kAudioFailed;
        }
    }

    static std::optional<AudioDeviceInfo> Convert(const RtAudio::DeviceInfo& info) {
        if (!info.probed) return std::nullopt;
        AudioDeviceInfo out;
        out.name = info.name;
        out.outputChannels = info.outputChannels;
        out.inputChannels = info.inputChannels;
        out.duplexChannels = info.duplexChannels;
        out.isDefaultOutput = info.isDefaultOutput;
        out.isDefaultInput = info.isDefaultInput;
        out.sampleRates = info.sampleRates;
        out.preferredSampleRate = info.preferredSampleRate;
        return out;
    }

    bool Relocate(const AudioStreamParameters& asked, const std::string& name,
                  RtAudio::StreamParameters& found) {
        const unsigned count = rt_->getDeviceCount();
        for (unsigned i = 0; i < count; ++i) {
            if (rt_->getDeviceInfo(i).name == name) {
                found.deviceId = i;
                found.nChannels = asked.nChannels;
                found.firstChannel = asked.firstChannel;
                return true;
            }
        }
        Report(AudioErrorType::InvalidDevice, "audio device \"" + name + "\" is no longer present");
        return false;
    }

    AudioDriver driver_;
    std::unique_ptr<RtAudio> rt_;
    std::vector<std::optional<AudioDeviceInfo>> probed_; // by id, from the last probe
    AudioCallback callback_ = nullptr;                   // the open stream's, with its user data
    void* userData_ = nullptr;
    std::mutex callbackMutex_;
    AudioErrorCallback errorCallback_;
    bool deferring_ = false;              // inside openStream: hold errors until the last attempt has failed
    bool shutdownWatched_ = false;        // our shutdown handler is on the open stream's client
    std::atomic<bool> serverLost_{false}; // the server dropped the open stream
    std::optional<std::pair<AudioErrorType, std::string>> deferred_;
};

} // namespace

bool RtAudioHasDriver(AudioDriver driver) {
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    for (RtAudio::Api api : apis)
        if (api == ApiForDriver(driver)) return true;
    return false;
}

std::unique_ptr<AudioBackend> MakeRtAudioBackend(unsigned driverIndex) {
    if (driverIndex >= kAudioDriverCount) return nullptr;
    return std::make_unique<RtAudioBackend>(static_cast<AudioDriver>(driverIndex));
}

} // namespace mirelume::audio
