#include "audio/MidiBackend.h"

#include <RtMidi.h>

#include <iostream>
#include <pthread.h>

namespace mirelume::audio {
namespace {

RtMidi::Api ToRtMidi(MidiApi api) { return api == MidiApi::Jack ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA; }

// The library reports through exceptions by default; an error callback turns later errors (a port
// that will not open) into a call instead, which we print and remember.
void PrintMidiError(RtMidiError::Type type, const std::string& text, void* failedFlag) {
    std::cerr << '\n' << text << "\n\n";
    if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING)
        *static_cast<bool*>(failedFlag) = true;
}

template <typename Base, typename Rt> class RtMidiPortImpl : public Base {
public:
    explicit RtMidiPortImpl(std::unique_ptr<Rt> rt) : rt_(std::move(rt)) {
        rt_->setErrorCallback(&PrintMidiError, &failed_);
    }

    unsigned getPortCount() override {
        return Guard([&] { return rt_->getPortCount(); }, 0u);
    }
    std::string getPortName(unsigned index) override {
        return Guard([&] { return rt_->getPortName(index); }, std::string());
    }
    bool openPort(unsigned index, const std::string& portName) override {
        failed_ = false;
        virtualOpen_ = false;
        return Guard([&] { return rt_->openPort(index, portName), !failed_ && rt_->isPortOpen(); }, false);
    }
    bool openVirtualPort(const std::string& portName) override {
        failed_ = false;
        virtualOpen_ = Guard([&] { return rt_->openVirtualPort(portName), !failed_; }, false);
        return virtualOpen_;
    }
    void closePort() override {
        virtualOpen_ = false;
        Guard([&] { return rt_->closePort(), true; }, false);
    }
    // The library answers only for ports it connected to another program's; a virtual port of our
    // own is open from its opening until it is closed, and those who send ask this first.
    bool isPortOpen() const override { return rt_ && (virtualOpen_ || rt_->isPortOpen()); }
    // The library object is left behind on purpose: its destructor would close the port and the
    // client on the dead connection.
    void abandon() override { static_cast<void>(rt_.release()); }

protected:
    template <typename F, typename R> R Guard(F f, R onError) {
        if (!rt_) return onError;
        try {
            return f();
        } catch (const RtMidiError& e) {
            std::cerr << '\n' << e.getMessage() << "\n\n";
            return onError;
        }
    }

    std::unique_ptr<Rt> rt_;
    bool failed_ = false;
    bool virtualOpen_ = false;
};

class RtMidiInputImpl final : public RtMidiPortImpl<MidiInput, RtMidiIn> {
public:
    using RtMidiPortImpl::RtMidiPortImpl;
    void setCallback(MidiInputCallback callback, void* userData) override {
        callback_ = callback;
        userData_ = userData;
        Guard([&] { return rt_->setCallback(&RtMidiInputImpl::OnMessage, this), true; }, false);
    }
    void cancelCallback() override {
        Guard([&] { return rt_->cancelCallback(), true; }, false);
    }
    void ignoreTypes(bool sysex, bool timing, bool activeSensing) override {
        Guard([&] { return rt_->ignoreTypes(sysex, timing, activeSensing), true; }, false);
    }

private:
    // JACK MIDI delivers on the client's process thread, which JACK may end by asynchronous
    // cancellation when its server goes away: the callback runs with cancellation held off, as
    // the audio callback does.
    static void OnMessage(double timeDelta, std::vector<unsigned char>* message, void* self) {
        auto* input = static_cast<RtMidiInputImpl*>(self);
        int previous = PTHREAD_CANCEL_ENABLE;
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
        input->callback_(timeDelta, message, input->userData_);
        pthread_setcancelstate(previous, &previous);
    }

    MidiInputCallback callback_ = nullptr;
    void* userData_ = nullptr;
};

class RtMidiOutputImpl final : public RtMidiPortImpl<MidiOutput, RtMidiOut> {
public:
    using RtMidiPortImpl::RtMidiPortImpl;
    bool sendMessage(const uint8_t* bytes, size_t size) override {
        return Guard([&] { return rt_->sendMessage(bytes, size), true; }, false);
    }
};

} // namespace

std::unique_ptr<MidiInput> MakeRtMidiInput(MidiApi api, const std::string& clientName, unsigned queueLimit,
                                           std::string* error) {
    try {
        return std::make_unique<RtMidiInputImpl>(
            std::make_unique<RtMidiIn>(ToRtMidi(api), clientName, queueLimit));
    } catch (const RtMidiError& e) {
        if (error) *error = e.getMessage();
        return nullptr;
    }
}

std::unique_ptr<MidiOutput> MakeRtMidiOutput(MidiApi api, const std::string& clientName, std::string* error) {
    try {
        return std::make_unique<RtMidiOutputImpl>(std::make_unique<RtMidiOut>(ToRtMidi(api), clientName));
    } catch (const RtMidiError& e) {
        if (error) *error = e.getMessage();
        return nullptr;
    }
}

} // namespace mirelume::audio
