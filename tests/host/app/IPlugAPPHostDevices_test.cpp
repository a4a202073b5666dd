// Start-up, the settings file and the choice of devices and rates, over fake libraries.
#include "FakePlug.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace apphost_testing {
namespace {

using iplug::IPlugAPPHost;

// Drives the host through fakes that stand in for the audio and MIDI libraries and checks the
// outcome in three places: the host's state, the settings file and what the fakes recorded. The
// usual path is to fill a rig with devices and perhaps a settings file, let Make build the host,
// call Init to read the settings, then TryToChangeAudio to resolve devices and open the stream.
// Devices and settings have to be in place before Init, since that is when they are read. The text
// below is compared byte for byte, so section order, key order and default values all count.
const std::string kFreshFile =
    "[audio]\ndriver=0\nindev=Built-in Input\noutdev=Built-in Output\nin1=1\nin2=2\n"
    "out1=1\nout2=2\nbuffer=512\nsr=44100\n\n[midi]\nindev=off\noutdev=off\n"
    "inchan=0\noutchan=0\n";

// Puts an environment variable back as it was when the scope ends, also when a failed ASSERT
// leaves the test early. It keeps the name by pointer, so the name must outlive the object; string
// literals do.
class ScopedEnv {
public:
    explicit ScopedEnv(const char* name) : name_(name) {
        // The value is copied because a later setenv or unsetenv may invalidate the pointer getenv
        // returned. If the variable was not set, old_ stays empty and the destructor unsets it
        // rather than leaving an empty value.
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // Null removes the variable, which differs from setting it to an empty string.
    void Set(const char* value) { value ? setenv(name_, value, 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(AppHostSettings, NoIoStartCreatesTheFolderAndWritesTheFullFile) {
    ScopedEnv xdg("XDG_CONFIG_HOME");
    // The process id keeps test processes running at the same time out of each other's folder.
    const auto root = std::filesystem::temp_directory_path() / ("apphost-xdg-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    // Only the root is made here; the Mirelume folder below it is left for the host to create.
    std::filesystem::create_directories(root);
    xdg.Set(root.c_str());

    HostRig rig;
    auto services = rig.Services();
    // Replaces the rig's own folder with the real lookup, so that XDG_CONFIG_HOME set above
    // decides where the file goes.
    services.settingsFolder = iplug::DefaultSettingsFolder;
    IPlugAPPHost host(std::move(services));
    // Has to come before Init, which would otherwise create the audio library object that the
    // check on backends rules out.
    host.SetNoIO(true);
    ASSERT_TRUE(host.Init());
    EXPECT_TRUE(host.TryToChangeAudio());
    EXPECT_EQ(iplug::ReadWholeFile(root / "Mirelume" / "settings.ini").value_or(""), kFreshFile);
    EXPECT_EQ(rig.plug.hostName, "standalone");
    EXPECT_EQ(rig.plug.paramResets, 1);
    EXPECT_EQ(rig.plug.activations, 1);
    EXPECT_TRUE(rig.backends.empty()) << "no device is touched without I/O";
    std::filesystem::remove_all(root);
}

// An absolute XDG_CONFIG_HOME wins; an unset or relative one falls back to .config under HOME. So
// "relative/cfg" with HOME "/h" gives "/h/.config/Mirelume", while "/x/cfg" gives
// "/x/cfg/Mirelume".
TEST(AppHostSettings, SettingsFolderFollowsTheEnvironment) {
    ScopedEnv xdg("XDG_CONFIG_HOME"), home("HOME");
    struct Case {
        const char* xdg;
        const char* home;
        std::optional<std::string> folder;
    };
    for (const Case& c :
         {Case{nullptr, "/h", "/h/.config/Mirelume"}, Case{"relative/cfg", "/h", "/h/.config/Mirelume"},
          Case{"/x/cfg", "/h", "/x/cfg/Mirelume"}}) {
        xdg.Set(c.xdg);
        home.Set(c.home);
        const auto folder = iplug::DefaultSettingsFolder();
        EXPECT_EQ(folder ? std::optional(folder->string()) : std::nullopt, c.folder);
    }
}

// Missing MIDI names are written as "no input" and "no output". A host without MIDI objects leaves
// them so, while one that has port lists resets these placeholders to "off" in both the file and
// its state.
TEST(AppHostSettings, EmptyMidiSectionIsRewrittenThenResetWhenPortsExist) {
    HostRig rig;
    rig.WriteSettings("[audio]\ndriver=2\n[midi]\n");
    ASSERT_TRUE(rig.Make(true).Init());
    EXPECT_NE(rig.Settings().find("[midi]\nindev=no input\noutdev=no output\n"), std::string::npos);

    HostRig withPorts;
    withPorts.WriteSettings("[audio]\ndriver=2\n[midi]\n");
    ASSERT_TRUE(withPorts.Make().Init());
    EXPECT_NE(withPorts.Settings().find("[midi]\nindev=off\noutdev=off\n"), std::string::npos);
    EXPECT_EQ(withPorts.host->mState.midiInputDevice, "off");
}

TEST(AppHostSettings, UncreatableOrOverlongFolderFailsInitButTheHostStaysUsable) {
    HostRig rig;
    auto services = rig.Services();
    // Directories cannot be created under /proc, even by root, so this fails whichever user runs
    // the tests.
    services.settingsFolder = [] { return std::optional<std::filesystem::path>("/proc/no-such/Mirelume"); };
    IPlugAPPHost host(std::move(services));
    EXPECT_FALSE(host.Init());
    EXPECT_FALSE(host.TryToChangeAudio()) << "no audio library object was made";
    EXPECT_EQ(rig.plug.activations, 0);

    HostRig longRig;
    auto longServices = longRig.Services();
    const auto deep = longRig.folder / std::string(2100, 'd');
    longServices.settingsFolder = [deep] { return std::optional(deep); };
    IPlugAPPHost longHost(std::move(longServices));
    EXPECT_FALSE(longHost.InitState());
    EXPECT_FALSE(std::filesystem::exists(deep));
}

// "hw:HDA Intel PCH,0" becomes "HDA Intel PCH,0", and a name without a colon stays whole. "system"
// and "other:system" both shorten to "system", so a lookup by name finds id 2 and never id 3.
TEST(AppHostDevices, NamesDropTheTextUpToTheFirstColonAndTheFirstDeviceWinsATie) {
    HostRig rig;
    rig.audio->devices = {
        Device("hw:HDA Intel PCH,0", 2, 2, {44100}, 44100), Device("Vendor: Speakers", 0, 2, {44100}, 44100),
        Device("system", 2, 2, {48000}, 48000), Device("other:system", 2, 2, {48000}, 48000)};
    auto& host = rig.Make();
    ASSERT_TRUE(host.Init());
    EXPECT_EQ(host.GetAudioDeviceName(0), "HDA Intel PCH,0");
    EXPECT_EQ(host.GetAudioDeviceName(1), " Speakers");
    EXPECT_EQ(host.GetAudioDeviceName(2), "system");
    EXPECT_EQ(host.GetAudioDeviceID("system"), 2u);
    // Lookup compares the whole shortened name: the space after the colon in "Vendor: Speakers"
    // belongs to it, so the name without that space finds nothing.
    EXPECT_EQ(host.GetAudioDeviceID("Speakers"), std::nullopt);
    // Device 1 has no input channels and is left out; the ids stay positions in the full device
    // list, not in the filtered one.
    EXPECT_EQ(host.AudioInputIds(), (std::vector<unsigned>{0, 2, 3}));
    EXPECT_EQ(host.AudioOutputIds(), (std::vector<unsigned>{0, 1, 2, 3}));

    // A leading space has to survive the trip through the file. It is written inside quotes, and a
    // second host reading the same folder gets it back; without it the stored name would no longer
    // match the device.
    host.mState.audioOutputDevice = host.GetAudioDeviceName(1);
    host.UpdateINI();
    EXPECT_NE(rig.Settings().find("outdev=\" Speakers\"\n"), std::string::npos);
    IPlugAPPHost again(rig.Services());
    ASSERT_TRUE(again.InitState());
    EXPECT_EQ(again.mState.audioOutputDevice, " Speakers");
}

// The rig has no settings file, so the state starts with the "Built-in" names, which match neither
// device. Each direction then takes the device flagged as its default, silently, and the names
// found replace the stored ones in the file.
TEST(AppHostDevices, MissingStoredDeviceFallsBackToTheDefaultAndIsRewritten) {
    HostRig rig;
    rig.audio->devices = {Device("pulse:Monitor of Null Output", 2, 0, {44100, 48000}, 44100, true, false),
                          Device("pulse:Null Output", 0, 2, {44100, 48000}, 44100, false, true)};
    auto& host = rig.Make();
    ASSERT_TRUE(host.Init());
    ASSERT_TRUE(host.TryToChangeAudio());
    EXPECT_EQ(host.mState.audioInputDevice, "Monitor of Null Output");
    EXPECT_EQ(host.mState.audioOutputDevice, "Null Output");
    EXPECT_NE(rig.Settings().find("indev=Monitor of Null Output\noutdev=Null Output\n"), std::string::npos);
    EXPECT_TRUE(rig.messages.empty());
    // After a successful change the active state equals the requested one.
    EXPECT_EQ(host.mActiveState, host.mState);
    EXPECT_EQ(rig.audio->streamName, "Mirelume");
}

TEST(AppHostDevices, NoDeviceAndNoDefaultShowsOneMessageAndStartsNothing) {
    HostRig rig;
    // Neither default flag is given, so the card is not picked although it could serve both
    // directions.
    rig.audio->devices = {Device("Card", 2, 2, {44100}, 44100)};
    auto& host = rig.Make();
    ASSERT_TRUE(host.Init());
    EXPECT_FALSE(host.TryToChangeAudio());
    ASSERT_EQ(rig.messages.size(), 1u);
    EXPECT_EQ(rig.messages[0],
              (std::pair<std::string, std::string>("Please check the audio settings", "Error")));
    EXPECT_EQ(rig.audio->opens, 0);
}

// The order of preference is the output's preferred rate, the input's preferred rate, the stored
// rate, then the first of the output's rates, each only if both devices list it. In the fourth
// case 96000 is passed over because the input lacks it, and 48000 wins over 44100 because the
// output's order counts. With no shared rate the output's 96000 is used, and with no rates at all
// 44100.
TEST(AppHostDevices, SampleRateChoice) {
    struct Case {
        const char* what;
        std::vector<unsigned> outRates, inRates;
        unsigned outPreferred, inPreferred, stored, expected;
    };
    const Case cases[] = {
        {"output preferred accepted", {44100, 48000}, {44100, 48000}, 48000, 44100, 96000, 48000},
        {"only the input's preferred accepted", {44100, 48000}, {44100, 48000}, 96000, 44100, 48000, 44100},
        {"only the stored rate", {44100, 88200}, {44100, 88200}, 96000, 32000, 88200, 88200},
        {"first shared rate of the output",
         {96000, 48000, 44100},
         {44100, 48000},
         192000,
         192000,
         22050,
         48000},
        {"no shared rate", {96000}, {44100}, 96000, 44100, 22050, 96000},
        {"nothing at all", {}, {}, 0, 0, 0, 44100},
    };
    for (const Case& c : cases) {
        HostRig rig;
        rig.audio->devices = {Device("in", 2, 0, c.inRates, c.inPreferred, true),
                              Device("out", 0, 2, c.outRates, c.outPreferred, false, true)};
        auto& host = rig.Make();
        ASSERT_TRUE(host.Init());
        // Set after Init, which would otherwise overwrite it with the rate from the settings.
        host.mState.sampleRate = c.stored;
        EXPECT_EQ(host.ResolveSystemSampleRate(0, 1), c.expected) << c.what;
    }
    // Without I/O the stored rate is returned as it is, even an unusual 22050; zero means none is
    // stored and gives 44100.
    HostRig none;
    auto& host = none.Make(true);
    ASSERT_TRUE(host.Init());
    host.mState.sampleRate = 22050;
    EXPECT_EQ(host.ResolveSystemSampleRate(0, 1), 22050u);
    host.mState.sampleRate = 0;
    EXPECT_EQ(host.ResolveSystemSampleRate(0, 1), 44100u);
}

// The file asks for 44100 and 512 frames, but the device offers only 48000 and the library imposes
// 256. What was really opened has to win, in the host as well as in the file, or later latency
// figures would be wrong: 768 frames at 48000 are 16 ms.
TEST(AppHostDevices, JackLikeDeviceOpensAtTheServerRateAndTheFileFollows) {
    HostRig rig;
    rig.audio->devices = {Device("system", 2, 2, {48000}, 48000, true, true)};
    rig.audio->forcedBufferFrames = 256;
    rig.audio->latency = 768;
    rig.WriteSettings("[audio]\ndriver=2\nindev=system\noutdev=system\nsr=44100\nbuffer=512\n");
    auto& host = rig.Make();
    ASSERT_TRUE(host.Init());
    ASSERT_TRUE(host.TryToChangeAudio());
    EXPECT_EQ(rig.audio->openedRate, 48000u);
    EXPECT_NE(rig.Settings().find("sr=48000\n"), std::string::npos);
    EXPECT_EQ(host.BufferSize(), 256u) << "the library's size is the one used";
    // The plug-in is prepared for blocks of 64 frames, not for the device's 256.
    EXPECT_EQ(rig.plug.preparedBlock, 64);
    EXPECT_EQ(rig.plug.preparedRate, 48000.0);
    EXPECT_EQ(host.GetOutputLatencyFrames(), 768u);
    EXPECT_DOUBLE_EQ(host.GetOutputLatencySeconds(), 768.0 / 48000.0);
}

// Init is not called, so the default 512 frames and 44100 Hz apply, about 11.6 ms.
TEST(AppHostDevices, LatencyBeforeAnyStreamIsTheBufferSize) {
    HostRig rig;
    auto& host = rig.Make(true);
    EXPECT_EQ(host.GetOutputLatencyFrames(), 512u);
    EXPECT_DOUBLE_EQ(host.GetOutputLatencySeconds(), 512.0 / 44100.0);
}

TEST(AppHostDevices, OpenFallsBackToOneInputThenNone) {
    for (unsigned acceptedInputs : {1u, 0u}) {
        HostRig rig;
        rig.audio->devices = {Device("system", 2, 2, {48000}, 48000, true, true)};
        rig.audio->forcedBufferFrames = 64;
        // Refuses any open with more inputs than allowed; a null input parameter block counts as
        // zero inputs.
        rig.audio->accept = [acceptedInputs](const AudioStreamParameters*, const AudioStreamParameters* in,
                                             unsigned) { return (in ? in->nChannels : 0) <= acceptedInputs; };
        std::vector<double> secondInput;
        rig.plug.render = [&](double** in, double** out, int frames) {
            // The plug-in is handed two input channels however many were opened, so in[1] can be
            // read here even when the device has none; it must then be silent.
            secondInput.assign(in[1], in[1] + frames);
            for (int i = 0; i < frames; ++i) out[0][i] = out[1][i] = in[0][i];
        };
        auto& host = rig.Make();
        ASSERT_TRUE(host.Init());
        ASSERT_TRUE(host.TryToChangeAudio());
        // Refused attempts count too: two inputs then one makes 2 opens, and two, one, none makes
        // 3.
        EXPECT_EQ(rig.audio->opens, 3 - int(acceptedInputs));
        EXPECT_EQ(host.InputChannelsOpened(), acceptedInputs);
        EXPECT_EQ(rig.Backend().OpenedInputs(), acceptedInputs);

        // The output starts at -1, a value the render function never produces here, so a sample
        // left unwritten would show.
        std::vector<double> input(64 * acceptedInputs, 1.0), output(128, -1.0);
        rig.Backend().Pump(output.data(), acceptedInputs ? input.data() : nullptr, 64);
        EXPECT_EQ(secondInput, std::vector<double>(64, 0.0));
        std::fill(input.begin(), input.end(), 1.0); // the first buffer's fade-in scaled it in place
        rig.Backend().Pump(output.data(), acceptedInputs ? input.data() : nullptr, 64);
        EXPECT_EQ(output[10], acceptedInputs ? 1.0 : 0.0);
    }
}

TEST(AppHostDevices, ErrorsFromTheLibraryGoToStandardErrorOnly) {
    HostRig rig;
    rig.audio->devices = {Device("system", 2, 2, {48000}, 48000, true, true)};
    auto& host = rig.Make();
    ASSERT_TRUE(host.Init());
    // The counter is static and shared by all hosts in the process, so only its increase is
    // checked.
    const uint64_t before = IPlugAPPHost::ErrorCallbackCount();
    ::testing::internal::CaptureStderr();
    rig.Backend().RaiseError(AudioErrorType::DriverError, "device went away");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "\nerrorCallback: device went away\n\n");
    EXPECT_EQ(IPlugAPPHost::ErrorCallbackCount(), before + 1);
    EXPECT_TRUE(rig.messages.empty());
}

// A driver number outside the list does not fail Init; it leaves the host without an audio object,
// and only the attempt to change audio reports failure.
TEST(AppHostDevices, DriverOutsideTheListMakesNoLibraryObject) {
    HostRig rig;
    rig.WriteSettings("[audio]\ndriver=7\n");
    auto& host = rig.Make();
    ASSERT_TRUE(host.Init());
    EXPECT_EQ(host.GetAudio(), nullptr);
    EXPECT_FALSE(host.TryToChangeAudio());
}

TEST(AppHostDevices, SettingsComparisonsLookOnlyAtTheirOwnGroup) {
    using S = iplug::AppState;
    const S base;
    // Each entry changes one field and says whether it belongs to the audio group (true) or the
    // MIDI group (false). The new value must differ from the default, or the comparisons would see
    // no change. A new settings field needs an entry here.
    const std::vector<std::pair<void (*)(S&), bool>> audioChanges = {
        {[](S& s) { s.audioDriverType = 2; }, true},
        {[](S& s) { s.audioInputDevice = "x"; }, true},
        {[](S& s) { s.audioOutputDevice = "x"; }, true},
        {[](S& s) { s.sampleRate = 48000; }, true},
        {[](S& s) { s.bufferSize = 64; }, true},
        {[](S& s) { s.audioInputChannelLeft = 3; }, true},
        {[](S& s) { s.audioInputChannelRight = 3; }, true},
        {[](S& s) { s.audioOutputChannelLeft = 3; }, true},
        {[](S& s) { s.audioOutputChannelRight = 3; }, true},
        {[](S& s) { s.midiInputDevice = "x"; }, false},
        {[](S& s) { s.midiOutputDevice = "x"; }, false},
        {[](S& s) { s.midiInputChannel = 3; }, false},
        {[](S& s) { s.midiOutputChannel = 3; }, false},
    };
    for (size_t i = 0; i < audioChanges.size(); ++i) {
        S changed = base;
        audioChanges[i].first(changed);
        // Exactly one of the two group comparisons may notice the change, while operator== must
        // notice it whichever group it is in.
        EXPECT_EQ(IPlugAPPHost::AudioSettingsInStateAreEqual(base, changed), !audioChanges[i].second) << i;
        EXPECT_EQ(IPlugAPPHost::MIDISettingsInStateAreEqual(base, changed), audioChanges[i].second) << i;
        EXPECT_FALSE(base == changed);
    }
}

TEST(AppHostDevices, CreateReplacesTheInstanceAndDestroysThePreviousOneAfterwards) {
    HostRig first, second;
    IPlugAPPHost* a = IPlugAPPHost::Create(first.Services());
    EXPECT_EQ(IPlugAPPHost::sInstance.get(), a);
    IPlugAPPHost* b = IPlugAPPHost::Create(second.Services());
    EXPECT_EQ(IPlugAPPHost::sInstance.get(), b);
    EXPECT_TRUE(first.plug.destroyed);
    // The instance is static and would outlive the rigs, whose plug-in record is written when a
    // host is destroyed, so it has to go before they leave scope.
    IPlugAPPHost::sInstance.reset();
    EXPECT_TRUE(second.plug.destroyed);
}

} // namespace
} // namespace apphost_testing
