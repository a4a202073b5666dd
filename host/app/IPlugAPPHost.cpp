#include "IPlugAPPHost.h"

#include "SettingsFile.h"
#include "foundation/Folders.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <utility>

namespace iplug {

using mirelume::audio::AudioStreamParameters;
using mirelume::audio::kAudioOk;

namespace {

constexpr int kSubBlock = 64;
constexpr const char* kStreamName = "Mirelume"; // also the JACK client's name
std::atomic<uint64_t> gErrorCallbackCount{0};

// Polls in 10 ms steps against a deadline, so a loaded machine's late wake-ups do not stretch the
// wait beyond its limit.
void WaitUntilSet(const std::atomic<bool>& flag, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!flag.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace

std::unique_ptr<IPlugAPPHost> IPlugAPPHost::sInstance;

std::optional<std::filesystem::path> DefaultSettingsFolder() {
    const foundation::FolderPath folder = foundation::Folders::config();
    if (!folder) return std::nullopt;
    return folder.path;
}

IPlugAPPHost* IPlugAPPHost::Create(Services services) {
    auto host = std::make_unique<IPlugAPPHost>(std::move(services));
    IPlugAPPHost* raw = host.get();
    std::swap(sInstance, host); // the previous instance goes when `host` does, after the swap
    host.reset();
    return raw;
}

IPlugAPPHost::IPlugAPPHost(Services services)
    : mServices(std::move(services)), mStreamWatch(std::make_shared<AudioStreamWatch>()) {
    if (!mServices.messageBox)
        mServices.messageBox = [](const std::string& text, const std::string& title) {
            std::cerr << title << ": " << text << '\n';
        };
    mPlug = mServices.makePlug(this);
}

IPlugAPPHost::~IPlugAPPHost() {
    // The MIDI thread checks this before touching anything.
    mExiting = true;
    CloseAudio();
    if (mMidiIn) mMidiIn->cancelCallback();
    mMidiOutRelay.SetOutput(nullptr);
    if (mMidiOut) mMidiOut->closePort();
    mZeroBuffer.clear();
    mInputPointers.clear();
    mOutputPointers.clear();
    mMidiIn.reset();
    mMidiOut.reset();
    mDAC.reset();
    mLifetime.reset();
    mPlug.reset();
}

bool IPlugAPPHost::AudioSettingsInStateAreEqual(const AppState& a, const AppState& b) {
    return a.audioDriverType == b.audioDriverType && a.audioInputDevice == b.audioInputDevice &&
           a.audioOutputDevice == b.audioOutputDevice && a.sampleRate == b.sampleRate &&
           a.bufferSize == b.bufferSize && a.audioInputChannelLeft == b.audioInputChannelLeft &&
           a.audioInputChannelRight == b.audioInputChannelRight &&
           a.audioOutputChannelLeft == b.audioOutputChannelLeft &&
           a.audioOutputChannelRight == b.audioOutputChannelRight;
}

bool IPlugAPPHost::MIDISettingsInStateAreEqual(const AppState& a, const AppState& b) {
    return a.midiInputDevice == b.midiInputDevice && a.midiOutputDevice == b.midiOutputDevice &&
           a.midiInputChannel == b.midiInputChannel && a.midiOutputChannel == b.midiOutputChannel;
}

bool IPlugAPPHost::Init() {
    mPlug->SetHost("standalone", mPlug->PluginVersion());
    if (!InitState()) return false;
    TryToChangeAudioDriverType();
    ProbeAudioIO();
    InitMidi();
    ReopenChangedMidiPorts();
    mPlug->OnParamReset();
    mPlug->OnActivate(true);
    return true;
}

bool IPlugAPPHost::InitState() {
    const std::optional<std::filesystem::path> folder = mServices.settingsFolder();
    if (!folder) return false;
    std::filesystem::path path = *folder / "settings.ini";
    // A path the file layer would have to cut is refused whole.
    if (path.native().size() > kMaxSettingsPathLength) return false;
    std::error_code error;
    mSaveSettings = true;
    if (!std::filesystem::is_directory(*folder, error)) {
        std::filesystem::create_directories(*folder, error);
        if (error || !std::filesystem::is_directory(*folder, error)) return false;
    } else {
        const SettingsLoad load = LoadSettingsFile(path, mState);
        mSaveSettings = load.save;
        if (!load.problem.empty()) mServices.messageBox(load.problem, "Settings");
    }
    mINIPath = std::move(path);
    UpdateINI();
    return true;
}

void IPlugAPPHost::UpdateINI() {
    PublishMidiChannel();
    if (!mINIPath.empty() && mSaveSettings) ReplaceFileAtomically(mINIPath, WriteSettingsText(mState));
}

void IPlugAPPHost::PublishMidiChannel() { mMidiInChannel.store(mState.midiInputChannel); }

bool IPlugAPPHost::TryToChangeAudioDriverType() {
    if (!CloseAudio()) return false;
    mDAC.reset();
    mProbedDevices.reset();
    // Ids name devices of one library object only.
    mDefaultInputDev.reset();
    mDefaultOutputDev.reset();
    if (!NoIO()) {
        mDAC = mServices.makeAudio(mState.audioDriverType);
        if (!mDAC) return false;
        // On the main thread an error answers the call that met it and is printed at once; on the
        // library's threads it is news of the running stream, handed to the main thread's watch.
        mDAC->setErrorCallback(
            [watch = mStreamWatch](mirelume::audio::AudioErrorType type, const std::string& text) {
                if (watch->OnMainThread())
                    IPlugAPPHost::ErrorCallback(type, text);
                else {
                    gErrorCallbackCount.fetch_add(1);
                    watch->Report(text.c_str());
                }
            });
        MidiApiFollowsDriver();
    }
    return true;
}

// JACK audio goes with JACK MIDI, everything else with the ALSA sequencer. A change between the
// two makes new MIDI objects and reopens the stored ports on them.
void IPlugAPPHost::MidiApiFollowsDriver() {
    const auto api = mirelume::audio::MidiApiForDriver(mState.audioDriverType);
    if (api == mMidiApi) return;
    mMidiApi = api;
    // Before the start, and while lost, the next InitMidi takes the new interface.
    if (!mMidiStarted || mMidiLost) return;
    InitMidi();
    ReopenChangedMidiPorts();
}

void IPlugAPPHost::ProbeAudioIO() {
    mAudioInputDevs.clear();
    mAudioOutputDevs.clear();
    mProbedDevices.reset();
    if (!mDAC) return;
    mProbedDevices = mDAC->getDeviceIds();
    for (unsigned id : *mProbedDevices) {
        const auto info = mDAC->getDeviceInfo(id);
        if (!info) continue;
        if (info->inputChannels > 0) mAudioInputDevs.push_back(id);
        if (info->outputChannels > 0) mAudioOutputDevs.push_back(id);
        if (info->isDefaultInput) mDefaultInputDev = id;
        if (info->isDefaultOutput) mDefaultOutputDev = id;
    }
}

std::string IPlugAPPHost::GetAudioDeviceName(unsigned id) {
    if (!mDAC) return {};
    const auto info = mDAC->getDeviceInfo(id);
    if (!info) return {};
    const size_t colon = info->name.find(':');
    return colon == std::string::npos ? info->name : info->name.substr(colon + 1);
}

std::optional<unsigned> IPlugAPPHost::GetAudioDeviceID(const std::string& name) {
    if (!mDAC) return std::nullopt;
    // The ids of the last probe, in the library's order; ids are only valid until the next probe.
    if (!mProbedDevices) ProbeAudioIO();
    for (unsigned id : *mProbedDevices)
        if (GetAudioDeviceName(id) == name) return id;
    return std::nullopt;
}

bool IPlugAPPHost::TryToChangeAudio() {
    if (NoIO()) return true;
    if (!CloseAudio() || !mDAC) return false;
    bool changed = false, failed = false;
    const auto choose = [&](std::string& stored, const std::optional<unsigned>& fallback,
                            const std::vector<unsigned>& list) -> std::optional<unsigned> {
        if (auto id = GetAudioDeviceID(stored)) return id;
        if (fallback) {
            changed = true;
            if (!list.empty()) stored = GetAudioDeviceName(*fallback);
            return fallback;
        }
        failed = true;
        return std::nullopt;
    };
    const std::optional<unsigned> in = choose(mState.audioInputDevice, mDefaultInputDev, mAudioInputDevs);
    const std::optional<unsigned> out = choose(mState.audioOutputDevice, mDefaultOutputDev, mAudioOutputDevs);
    if (changed) UpdateINI();
    if (failed) {
        const std::string text = NoDeviceText() + "Please check the audio settings";
        std::cerr << "Audio not started: " << text << '\n';
        mServices.messageBox(text, "Error");
    }
    if (!in || !out) return false;
    const uint32_t rate = ResolveSystemSampleRate(*in, *out);
    if (rate != mState.sampleRate) {
        mState.sampleRate = rate;
        UpdateINI();
    }
    return InitAudio(*in, *out, rate, mState.bufferSize);
}

uint32_t IPlugAPPHost::ResolveSystemSampleRate(unsigned inputId, unsigned outputId) {
    const uint32_t stored = mState.sampleRate;
    if (!mDAC) return stored ? stored : 44100;
    const auto inInfo = mDAC->getDeviceInfo(inputId).value_or(mirelume::audio::AudioDeviceInfo{});
    const auto outInfo = mDAC->getDeviceInfo(outputId).value_or(mirelume::audio::AudioDeviceInfo{});
    const bool inputNeeded = mPlug->NumInputChannels() > 0 && inInfo.inputChannels > 0;
    const auto supports = [](const mirelume::audio::AudioDeviceInfo& d, uint32_t rate) {
        return std::find(d.sampleRates.begin(), d.sampleRates.end(), rate) != d.sampleRates.end();
    };
    const auto acceptable = [&](uint32_t rate) {
        return rate != 0 && supports(outInfo, rate) && (!inputNeeded || supports(inInfo, rate));
    };
    for (uint32_t rate : {outInfo.preferredSampleRate, inInfo.preferredSampleRate, stored})
        if (acceptable(rate)) return rate;
    for (uint32_t rate : outInfo.sampleRates)
        if (acceptable(rate)) return rate;
    if (outInfo.preferredSampleRate) return outInfo.preferredSampleRate;
    return stored ? stored : 44100;
}

bool IPlugAPPHost::OpenStream(unsigned inputId, unsigned outputId, uint32_t rate, int inputs, int outputs) {
    if (mDAC->isStreamOpen()) mDAC->closeStream();
    AudioStreamParameters out{outputId, unsigned(outputs), 0};
    AudioStreamParameters in{inputId, unsigned(inputs), 0};
    unsigned frames = mBufferSize;
    const bool ok = mDAC->openStream(outputs > 0 ? &out : nullptr, inputs > 0 ? &in : nullptr, rate, frames,
                                     &IPlugAPPHost::AudioCallback, mLifetime.get(), kStreamName) == kAudioOk;
    if (ok) mBufferSize = frames;
    return ok;
}

bool IPlugAPPHost::InitAudio(unsigned inputId, unsigned outputId, uint32_t sampleRate, uint32_t bufferSize) {
    if (!CloseAudio() || !mDAC) return false;
    const int plugInputs = mPlug->NumInputChannels();
    const int plugOutputs = mPlug->NumOutputChannels();
    mLifetime = std::make_shared<AudioCallbackLifetime>();
    mLifetime->host = this;
    mLifetime->outputs = uint32_t(plugOutputs);

    mBufferSize = bufferSize;
    mSubBlockPosition = 0;
    mFirstCallback = 0;
    mSampleRate = sampleRate;
    mAudioEnding = false;
    mAudioDone = false;
    mNumInputsOpened = 0;
    mNumOutputsOpened = 0;
    mUseFifo = false;

    mPlug->PrepareForStream(sampleRate, kSubBlock);

    // A device that will not take stereo input may take mono, or none at all.
    int inputs = plugInputs;
    bool opened = OpenStream(inputId, outputId, sampleRate, inputs, plugOutputs);
    if (!opened && plugInputs >= 2)
        opened = OpenStream(inputId, outputId, sampleRate, inputs = 1, plugOutputs);
    if (!opened && plugInputs >= 1)
        opened = OpenStream(inputId, outputId, sampleRate, inputs = 0, plugOutputs);
    if (!opened) return false;

    mNumInputsOpened = uint32_t(inputs);
    mNumOutputsOpened = uint32_t(plugOutputs);
    mInputPointers.assign(size_t(plugInputs), nullptr);
    mOutputPointers.assign(mNumOutputsOpened, nullptr);
    mZeroBuffer.assign(std::max<size_t>(mBufferSize, kSubBlock), 0.0);
    mFifoIn.assign(size_t(plugInputs) * kSubBlock, 0.0);
    mFifoOut.assign(size_t(plugOutputs) * kSubBlock, 0.0);
    // Whole sub-blocks per device buffer run straight through; anything else through the FIFO.
    mUseFifo = mBufferSize % kSubBlock != 0;

    if (mDAC->startStream() != kAudioOk) return false;
    mActiveState = mState;
    mStreamStarted = true;
    mStreamLost = false;
    mStoppedLooks = 0;
    mErrorsAtStart = mStreamWatch->Count();
    mStreamWatch->TakeText(); // news of an earlier stream is old news
    return true;
}

bool IPlugAPPHost::CloseAudio() {
    mStreamStarted = false; // whatever happens to the stream from here on is our doing
    if (mPendingTeardown) {
        if (!mPendingTeardown->done) return false;
        mDAC = std::move(mPendingTeardown->audio);
        mPendingTeardown.reset();
    }
    if (!mDAC || !mDAC->isStreamOpen()) return true;
    if (mDAC->isStreamRunning()) {
        // Let the callback fade one buffer out.
        mAudioEnding = true;
        WaitUntilSet(mAudioDone, std::chrono::milliseconds(1000));
    }
    if (mLifetime) {
        std::lock_guard lock(mLifetime->mutex);
        mLifetime->host = nullptr;
    }
    auto teardown = std::make_shared<AudioTeardown>();
    teardown->lifetime = std::move(mLifetime);
    teardown->audio = std::move(mDAC);
    std::thread thread([teardown] {
        auto& audio = teardown->audio;
        if (audio->isStreamRunning()) audio->abortStream();
        audio->closeStream();
        if (audio->isStreamOpen()) audio.reset(); // not handed back in an unknown state
        teardown->done = true;
    });
    WaitUntilSet(teardown->done, std::chrono::milliseconds(2000));
    if (teardown->done) {
        thread.join();
        mDAC = std::move(teardown->audio);
        return true;
    }
    mPendingTeardown = std::move(teardown);
    thread.detach();
    return false;
}

// A driver without any device at all is usually a server that is not running, which the user can
// mend without touching the settings.
std::string IPlugAPPHost::NoDeviceText() const {
    if (!mProbedDevices || !mProbedDevices->empty()) return {};
    const unsigned driver = mState.audioDriverType;
    if (driver == unsigned(mirelume::audio::AudioDriver::Jack))
        return "No JACK audio device was found: is the JACK server running?\n"
               "Start it, then press Apply in Preferences.\n";
    const char* name =
        driver < mirelume::audio::kAudioDriverCount ? mirelume::audio::kAudioDriverNames[driver] : "audio";
    return std::string("No ") + name + " audio device was found.\n";
}

bool IPlugAPPHost::WatchAudioStream() {
    if (!mStreamStarted || mStreamLost) return false;
    const bool errored = mStreamWatch->Count() != mErrorsAtStart;
    const bool open = mDAC && mDAC->isStreamOpen();
    const bool running = open && mDAC->isStreamRunning();
    // A stream found open but stopped, with no error reported, may be in a driver's own close of a
    // stream its device dropped: it counts as lost once closed, or after a few looks. (A JACK server
    // that drops the stream is reported at once, and the stream is left for us to close.)
    mStoppedLooks = open && !running ? mStoppedLooks + 1 : 0;
    if (!errored && (running || (open && mStoppedLooks < 4))) return false;

    mStreamStarted = false;
    mStreamLost = true;
    const std::string reason = mStreamWatch->TakeText();
    if (!reason.empty()) std::cerr << "\nerrorCallback: " << reason << "\n\n";
    std::string text;
    if (mState.audioDriverType == unsigned(mirelume::audio::AudioDriver::Jack))
        text = "The JACK audio server was lost: the audio has stopped.\n"
               "Start the server again, then press Apply in Preferences.";
    else
        text = "The audio device was lost: the audio has stopped.\n"
               "Check the device, then press Apply in Preferences.";
    if (!reason.empty()) text += "\n\n(" + reason + ")";
    std::cerr << "Audio stopped: " << text << '\n';
    // JACK MIDI lives on the same server: its objects are gone too, and closing them would talk
    // to a dead connection.
    if (mMidiApi == mirelume::audio::MidiApi::Jack && (mMidiIn || mMidiOut)) AbandonMidi();
    mServices.messageBox(text, "Error");
    return true;
}

void IPlugAPPHost::AbandonMidi() {
    // No callback may reach the host from a port left behind, should its client live on.
    if (mMidiIn) mMidiIn->cancelCallback();
    mMidiOutRelay.SetOutput(nullptr);
    for (mirelume::audio::MidiPort* port : {static_cast<mirelume::audio::MidiPort*>(mMidiIn.get()),
                                            static_cast<mirelume::audio::MidiPort*>(mMidiOut.get())})
        if (port) port->abandon();
    mMidiIn.reset();
    mMidiOut.reset();
    mMidiOpen = {"off", "off"};
    // The lists named the lost server's ports; the next Apply looks again.
    mMidiInNames.clear();
    mMidiOutNames.clear();
    mMidiLost = true;
}

bool IPlugAPPHost::ApplyDevices() {
    if (NoIO()) return true;
    if (mStreamLost && !TryToChangeAudioDriverType()) return false;
    // Devices may have come or gone since the last look (a server started, a card plugged in).
    // The audio side goes first: finding JACK devices opens and closes short-lived clients, which
    // can leave the server's graph stalled while other clients (the MIDI ports') register.
    ProbeAudioIO();
    const bool audio = TryToChangeAudio();
    if (mMidiLost) InitMidi();
    ReopenChangedMidiPorts();
    return audio;
}

void IPlugAPPHost::ErrorCallback(mirelume::audio::AudioErrorType, const std::string& text) {
    gErrorCallbackCount.fetch_add(1);
    std::cerr << "\nerrorCallback: " << text << "\n\n";
}

uint64_t IPlugAPPHost::ErrorCallbackCount() { return gErrorCallbackCount.load(); }

uint32_t IPlugAPPHost::GetOutputLatencyFrames() const {
    long frames = 0;
    if (mDAC && mDAC->isStreamOpen()) frames = mDAC->getStreamLatency();
    uint32_t latency = frames > 0 ? uint32_t(frames) : mBufferSize;
    if (mUseFifo) latency += kSubBlock;
    return latency;
}

double IPlugAPPHost::GetOutputLatencySeconds() const {
    if (mSampleRate <= 0.0) return 0.0;
    return GetOutputLatencyFrames() / mSampleRate;
}

bool IPlugAPPHost::OpenWindow(void* window) { return mPlug->OpenWindow(window); }
void IPlugAPPHost::CloseWindow() { mPlug->CloseWindow(); }

// ---- The device callback (audio thread: no allocation, no waiting, no I/O) ----

void IPlugAPPHost::ApplyFades(double* buffer, unsigned channels, unsigned frames, bool down) {
    if (!buffer || frames == 0) return;
    const double scale = 1.0 / frames;
    for (unsigned c = 0; c < channels; ++c) {
        double* run = buffer + size_t(c) * frames;
        for (unsigned j = 0; j < frames; ++j)
            run[j] *= down ? double(frames - 1 - j) * scale : double(j) * scale;
    }
}

int IPlugAPPHost::AudioCallback(void* outputBuffer, void* inputBuffer, unsigned frames, double, unsigned,
                                void* userData) {
    auto* lifetime = static_cast<AudioCallbackLifetime*>(userData);
    std::unique_lock lock(lifetime->mutex, std::try_to_lock);
    if (!lock.owns_lock() || !lifetime->host) {
        if (outputBuffer) std::memset(outputBuffer, 0, sizeof(double) * frames * lifetime->outputs);
        return 2;
    }
    return lifetime->host->ProcessDeviceBuffer(static_cast<double*>(outputBuffer),
                                               static_cast<double*>(inputBuffer), frames);
}

int IPlugAPPHost::ProcessDeviceBuffer(double* output, double* input, unsigned frames) noexcept {
    const bool ending = mAudioEnding.load();
    const bool fade = mFirstCallback == 0 || ending;
    if (mAudioDone) {
        if (output) std::memset(output, 0, sizeof(double) * frames * mNumOutputsOpened);
    } else {
        if (fade && input) ApplyFades(input, mNumInputsOpened, frames, ending);
        // A device buffer that is not whole sub-blocks (a period change mid-stream included)
        // switches the stream to the FIFO for good, so no frame is lost or repeated.
        if (!mUseFifo.load(std::memory_order_relaxed) && frames % kSubBlock != 0)
            mUseFifo.store(true, std::memory_order_relaxed);
        if (mUseFifo.load(std::memory_order_relaxed))
            RunSubBlocksThroughFifo(output, input, frames);
        else
            RunSubBlocksDirect(output, input, frames);
        if (fade && output) ApplyFades(output, mNumOutputsOpened, frames, ending);
        if (ending) mAudioDone = true;
    }
    mFirstCallback = 1;
    return 0;
}

void IPlugAPPHost::RunSubBlocksDirect(double* output, double* input, unsigned frames) noexcept {
    const size_t numInputs = mInputPointers.size();
    for (unsigned i = 0; i < frames; i += kSubBlock) {
        std::fill_n(mZeroBuffer.data(), kSubBlock, 0.0);
        for (size_t k = 0; k < numInputs; ++k)
            mInputPointers[k] = (input && k < mNumInputsOpened) ? input + k * frames + i : mZeroBuffer.data();
        for (size_t k = 0; k < mOutputPointers.size(); ++k) mOutputPointers[k] = output + k * frames + i;
        mPlug->AppProcess(numInputs ? mInputPointers.data() : nullptr,
                          mOutputPointers.empty() || !output ? nullptr : mOutputPointers.data(), kSubBlock);
    }
}

void IPlugAPPHost::RunSubBlocksThroughFifo(double* output, double* input, unsigned frames) noexcept {
    const size_t numInputs = mInputPointers.size();
    const size_t numOutputs = mOutputPointers.size();
    unsigned i = 0;
    while (i < frames) {
        const unsigned pos = mSubBlockPosition % kSubBlock;
        const unsigned n = std::min(frames - i, unsigned(kSubBlock) - pos);
        for (size_t k = 0; k < numInputs; ++k) {
            double* gathered = mFifoIn.data() + k * kSubBlock + pos;
            if (input && k < mNumInputsOpened)
                std::memcpy(gathered, input + k * frames + i, sizeof(double) * n);
            else
                std::fill_n(gathered, n, 0.0);
        }
        if (output)
            for (size_t k = 0; k < numOutputs; ++k)
                std::memcpy(output + k * frames + i, mFifoOut.data() + k * kSubBlock + pos,
                            sizeof(double) * n);
        i += n;
        mSubBlockPosition += n;
        if (mSubBlockPosition % kSubBlock == 0) {
            mSubBlockPosition = 0;
            for (size_t k = 0; k < numInputs; ++k) mInputPointers[k] = mFifoIn.data() + k * kSubBlock;
            for (size_t k = 0; k < numOutputs; ++k) mOutputPointers[k] = mFifoOut.data() + k * kSubBlock;
            mPlug->AppProcess(numInputs ? mInputPointers.data() : nullptr,
                              numOutputs ? mOutputPointers.data() : nullptr, kSubBlock);
        }
    }
}

// ---- MIDI ports ----

void IPlugAPPHost::InitMidi() {
    if (NoIO()) return;
    mMidiApi = mirelume::audio::MidiApiForDriver(mState.audioDriverType);
    ReleaseMidiRoute(MidiRoute::Input);
    ReleaseMidiRoute(MidiRoute::Output);
    mMidiLost = false;
    mMidiStarted = true;
}

// Lists the ports and opens every route whose open port is not its choice; a port already open as
// chosen stays open, as reopening would cut the connections others made to it. A route about to
// open gets its object before the look, and that object lists the ports: no object is made just
// for the look beside it (on JACK each one is a client joining and leaving the graph).
void IPlugAPPHost::ReopenChangedMidiPorts() {
    if (!mMidiStarted || mMidiLost) return;
    const std::array<std::pair<MidiRoute, const std::string*>, 2> routes = {
        std::pair{MidiRoute::Input, &mState.midiInputDevice},
        std::pair{MidiRoute::Output, &mState.midiOutputDevice}};
    for (const auto& [route, chosen] : routes)
        if (OpenMidiPort(route) != *chosen && *chosen != "off" && !IsMidiStandIn(*chosen))
            MakeMidiRouteObject(route);
    ProbeMidiIO();
    // Copies: selecting may rewrite the stored choice.
    for (const auto& [route, chosen] : routes)
        if (OpenMidiPort(route) != *chosen) SelectMIDIDevice(route, std::string(*chosen));
}

bool IPlugAPPHost::MakeMidiRouteObject(MidiRoute route) {
    const bool input = route == MidiRoute::Input;
    if (input ? HasMidiInput() : HasMidiOutput()) return true;
    std::string error;
    if (input) {
        mMidiIn = mServices.makeMidiInput(mMidiApi, "RtMidi Input Client", 100, &error);
        if (mMidiIn) {
            mMidiIn->setCallback(&IPlugAPPHost::MIDICallback, this);
            // System-exclusive and active sensing pass; MIDI clock and time code do not.
            mMidiIn->ignoreTypes(false, true, false);
        }
    } else {
        mMidiOut = mServices.makeMidiOutput(mMidiApi, "RtMidi Output Client", &error);
    }
    const bool made = input ? HasMidiInput() : HasMidiOutput();
    if (!made) std::cerr << error << '\n';
    return made;
}

// Nothing may reach a released object: the input's callback is cancelled and the output relay
// let go of the port before either is closed.
void IPlugAPPHost::ReleaseMidiRoute(MidiRoute route) {
    if (route == MidiRoute::Input) {
        if (mMidiIn) {
            mMidiIn->cancelCallback();
            mMidiIn->closePort();
        }
        mMidiIn.reset();
    } else {
        mMidiOutRelay.SetOutput(nullptr);
        if (mMidiOut) mMidiOut->closePort();
        mMidiOut.reset();
    }
    mMidiOpen[route == MidiRoute::Input ? 0 : 1] = "off";
}

namespace {
// "off", the virtual port and the ports the route's object lists: the route's own object where it
// is open, else one made for the look and released straight after.
template <typename Port, typename Make>
std::vector<std::string> ListMidiPorts(Port* open, Make make, const char* virtualName) {
    std::string error;
    std::unique_ptr<Port> look;
    if (!open) {
        look = make(&error);
        if (!look) std::cerr << error << '\n';
        open = look.get();
    }
    if (!open) return {};
    std::vector<std::string> names = {"off", virtualName};
    for (unsigned i = 0, n = open->getPortCount(); i < n; ++i) names.push_back(open->getPortName(i));
    return names;
}
} // namespace

void IPlugAPPHost::ProbeMidiIO() {
    if (!mMidiStarted || mMidiLost) return;
    // The looking clients leave one at a time.
    mMidiInNames = ListMidiPorts(
        mMidiIn.get(),
        [&](std::string* error) {
            return mServices.makeMidiInput(mMidiApi, "RtMidi Input Client", 100, error);
        },
        "virtual input");
    mMidiOutNames = ListMidiPorts(
        mMidiOut.get(),
        [&](std::string* error) { return mServices.makeMidiOutput(mMidiApi, "RtMidi Output Client", error); },
        "virtual output");
}

int IPlugAPPHost::GetMIDIPortNumber(MidiRoute route, const std::string& name) const {
    if (name == "off") return 0;
    if (name == (route == MidiRoute::Input ? "virtual input" : "virtual output")) return 1;
    const std::vector<std::string>& names = route == MidiRoute::Input ? mMidiInNames : mMidiOutNames;
    for (size_t i = 2; i < names.size(); ++i)
        if (names[i] == name) return int(i);
    return -1;
}

bool IPlugAPPHost::SelectMIDIDevice(MidiRoute route, std::string name) {
    if (!mMidiStarted || mMidiLost) return false;
    const bool input = route == MidiRoute::Input;
    int number = GetMIDIPortNumber(route, name);
    if (number < 0) {
        // A port that is absent now (a keyboard unplugged, a server not started yet) may be back
        // at the next start or the next Apply: the user's choice stays, and nothing is opened.
        // Only the stand-ins a settings file without the key gives are no choice at all.
        if (IsMidiStandIn(name)) {
            (input ? mState.midiInputDevice : mState.midiOutputDevice) = "off";
            UpdateINI();
        }
        number = 0;
    }
    if (number == 0) {
        ReleaseMidiRoute(route);
        return true;
    }
    // The MIDI-output thread must not send while its port is being closed or reopened.
    if (!input) mMidiOutRelay.SetOutput(nullptr);
    if (!MakeMidiRouteObject(route)) {
        mMidiOpen[input ? 0 : 1] = "off";
        return false;
    }
    mirelume::audio::MidiPort* port =
        input ? static_cast<mirelume::audio::MidiPort*>(mMidiIn.get()) : mMidiOut.get();
    port->closePort();
    const bool opened = number == 1
                            ? port->openVirtualPort(input ? "To Mirelume" : "From Mirelume")
                            : port->openPort(unsigned(number - 2), input ? "RtMidi Input" : "RtMidi Output");
    // A route that did not open is off, and keeps no object; the choice stays for the next Apply.
    if (!opened) {
        ReleaseMidiRoute(route);
        return true;
    }
    mMidiOpen[input ? 0 : 1] = name;
    if (!input) mMidiOutRelay.SetOutput(mMidiOut.get());
    return true;
}

void IPlugAPPHost::MIDICallback(double, std::vector<unsigned char>* message, void* userData) {
    auto* host = static_cast<IPlugAPPHost*>(userData);
    if (!host || !message || message->empty() || host->mExiting.load()) return;
    const std::vector<unsigned char>& m = *message;
    if (m.size() <= 3) {
        const uint32_t channel = host->mMidiInChannel.load(std::memory_order_relaxed);
        if (channel != 0 && m[0] < 0xF0 && uint32_t(m[0] & 0x0F) + 1 != channel) return;
        host->mPlug->QueueMidiMessage(m[0], m.size() > 1 ? m[1] : 0, m.size() > 2 ? m[2] : 0);
    } else if (m.size() <= 512) {
        host->mPlug->QueueSysEx(m.data(), m.size());
    }
}

} // namespace iplug
