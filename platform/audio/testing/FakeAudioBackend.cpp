/*
 * Acts as an audio library driven by a shared FakeAudioSystem, where the test sets devices and
 * failures and the backend records what the host asked for. openStream stores the callback,
 * startStream allows it to run, and Pump then calls it on the thread that called Pump. The open
 * and running flags belong to each backend, while the counters and recorded opens sit in the
 * system, shared by the backends made on it.
 */
#include "FakeAudioBackend.h"

#include <thread>

namespace mirelume::audio::testing {

FakeAudioBackend::FakeAudioBackend(std::shared_ptr<FakeAudioSystem> system) : system_(std::move(system)) {
    // Nothing here lowers this counter, so the first backend gets serial 1 and a replacement gets
    // a new number.
    serial_ = ++system_->backendsCreated;
    ++system_->backendsAlive;
}

FakeAudioBackend::~FakeAudioBackend() { --system_->backendsAlive; }

std::vector<unsigned> FakeAudioBackend::getDeviceIds() {
    std::vector<unsigned> ids;
    for (unsigned i = 0; i < system_->devices.size(); ++i) ids.push_back(i);
    return ids;
}

std::optional<AudioDeviceInfo> FakeAudioBackend::getDeviceInfo(unsigned id) {
    if (id >= system_->devices.size()) return std::nullopt;
    return system_->devices[id];
}

AudioResult FakeAudioBackend::openStream(const AudioStreamParameters* output,
                                         const AudioStreamParameters* input, unsigned sampleRate,
                                         unsigned& bufferFrames, AudioCallback callback, void* userData,
                                         const std::string& streamName) {
    // Recorded before the refusal check, so refused attempts show up too.
    ++system_->opens;
    system_->openAttempts.emplace_back(output ? std::optional(*output) : std::nullopt,
                                       input ? std::optional(*input) : std::nullopt);
    if (open_ || (system_->accept && !system_->accept(output, input, sampleRate))) {
        if (errorCallback_)
            errorCallback_(AudioErrorType::InvalidParameter, "fake device refused the stream");
        return kAudioFailed;
    }
    // Passed back through the reference: with 256 asked and 512 forced, the caller's bufferFrames
    // and openedBufferFrames both end at 512.
    if (system_->forcedBufferFrames) bufferFrames = system_->forcedBufferFrames;
    callback_ = callback;
    userData_ = userData;
    inputs_ = input ? input->nChannels : 0;
    outputs_ = output ? output->nChannels : 0;
    system_->openedRate = sampleRate;
    system_->openedBufferFrames = bufferFrames;
    system_->streamName = streamName;
    open_ = true;
    return kAudioOk;
}

AudioResult FakeAudioBackend::startStream() {
    if (!open_ || system_->startFails) return kAudioFailed;
    running_ = true;
    return kAudioOk;
}

AudioResult FakeAudioBackend::stopStream() {
    std::lock_guard lock(pumpMutex_);
    running_ = false;
    return open_ ? kAudioOk : kAudioFailed;
}

AudioResult FakeAudioBackend::abortStream() { return stopStream(); }

void FakeAudioBackend::closeStream() {
    if (system_->onClose) system_->onClose();
    if (system_->closeDelay.count() > 0) std::this_thread::sleep_for(system_->closeDelay);
    running_ = false;
    open_ = false;
    ++system_->closes;
}

int FakeAudioBackend::Pump(double* output, double* input, unsigned frames) {
    std::lock_guard lock(pumpMutex_);
    if (!running_ || !callback_) return -1;
    const int result = callback_(output, input, frames, time_, 0, userData_);
    // Advanced after the callback, which therefore sees the start time of its buffer: 480 frames
    // at 48000 give 0.0, then 0.01.
    time_ += frames / double(system_->openedRate ? system_->openedRate : 48000);
    if (result == 2) running_ = false;
    return result;
}

// Leaves closes and onClose alone, so a test can tell a lost stream from one the host closed.
void FakeAudioBackend::LoseStream(bool closed) {
    std::lock_guard lock(pumpMutex_);
    running_ = false;
    if (closed) open_ = false;
}

void FakeAudioBackend::RaiseError(AudioErrorType type, const std::string& text) {
    if (errorCallback_) errorCallback_(type, text);
}

} // namespace mirelume::audio::testing
