// The preferences dialog over the host with fake devices, offscreen.
#include "AppMainWindow.h"
#include "FakePlug.h"
#include "PreferencesDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace apphost_testing;
using namespace mirelume::app;

void EnsureApp() {
    if (QApplication::instance()) return;
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

QStringList Items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
}

struct DialogRig {
    HostRig rig;
    iplug::IPlugAPPHost* host = nullptr;

    DialogRig(const std::string& input, const std::string& output, const std::string& extra = "") {
        EnsureApp();
        rig.audio->devices = {
            Device("Mono", 1, 0, {48000}, 48000), Device("Eight", 8, 0, {44100, 48000}, 48000),
            Device("Only44", 2, 0, {44100}, 44100), Device("Out", 0, 2, {48000}, 48000, false, true)};
        rig.midi->inputPorts = {"Keys"};
        rig.midi->outputPorts = {"Synth"};
        rig.WriteSettings("[audio]\ndriver=2\nindev=" + input + "\noutdev=" + output +
                          "\nbuffer=512\nsr=48000\n" + extra + "\n[midi]\nindev=Keys\noutdev=off\n");
        host = &rig.Make();
        host->Init();
        host->TryToChangeAudio();
    }
    int opens() const { return rig.audio->opens.load(); }
};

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
    EXPECT_EQ(dialog.combo(kPrefDriver)->currentIndex(), 2);
    EXPECT_EQ(Items(dialog.combo(kPrefInputDevice)), (QStringList{"Mono", "Eight", "Only44"}));
    EXPECT_EQ(dialog.combo(kPrefInputDevice)->currentText(), "Eight");
    EXPECT_EQ(dialog.combo(kPrefBufferSize)->currentText(), "512");
    EXPECT_FALSE(dialog.combo(kPrefSampleRate)->isEnabled());
    EXPECT_EQ(dialog.combo(kPrefSampleRate)->currentText(), "48000");
    EXPECT_EQ(dialog.combo(kPrefMidiInput)->currentText(), "Keys");
    EXPECT_EQ(dialog.combo(kPrefMidiInputChannel)->count(), 17);

    std::filesystem::create_directories(MIRELUME_PICTURES_DIR);
    dialog.grab().save(MIRELUME_PICTURES_DIR "/app-preferences.png", "PNG");
}

TEST(PreferencesDialog, ChannelListsFollowTheDevice) {
    {
        DialogRig d("Mono", "Out");
        PreferencesDialog dialog(*d.host);
        EXPECT_EQ(dialog.combo(kPrefInputLeft)->count(), 0);
        EXPECT_EQ(Items(dialog.combo(kPrefInputRight)), QStringList{"1"});
    }
    {
        DialogRig d("Eight", "Out");
        PreferencesDialog dialog(*d.host);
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
        EXPECT_EQ(dialog.combo(kPrefSampleRate)->currentIndex(), -1);
    }
}

TEST(PreferencesDialog, CancelRestoresWhatChangedAndOnlyThen) {
    DialogRig d("Eight", "Out");
    const int opensBefore = d.opens();
    {
        PreferencesDialog dialog(*d.host);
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
        EXPECT_GT(d.opens(), opensBefore);
        EXPECT_EQ(d.rig.audio->openedBufferFrames, 512u);
    }
}

TEST(PreferencesDialog, OkWithoutChangesKeepsTheStreamAndTheWindowWritesTheFile) {
    DialogRig d("Eight", "Out");
    const int opensBefore = d.opens();
    std::filesystem::remove(d.rig.folder / "settings.ini");
    AppWindowServices services;
    services.runDialog = [](QDialog& dialog) {
        dialog.accept();
        return dialog.result();
    };
    AppMainWindow window(d.host, std::move(services));
    window.runCommand(40006);
    EXPECT_EQ(d.opens(), opensBefore);
    EXPECT_NE(d.rig.Settings().find("indev=Eight\n"), std::string::npos) << d.rig.Settings();
}

TEST(PreferencesDialog, AMissingMidiDeviceBecomesOffAndIsWritten) {
    DialogRig d("Eight", "Out");
    d.host->mState.midiInputDevice = "Unplugged";
    PreferencesDialog dialog(*d.host);
    EXPECT_EQ(d.host->mState.midiInputDevice, "off");
    EXPECT_EQ(dialog.combo(kPrefMidiInput)->currentText(), "off");
    EXPECT_NE(d.rig.Settings().find("[midi]\nindev=off\n"), std::string::npos) << d.rig.Settings();
}

} // namespace
