// The preferences dialog over the host with fake devices, offscreen.
#include "QtTestApp.h"
#include "AppMainWindow.h"
#include "FakePlug.h"
#include "PreferencesDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

namespace {

using namespace apphost_testing;
using namespace mirelume::app;

// Copies the entry texts in list order, so comparing the result with an expected list checks
// content, order and count at once.
QStringList Items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
}

// Starts a host on fake devices before any dialog exists, so each test begins from known settings.
// The factory lambda in the constructor captures this, so a rig has to stay where it was built: a
// copy or a move would leave the lambda pointing at the old object.
struct DialogRig {
    HostRig rig;
    // The devices the ALSA driver (0) finds; the other drivers find the rig's own.
    std::shared_ptr<FakeAudioSystem> alsa = std::make_shared<FakeAudioSystem>();
    // Borrowed: rig.host owns the object, and this pointer is set at the end of the constructor,
    // once that owner exists.
    iplug::IPlugAPPHost* host = nullptr;

    // The device names go into the settings as given. Text in extra lands before the [midi]
    // heading, so it has to hold lines of the [audio] section.
    DialogRig(const std::string& input, const std::string& output, const std::string& extra = "") {
        app_testing::EnsureQtApp();
        // The inputs differ on purpose: Mono has a single channel, Eight shares only 48000 with
        // Out, and Only44 shares no rate with it.
        rig.audio->devices = {
            Device("Mono", 1, 0, {48000}, 48000), Device("Eight", 8, 0, {44100, 48000}, 48000),
            Device("Only44", 2, 0, {44100}, 44100), Device("Out", 0, 2, {48000}, 48000, false, true)};
        // Neither card supports 48000, the rate in the settings below, so a switch to this driver
        // cannot keep the old rate.
        alsa->devices = {Device("Card In", 2, 0, {44100, 96000}, 96000),
                         Device("Card Out", 0, 4, {44100, 96000}, 96000)};
        rig.midi->inputPorts = {"Keys"};
        rig.midi->outputPorts = {"Synth"};
        // Driver 2 is the third entry of the dialog's driver list. The file is written before the
        // host is built and initialised, so the host starts with these choices.
        rig.WriteSettings("[audio]\ndriver=2\nindev=" + input + "\noutdev=" + output +
                          "\nbuffer=512\nsr=48000\n" + extra + "\n[midi]\nindev=Keys\noutdev=off\n");
        iplug::IPlugAPPHost::Services services = rig.Services();
        // The capture copies the old factory into others before the assignment replaces it.
        // Calling services.makeAudio from inside the lambda instead would not reach the rig's own
        // factory.
        services.makeAudio = [this,
                              others = services.makeAudio](unsigned driver) -> std::unique_ptr<AudioBackend> {
            // Each backend is new but shares the one alsa object, so its device list and counters
            // outlive any single backend.
            if (driver == 0) return std::make_unique<FakeAudioBackend>(alsa);
            return others(driver);
        };
        rig.host = std::make_unique<iplug::IPlugAPPHost>(std::move(services));
        host = rig.host.get();
        host->Init();
        // The start itself may open a stream, so tests read opens() afterwards and compare with
        // that baseline, not with zero.
        host->TryToChangeAudio();
    }
    // Counts the rig's own audio system only; streams of driver 0 are counted in alsa->opens.
    int opens() const { return rig.audio->opens.load(); }
};

// A unit is one and a half pixels, with halves rounded up here: the input list's 20 units give 30,
// and its 65 units give 97.5, which lands on 98.
TEST(PreferencesDialog, LayoutFollowsTheDialogUnitsScaledByOneAndAHalf) {
    DialogRig d("Eight", "Out");
    PreferencesDialog dialog(*d.host);
    EXPECT_EQ(dialog.size(), QSize(334, 463));
    EXPECT_EQ(dialog.windowTitle(), "Preferences");
    EXPECT_EQ(dialog.button(kPrefOk)->geometry(), QRect(165, 428, 75, 21));
    EXPECT_EQ(dialog.button(kPrefOk)->objectName(), "1");
    EXPECT_TRUE(dialog.button(kPrefOk)->isDefault());
    EXPECT_EQ(dialog.combo(kPrefInputDevice)->objectName(), "40010");
    EXPECT_EQ(dialog.combo(kPrefInputDevice)->pos(), QPoint(30, 98)); // 20, 65 units
    EXPECT_EQ(Items(dialog.combo(kPrefDriver)), (QStringList{"ALSA", "PulseAudio", "JACK"}));
    // The index in this list is the driver number itself, matching driver=2 in the settings.
    EXPECT_EQ(dialog.combo(kPrefDriver)->currentIndex(), 2);
    // Out is missing because it has no input channels: each device list is filtered by direction.
    EXPECT_EQ(Items(dialog.combo(kPrefInputDevice)), (QStringList{"Mono", "Eight", "Only44"}));
    EXPECT_EQ(dialog.combo(kPrefInputDevice)->currentText(), "Eight");
    EXPECT_EQ(dialog.combo(kPrefBufferSize)->currentText(), "512");
    EXPECT_FALSE(dialog.combo(kPrefSampleRate)->isEnabled());
    EXPECT_EQ(dialog.combo(kPrefSampleRate)->currentText(), "48000");
    EXPECT_EQ(dialog.combo(kPrefMidiInput)->currentText(), "Keys");
    // Entry 0 stands before the sixteen channels, so the index equals the stored channel value, as
    // the MIDI test below shows with 3 and 16.
    EXPECT_EQ(dialog.combo(kPrefMidiInputChannel)->count(), 17);

    std::filesystem::create_directories(MIRELUME_PICTURES_DIR);
    dialog.grab().save(MIRELUME_PICTURES_DIR "/app-preferences.png", "PNG");
}

TEST(PreferencesDialog, ChannelListsFollowTheDevice) {
    {
        DialogRig d("Mono", "Out");
        PreferencesDialog dialog(*d.host);
        // The right channel is the one after the left, so the left list stops one short of the
        // device's channels. One channel leaves no left entry at all, while six, as with Wide
        // below, leave 1 to 5.
        EXPECT_EQ(dialog.combo(kPrefInputLeft)->count(), 0);
        EXPECT_EQ(Items(dialog.combo(kPrefInputRight)), QStringList{"1"});
    }
    {
        DialogRig d("Eight", "Out");
        PreferencesDialog dialog(*d.host);
        // Indexes start at 0 and channels at 1: index 2 stores channel 3, and the right channel
        // moves to 4 with it.
        dialog.choose(kPrefInputLeft, 2); // "3"
        EXPECT_EQ(d.host->mState.audioInputChannelLeft, 3u);
        EXPECT_EQ(d.host->mState.audioInputChannelRight, 4u);
        EXPECT_EQ(dialog.combo(kPrefInputRight)->currentText(), "4");
        dialog.choose(kPrefInputRight, 0); // the right channel cannot be chosen on its own
        EXPECT_EQ(d.host->mState.audioInputChannelLeft, 3u);
        EXPECT_EQ(d.host->mState.audioInputChannelRight, 4u);
        EXPECT_EQ(dialog.combo(kPrefInputRight)->currentText(), "4");
    }
    {
        DialogRig d("Only44", "Out"); // no rate both devices support
        PreferencesDialog dialog(*d.host);
        // Only44 runs at 44100 and Out at 48000, so the common list is empty and Qt reports -1 for
        // no current entry.
        EXPECT_EQ(dialog.combo(kPrefSampleRate)->currentIndex(), -1);
    }
}

TEST(PreferencesDialog, CancelRestoresWhatChangedAndOnlyThen) {
    DialogRig d("Eight", "Out");
    const int opensBefore = d.opens();
    {
        PreferencesDialog dialog(*d.host);
        // The dialog was opened and left untouched, so cancelling has to compare the settings and
        // find no difference before it decides about a restart.
        dialog.reject();
        EXPECT_EQ(dialog.result(), kPrefCancel);
        EXPECT_EQ(d.opens(), opensBefore); // nothing changed: nothing restarted
    }
    {
        PreferencesDialog dialog(*d.host);
        dialog.choose(kPrefBufferSize, dialog.combo(kPrefBufferSize)->findText("256"));
        EXPECT_EQ(d.host->mState.bufferSize, 256u);
        dialog.reject();
        EXPECT_EQ(d.host->mState.bufferSize, 512u);
        // Cancel reopens the stream with the restored settings even though Apply was never
        // pressed; the fake's last opened buffer of 512 frames confirms which settings were used.
        EXPECT_GT(d.opens(), opensBefore);
        EXPECT_EQ(d.rig.audio->openedBufferFrames, 512u);
    }
}

TEST(PreferencesDialog, OkWithoutChangesKeepsTheStreamAndTheWindowWritesTheFile) {
    DialogRig d("Eight", "Out");
    const int opensBefore = d.opens();
    // With the file gone, the text found at the end can only have been written after this point,
    // when the window handled the accepted dialog.
    std::filesystem::remove(d.rig.folder / "settings.ini");
    AppWindowServices services;
    // Takes the place of a modal loop: the dialog is accepted at once and its result returned, so
    // runCommand finishes without user input.
    services.runDialog = [](QDialog& dialog) {
        dialog.accept();
        return dialog.result();
    };
    AppMainWindow window(d.host, std::move(services));
    window.runCommand(40006);
    EXPECT_EQ(d.opens(), opensBefore);
    EXPECT_NE(d.rig.Settings().find("indev=Eight\n"), std::string::npos) << d.rig.Settings();
}

TEST(PreferencesDialog, AnAbsentMidiDeviceStaysChosenAndApplyOpensItOnceItIsBack) {
    DialogRig d("Eight", "Out");
    // No port has this name. It is set directly in the state, as if the device had been chosen
    // earlier and then unplugged.
    d.host->mState.midiInputDevice = "Unplugged";
    d.host->UpdateINI();
    {
        PreferencesDialog dialog(*d.host);
        EXPECT_EQ(d.host->mState.midiInputDevice, "Unplugged");
        EXPECT_EQ(Items(dialog.combo(kPrefMidiInput)),
                  (QStringList{"off", "virtual input", "Keys", "Unplugged (not found)"}));
        EXPECT_EQ(dialog.combo(kPrefMidiInput)->currentText(), "Unplugged (not found)");
        // Choosing another port and then the absent one again keeps its real name.
        dialog.choose(kPrefMidiInput, 2);
        EXPECT_EQ(d.rig.midi->inputOpen, "port 0:RtMidi Input");
        // Entry 3 reads "Unplugged (not found)", but the state must receive the bare name, or the
        // device would not be recognised when it returns.
        dialog.choose(kPrefMidiInput, 3);
        EXPECT_EQ(d.host->mState.midiInputDevice, "Unplugged");
        EXPECT_EQ(d.rig.midi->inputOpen, "");

        // The device comes back as the second port, so Apply has to list the ports again and open
        // index 1, and the label loses its suffix.
        d.rig.midi->inputPorts = {"Keys", "Unplugged"};
        dialog.apply();
        EXPECT_EQ(d.rig.midi->inputOpen, "port 1:RtMidi Input");
        EXPECT_EQ(Items(dialog.combo(kPrefMidiInput)),
                  (QStringList{"off", "virtual input", "Keys", "Unplugged"}));
        EXPECT_EQ(dialog.combo(kPrefMidiInput)->currentText(), "Unplugged");
        dialog.accept();
    }
    EXPECT_NE(d.rig.Settings().find("[midi]\nindev=Unplugged\n"), std::string::npos) << d.rig.Settings();

    // The stand-in of a settings file without the key is no choice: it becomes "off".
    d.host->mState.midiOutputDevice = "no output";
    PreferencesDialog dialog(*d.host);
    EXPECT_EQ(d.host->mState.midiOutputDevice, "off");
    EXPECT_EQ(dialog.combo(kPrefMidiOutput)->currentText(), "off");
}

TEST(PreferencesDialog, ApplyAfterALostStreamReopensItAndOkDoesTooWithNothingChanged) {
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Apply");
        DialogRig d("Eight", "Out");
        d.rig.Backend().LoseStream();
        // The host learns of the loss through this call, so it comes before the dialog is built,
        // and the baseline is taken after it.
        ASSERT_TRUE(d.host->WatchAudioStream());
        const int opensBefore = d.opens();
        PreferencesDialog dialog(*d.host);
        if (ok)
            dialog.accept();
        else
            dialog.apply();
        // Chosen and active settings are equal here, so a comparison alone would skip the restart.
        // The lost stream has to count as a reason of its own, and for exactly one reopening.
        EXPECT_EQ(d.opens(), opensBefore + 1);
        EXPECT_FALSE(d.host->AudioStreamLost());
        EXPECT_TRUE(d.host->GetAudio()->isStreamRunning());
        if (!ok) {
            // The lists were filled again from the new library object.
            EXPECT_EQ(Items(dialog.combo(kPrefInputDevice)), (QStringList{"Mono", "Eight", "Only44"}));
            EXPECT_EQ(dialog.combo(kPrefInputDevice)->currentText(), "Eight");
        }
    }
}

TEST(PreferencesDialog, ADriverChangeProbesTheNewDriverAndWaitsForApply) {
    DialogRig d("Eight", "Out");
    PreferencesDialog dialog(*d.host);
    dialog.choose(kPrefBufferSize, dialog.combo(kPrefBufferSize)->findText("256"));
    // Set directly to values other than 1 and 2, so that the reset by the driver change is
    // visible.
    d.host->mState.audioOutputChannelLeft = 3;
    d.host->mState.audioOutputChannelRight = 4;
    const int opensBefore = d.opens();

    dialog.choose(kPrefDriver, 2); // the driver already in use: nothing happens
    EXPECT_EQ(d.alsa->backendsCreated.load(), 0);

    dialog.choose(kPrefDriver, 0);
    // A reference to the live state, so the checks below see what the dialog has just stored.
    const iplug::AppState& state = d.host->mState;
    EXPECT_EQ(state.audioDriverType, 0u);
    EXPECT_EQ(state.audioInputDevice, "Card In");
    EXPECT_EQ(state.audioOutputDevice, "Card Out");
    EXPECT_EQ(state.audioOutputChannelLeft, 1u);
    EXPECT_EQ(state.audioOutputChannelRight, 2u);
    EXPECT_EQ(Items(dialog.combo(kPrefInputDevice)), QStringList{"Card In"});
    EXPECT_EQ(Items(dialog.combo(kPrefOutputRight)), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(Items(dialog.combo(kPrefSampleRate)), (QStringList{"44100", "96000"}));
    // The previous 48000 is not on offer, so the new cards' preferred rate is taken, while the
    // buffer size of 256 chosen earlier is carried over.
    EXPECT_EQ(dialog.combo(kPrefSampleRate)->currentText(), "96000");
    EXPECT_EQ(dialog.combo(kPrefBufferSize)->currentText(), "256");
    // The old driver's stream is closed with its library; the new one opens only with Apply.
    EXPECT_EQ(d.opens(), opensBefore);
    EXPECT_EQ(d.alsa->opens.load(), 0);

    dialog.apply();
    EXPECT_EQ(d.alsa->opens.load(), 1);
    EXPECT_EQ(d.alsa->openedRate, 96000u);
    EXPECT_EQ(d.alsa->openedBufferFrames, 256u);
    // After a successful Apply the chosen settings become the active ones; later OK and Cancel
    // decisions compare against them.
    EXPECT_TRUE(d.host->mState == d.host->mActiveState);
}

TEST(PreferencesDialog, ApplyRestartsWithTheChosenSettingsAndOkThenKeepsThem) {
    DialogRig d("Eight", "Out");
    PreferencesDialog dialog(*d.host);
    const int opensBefore = d.opens();
    dialog.choose(kPrefBufferSize, dialog.combo(kPrefBufferSize)->findText("128"));
    EXPECT_EQ(d.opens(), opensBefore); // audio changes wait for Apply or OK
    dialog.apply();
    EXPECT_EQ(d.opens(), opensBefore + 1);
    EXPECT_EQ(d.rig.audio->openedBufferFrames, 128u);
    // Apply has already made 128 the running size, so OK finds nothing to restart and the count
    // stays at one more than the baseline.
    dialog.accept(); // nothing differs from the running stream any more
    EXPECT_EQ(dialog.result(), kPrefOk);
    EXPECT_EQ(d.opens(), opensBefore + 1);
}

TEST(PreferencesDialog, OutputChannelsFollowTheLeftChoiceAndResetWithTheDevice) {
    DialogRig d("Eight", "Out");
    d.rig.audio->devices.push_back(Device("Wide", 0, 6, {48000}, 48000));
    // The device was added after the host had started, so the host must probe again before the
    // dialog can list it.
    d.host->ProbeAudioIO();
    d.host->mState.audioOutputDevice = "Wide";
    PreferencesDialog dialog(*d.host);
    const iplug::AppState& state = d.host->mState;
    EXPECT_EQ(Items(dialog.combo(kPrefOutputLeft)), (QStringList{"1", "2", "3", "4", "5"}));

    dialog.choose(kPrefOutputLeft, 2); // "3"
    EXPECT_EQ(state.audioOutputChannelLeft, 3u);
    EXPECT_EQ(state.audioOutputChannelRight, 4u);
    EXPECT_EQ(dialog.combo(kPrefOutputRight)->currentText(), "4");
    // Entry 5 is channel 6, which exists on the device, yet the choice is undone because the right
    // channel is tied to the left.
    dialog.choose(kPrefOutputRight, 5);
    EXPECT_EQ(state.audioOutputChannelRight, 4u);
    EXPECT_EQ(dialog.combo(kPrefOutputRight)->currentText(), "4");

    // The channels are settings of the running stream once applied.
    dialog.apply();
    EXPECT_EQ(d.host->mActiveState.audioOutputChannelLeft, 3u);
    EXPECT_EQ(d.host->mActiveState.audioOutputChannelRight, 4u);

    // Channels 3 and 4 do not exist on the two-channel Out, so changing the device returns the
    // pair to 1 and 2.
    dialog.choose(kPrefOutputDevice, dialog.combo(kPrefOutputDevice)->findText("Out"));
    EXPECT_EQ(state.audioOutputDevice, "Out");
    EXPECT_EQ(state.audioOutputChannelLeft, 1u);
    EXPECT_EQ(state.audioOutputChannelRight, 2u);
    EXPECT_EQ(Items(dialog.combo(kPrefOutputRight)), (QStringList{"1", "2"}));
    EXPECT_EQ(dialog.combo(kPrefOutputRight)->currentText(), "2");
}

TEST(PreferencesDialog, MidiChoicesTakeEffectAtOnceAndCancelRestoresOnlyTheSettings) {
    DialogRig d("Eight", "Out");
    PreferencesDialog dialog(*d.host);
    EXPECT_EQ(Items(dialog.combo(kPrefMidiInput)), (QStringList{"off", "virtual input", "Keys"}));
    EXPECT_EQ(Items(dialog.combo(kPrefMidiOutput)), (QStringList{"off", "virtual output", "Synth"}));
    const int opensBefore = d.opens();

    dialog.choose(kPrefMidiInput, 1);
    dialog.choose(kPrefMidiOutput, 2);
    dialog.choose(kPrefMidiInputChannel, 3);
    dialog.choose(kPrefMidiOutputChannel, 16);
    const iplug::AppState& state = d.host->mState;
    EXPECT_EQ(state.midiInputDevice, "virtual input");
    EXPECT_EQ(state.midiOutputDevice, "Synth");
    // A search backwards from position 0 can match only at the start, so this tests the prefix and
    // leaves the rest of the name open.
    EXPECT_EQ(d.rig.midi->inputOpen.rfind("virtual:", 0), 0u) << d.rig.midi->inputOpen;
    EXPECT_EQ(d.rig.midi->outputOpen.rfind("port 0:", 0), 0u) << d.rig.midi->outputOpen; // Synth's port
    EXPECT_EQ(state.midiInputChannel, 3u);
    EXPECT_EQ(state.midiOutputChannel, 16u);
    EXPECT_EQ(d.opens(), opensBefore); // MIDI changes never touch the audio stream's devices

    dialog.reject();
    EXPECT_EQ(state.midiInputDevice, "Keys");
    EXPECT_EQ(state.midiOutputDevice, "off");
    EXPECT_EQ(state.midiInputChannel, 0u);
    EXPECT_EQ(state.midiOutputChannel, 0u);
    // The ports chosen stay open until the next start; only the stored names go back.
    EXPECT_EQ(d.rig.midi->inputOpen.rfind("virtual:", 0), 0u) << d.rig.midi->inputOpen;
    EXPECT_EQ(d.rig.midi->outputOpen.rfind("port 0:", 0), 0u) << d.rig.midi->outputOpen;
}

// PATH narrowed to one folder for the life of the guard.
class PathGuard {
public:
    // The old value is saved in the initialiser, before the body overwrites it. PATH belongs to
    // the whole process, so the guard should live no longer than the check that needs it.
    explicit PathGuard(const std::filesystem::path& folder) : saved_(qgetenv("PATH")) {
        qputenv("PATH", QByteArray::fromStdString(folder.string()));
    }
    ~PathGuard() { qputenv("PATH", saved_); }

private:
    QByteArray saved_;
};

TEST(PreferencesDialog, ConfigStartsTheFirstAudioToolOnThePath) {
    struct Case {
        std::vector<std::string> installed;
        std::string started; // empty: the button is disabled
    };
    // Both tools present shows the order of preference, the second alone shows the fallback, and
    // none shows the disabled button.
    const Case cases[] = {
        {{"pavucontrol", "qjackctl"}, "pavucontrol"},
        {{"qjackctl"}, "qjackctl"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        DialogRig d("Eight", "Out");
        const std::filesystem::path bin = d.rig.folder.parent_path() / "bin";
        const std::filesystem::path marker = d.rig.folder.parent_path() / "started";
        std::filesystem::create_directories(bin);
        for (const std::string& tool : c.installed) {
            // The fake tool writes its name and argument count to the marker. It uses an absolute
            // interpreter and the shell's own echo, so it still works with PATH narrowed to this
            // folder. The temporary stream closes at the end of the statement, before the file is
            // made executable.
            std::ofstream(bin / tool)
                << "#!/bin/sh\necho " << tool << " \"$#\" > '" << marker.string() << "'\n";
            std::filesystem::permissions(bin / tool, std::filesystem::perms::owner_all);
        }
        // Set before the dialog is built, because the button's state is checked without any
        // further action, and declared first so that it outlives the dialog.
        PathGuard path(bin);
        PreferencesDialog dialog(*d.host);
        QPushButton* config = dialog.button(kPrefConfig);
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(config->text(), "Config...");
        if (c.started.empty()) {
            EXPECT_FALSE(config->isEnabled());
            EXPECT_TRUE(config->toolTip().contains("pavucontrol") && config->toolTip().contains("qjackctl"))
                << config->toolTip().toStdString();
            continue;
        }
        EXPECT_TRUE(config->isEnabled());
        config->click();
        std::string started;
        // The tool runs as a separate process, so the marker appears some time after the click. A
        // missing or still empty file leaves the string empty and the loop tries again, for 500
        // rounds of 10 ms, about five seconds.
        for (int i = 0; i < 500 && started.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::getline(std::ifstream(marker), started);
        }
        EXPECT_EQ(started, c.started + " 0"); // started directly, with no arguments
    }
}

} // namespace
