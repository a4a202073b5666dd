#pragma once
// The standalone application's host: it owns the plug-in object, keeps the audio and MIDI settings
// in the settings file, opens the audio device through the audio library and the MIDI ports
// through the MIDI library, and drives the plug-in from the device callback in 64-frame
// sub-blocks.
#include "AppHostedPlug.h"
#include "AppState.h"
#include "AudioStreamWatch.h"
#include "MidiOutputRelay.h"
#include "audio/AudioBackend.h"
#include "audio/MidiBackend.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace iplug {

// The buffer sizes offered in the preferences.
inline constexpr std::array<const char*, 11> kBufferSizeOptions = {
    "32", "64", "96", "128", "192", "256", "512", "1024", "2048", "4096", "8192"};

// Where the settings file lives: the product's configuration folder ("$XDG_CONFIG_HOME/Mirelume",
// else "~/.config/Mirelume"); nullopt when there is no home folder to build it from.
std::optional<std::filesystem::path> DefaultSettingsFolder();

class IPlugAPPHost {
public:
    using AppState = iplug::AppState;
    enum class MidiRoute { Input, Output };

    // Everything the host reaches outside itself, so tests can replace each piece.
    struct Services {
        std::function<std::unique_ptr<AppHostedPlug>(IPlugAPPHost*)> makePlug;
        std::function<std::unique_ptr<mirelume::audio::AudioBackend>(unsigned driver)> makeAudio =
            mirelume::audio::MakeRtAudioBackend;
        std::function<std::unique_ptr<mirelume::audio::MidiInput>(mirelume::audio::MidiApi,
                                                                  const std::string&, unsigned, std::string*)>
            makeMidiInput = mirelume::audio::MakeRtMidiInput;
        std::function<std::unique_ptr<mirelume::audio::MidiOutput>(mirelume::audio::MidiApi,
                                                                   const std::string&, std::string*)>
            makeMidiOutput = mirelume::audio::MakeRtMidiOutput;
        // The application shows a message box (text, title); without a window it goes to standard error.
        std::function<void(const std::string& text, const std::string& title)> messageBox;
        std::function<std::optional<std::filesystem::path>()> settingsFolder = DefaultSettingsFolder;
    };

    // Shared between the host and the running stream; the callback reaches the host only through it.
    struct AudioCallbackLifetime {
        std::mutex mutex;
        IPlugAPPHost* host = nullptr;
        uint32_t outputs = 0;
    };

    // Shared between the closing code and the teardown thread, so an abandoned teardown can finish
    // after the main thread has moved on.
    struct AudioTeardown {
        std::shared_ptr<AudioCallbackLifetime> lifetime;
        std::unique_ptr<mirelume::audio::AudioBackend> audio;
        std::atomic<bool> done{false};
    };

    static std::unique_ptr<IPlugAPPHost> sInstance;
    // Makes a host the instance; a previous instance is destroyed after the replacement.
    static IPlugAPPHost* Create(Services services);

    explicit IPlugAPPHost(Services services);
    ~IPlugAPPHost();
    IPlugAPPHost(const IPlugAPPHost&) = delete;
    IPlugAPPHost& operator=(const IPlugAPPHost&) = delete;

    bool Init();
    bool InitState();
    void UpdateINI();

    bool TryToChangeAudioDriverType();
    void ProbeAudioIO();
    bool TryToChangeAudio();
    bool InitAudio(unsigned inputId, unsigned outputId, uint32_t sampleRate, uint32_t bufferSize);
    bool CloseAudio();
    uint32_t ResolveSystemSampleRate(unsigned inputId, unsigned outputId);
    std::string GetAudioDeviceName(unsigned id);
    std::optional<unsigned> GetAudioDeviceID(const std::string& name);

    // Starts MIDI on the interface that goes with the audio driver, with no route open. A route's
    // port object exists only while the route is open: on JACK every client is woken each period,
    // so an object kept for a route that is "off" costs CPU for nothing.
    void InitMidi();
    // Lists the ports, through the open routes' objects or through objects made for the look and
    // released after it. A list stays empty when its object cannot be made.
    void ProbeMidiIO();
    int GetMIDIPortNumber(MidiRoute route, const std::string& name) const;
    bool SelectMIDIDevice(MidiRoute route, std::string name);
    // The names a settings file without a MIDI device key gives: stand-ins, not a user's choice.
    static bool IsMidiStandIn(const std::string& name) { return name == "no input" || name == "no output"; }
    // The port a route has open now ("off" when none); it differs from the stored choice while
    // that port is absent.
    const std::string& OpenMidiPort(MidiRoute route) const {
        return mMidiOpen[route == MidiRoute::Input ? 0 : 1];
    }

    // Main thread, called regularly while the window is up: finds a running stream that the audio
    // library has lost (its error callback spoke from its own threads, or the stream stopped or
    // closed without us) and tells the user once. True when it found the loss on this call.
    bool WatchAudioStream();
    bool AudioStreamLost() const { return mStreamLost; }
    // Whether a started stream is there for WatchAudioStream to look after.
    bool AudioStreamWatched() const { return mStreamStarted && !mStreamLost; }
    // What the preferences' Apply does: finds the devices and ports again, opens the chosen audio
    // devices and reopens every MIDI route whose chosen port is not the one open. After a lost
    // stream the audio and JACK MIDI library objects are made anew, as their connection to the
    // server died with it. True when the audio stream runs.
    bool ApplyDevices();

    bool OpenWindow(void* window);
    void CloseWindow();

    uint32_t GetOutputLatencyFrames() const;
    double GetOutputLatencySeconds() const;

    // The plug-in's MIDI output, on the audio thread: queued for the MIDI-output thread.
    bool SendMidiFromPlugin(const uint8_t* bytes, size_t size) noexcept {
        return mMidiOutRelay.Push(bytes, size);
    }

    static bool AudioSettingsInStateAreEqual(const AppState& a, const AppState& b);
    static bool MIDISettingsInStateAreEqual(const AppState& a, const AppState& b);
    static int AudioCallback(void* outputBuffer, void* inputBuffer, unsigned frames, double streamTime,
                             unsigned status, void* userData);
    static void MIDICallback(double timeDelta, std::vector<unsigned char>* message, void* userData);
    static void ErrorCallback(mirelume::audio::AudioErrorType type, const std::string& text);
    // How often the audio library has reported an error in this process.
    static uint64_t ErrorCallbackCount();
    static void ApplyFades(double* buffer, unsigned channels, unsigned frames, bool down);

    // Settings: the current ones, the copy taken when the preferences dialog opened, and those of
    // the running stream.
    AppState mState, mTempState, mActiveState;

    // The MIDI input channel as the MIDI thread sees it follows the settings at every UpdateINI;
    // the preferences dialog sets it here to make a change take effect at once.
    void SetMidiInputChannel(uint32_t channel) {
        mState.midiInputChannel = channel;
        PublishMidiChannel();
    }

    void SetNoIO(bool noIO) { mNoIO = noIO; }
    void SetScreenshotPath(std::string path) { mScreenshotPath = std::move(path); }
    bool NoIO() const { return mNoIO || !mScreenshotPath.empty(); }
    const std::string& ScreenshotPath() const { return mScreenshotPath; }

    AppHostedPlug* GetPlug() const { return mPlug.get(); }
    const std::filesystem::path& SettingsPath() const { return mINIPath; }
    const std::vector<std::string>& MidiInputNames() const { return mMidiInNames; }
    const std::vector<std::string>& MidiOutputNames() const { return mMidiOutNames; }
    const std::vector<unsigned>& AudioInputIds() const { return mAudioInputDevs; }
    const std::vector<unsigned>& AudioOutputIds() const { return mAudioOutputDevs; }
    mirelume::audio::AudioBackend* GetAudio() const { return mDAC.get(); }
    // Whether a route's port object exists (only while the route is open).
    bool HasMidiInput() const { return mMidiIn != nullptr; }
    bool HasMidiOutput() const { return mMidiOut != nullptr; }
    // Whether the last look found the MIDI system: the preferences offer the ports only then.
    bool MidiPortsListed() const { return !mMidiInNames.empty() && !mMidiOutNames.empty(); }
    MidiOutputRelay& MidiOutRelay() { return mMidiOutRelay; }
    uint32_t InputChannelsOpened() const { return mNumInputsOpened; }
    uint32_t OutputChannelsOpened() const { return mNumOutputsOpened; }
    uint32_t BufferSize() const { return mBufferSize; }
    double SampleRate() const { return mSampleRate; }

private:
    int ProcessDeviceBuffer(double* output, double* input, unsigned frames) noexcept;
    void RunSubBlocksDirect(double* output, double* input, unsigned frames) noexcept;
    void RunSubBlocksThroughFifo(double* output, double* input, unsigned frames) noexcept;
    void MidiApiFollowsDriver();
    void PublishMidiChannel();
    void ReopenChangedMidiPorts();
    bool MakeMidiRouteObject(MidiRoute route);
    void ReleaseMidiRoute(MidiRoute route);
    void AbandonMidi();
    std::string NoDeviceText() const;
    bool OpenStream(unsigned inputId, unsigned outputId, uint32_t rate, int inputs, int outputs);

    Services mServices;
    std::unique_ptr<AppHostedPlug> mPlug;
    std::shared_ptr<AudioCallbackLifetime> mLifetime;
    std::unique_ptr<mirelume::audio::AudioBackend> mDAC;
    std::shared_ptr<AudioTeardown> mPendingTeardown;
    std::unique_ptr<mirelume::audio::MidiInput> mMidiIn;
    std::unique_ptr<mirelume::audio::MidiOutput> mMidiOut;
    mirelume::audio::MidiApi mMidiApi = mirelume::audio::MidiApi::AlsaSequencer;
    MidiOutputRelay mMidiOutRelay;

    std::filesystem::path mINIPath;
    // False while the settings file can be neither read nor kept aside: it is then left alone.
    bool mSaveSettings = true;
    double mSampleRate = 44100.0;
    uint32_t mBufferSize = 512;
    uint32_t mFirstCallback = 0;
    uint32_t mSubBlockPosition = 0;
    uint32_t mNumInputsOpened = 0;
    uint32_t mNumOutputsOpened = 0;
    std::vector<double> mZeroBuffer;
    std::vector<double*> mInputPointers;
    std::vector<double*> mOutputPointers;
    // Device buffers that are not whole sub-blocks pass through these: one sub-block of input
    // gathered, one of output delivered, so exactly 64 frames of added latency.
    std::vector<double> mFifoIn, mFifoOut;
    std::atomic<bool> mUseFifo{false};

    std::vector<unsigned> mAudioInputDevs, mAudioOutputDevs;
    std::optional<std::vector<unsigned>> mProbedDevices; // every id of the last probe
    std::optional<unsigned> mDefaultInputDev, mDefaultOutputDev;
    std::vector<std::string> mMidiInNames, mMidiOutNames;
    std::array<std::string, 2> mMidiOpen{"off", "off"}; // input, output

    // The running stream as the main thread knows it: started by us and not yet closed by us.
    std::shared_ptr<AudioStreamWatch> mStreamWatch;
    bool mStreamStarted = false;
    bool mStreamLost = false;
    uint64_t mErrorsAtStart = 0;
    int mStoppedLooks = 0;     // looks that found the stream open but stopped
    bool mMidiLost = false;    // the MIDI objects went with the audio server
    bool mMidiStarted = false; // InitMidi ran (never with --no-io): the routes may open

    std::atomic<bool> mExiting{false};
    std::atomic<bool> mAudioEnding{false};
    std::atomic<bool> mAudioDone{false};
    std::atomic<uint32_t> mMidiInChannel{0};
    bool mNoIO = false;
    std::string mScreenshotPath;
};

} // namespace iplug
