/*
 * Lets the user choose audio and MIDI devices, editing the host's mState directly. The constructor
 * builds the controls, fills them from mState and then copies mState into mTempState for Cancel. A
 * choice arrives in onChosen(), which stores it and refills the controls that depend on it;
 * filling_ marks the stretches where code, not the user, changes a combo. OK and Apply pass the
 * result to the host through ApplyDevices(), while Cancel goes back to the copy if the audio or
 * MIDI settings differ.
 */
#include "PreferencesDialog.h"

#include "IPlugAPPHost.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVariant>

#include <algorithm>

namespace mirelume::app {
namespace {

// The position in this list is the number kept as audioDriverType: "PulseAudio" is 1. Reordering
// the names would change what a stored number selects.
constexpr const char* kDriverNames[] = {"ALSA", "PulseAudio", "JACK"};
// The desktop's own audio set-up tools, in order of preference.
constexpr const char* kConfigTools[] = {"pavucontrol", "qjackctl"};

QRect DialogRect(int x, int y, int width, int height) {
    return {DialogUnitsToPixels(x), DialogUnitsToPixels(y), DialogUnitsToPixels(width),
            DialogUnitsToPixels(height)};
}

// Gives the full path of the first tool found on the PATH, or an empty string when there is none,
// which disables the Config button.
QString ConfigTool() {
    for (const char* tool : kConfigTools) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(tool));
        if (!path.isEmpty()) return path;
    }
    return {};
}

// The last entry equal to `text`, else the first (-1 for an empty combo).
int LastMatchOrFirst(const QComboBox* combo, const QString& text) {
    // With entries A, B, A the text A gives 2, while a text that is not listed gives 0.
    int found = combo->count() > 0 ? 0 : -1;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i) == text) found = i;
    return found;
}

} // namespace

PreferencesDialog::PreferencesDialog(iplug::IPlugAPPHost& host, QWidget* parent)
    : QDialog(parent), host_(host) {
    setWindowTitle(QStringLiteral("Preferences"));
    setObjectName(QStringLiteral("40002"));
    setModal(true);
    // These are pixels, unlike the dialog units passed to DialogRect(). The controls have fixed
    // positions and no layout, so the dialog must not be resized.
    setFixedSize(334, 463);

    // Puts the button on the bottom row and registers it under its id. A button that belongs
    // elsewhere, such as Config, gets a new geometry afterwards.
    auto addButton = [this](int id, const char* caption, int x) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::number(id));
        b->setGeometry(DialogRect(x, 285, 50, 14));
        // Push buttons in a QDialog are auto-default, and a focused one would take Enter away from
        // OK.
        b->setAutoDefault(false);
        buttons_[id] = b;
        return b;
    };
    addButton(kPrefOk, "OK", 110)->setDefault(true);
    addButton(kPrefApply, "Apply", 54);
    addButton(kPrefCancel, "Cancel", 166);
    connect(buttons_[kPrefOk], &QPushButton::clicked, this, [this] { accept(); });
    connect(buttons_[kPrefApply], &QPushButton::clicked, this, [this] { apply(); });
    connect(buttons_[kPrefCancel], &QPushButton::clicked, this, [this] { reject(); });

    addCombo(kPrefDriver, "Driver Type", 22, 25, 38, 20, 35, 100);
    addCombo(kPrefInputDevice, "Input Device", 20, 55, 42, 20, 65, 100);
    addCombo(kPrefOutputDevice, "Output Device", 20, 85, 47, 20, 95, 100);
    addCombo(kPrefBufferSize, "Buffer Size", 137, 25, 46, 135, 35, 65);
    addCombo(kPrefSampleRate, "Sampling Rate", 135, 85, 47, 135, 95, 65);
    auto* audioGroup = new QGroupBox(QStringLiteral("Audio Device Settings"), this);
    audioGroup->setGeometry(DialogRect(5, 10, 210, 170));
    audioGroup->lower(); // behind the controls it frames
    QPushButton* config = addButton(kPrefConfig, "Config...", 135);
    config->setGeometry(DialogRect(135, 155, 65, 14));
    const QString tool = ConfigTool();
    if (tool.isEmpty()) {
        config->setEnabled(false);
        config->setToolTip(QStringLiteral("Install pavucontrol or qjackctl to configure the audio system"));
    }
    // The path is captured by value because the click comes after the constructor has returned.
    // The tool is started detached, so it keeps running when the dialog closes.
    connect(config, &QPushButton::clicked, this, [tool] {
        if (!tool.isEmpty()) QProcess::startDetached(tool, {});
    });
    addCombo(kPrefInputLeft, "Input 1 (L)", 20, 115, 33, 20, 125, 40);
    addCombo(kPrefInputRight, "Input 2 (R)", 65, 115, 34, 65, 126, 40);
    addCombo(kPrefOutputLeft, "Output 1 (L)", 20, 145, 38, 20, 155, 40);
    addCombo(kPrefOutputRight, "Output 2 (R)", 65, 145, 40, 65, 155, 40);
    auto* midiGroup = new QGroupBox(QStringLiteral("MIDI Device Settings"), this);
    midiGroup->setGeometry(DialogRect(5, 190, 210, 85));
    midiGroup->lower();
    addCombo(kPrefMidiOutput, "Output Device", 15, 240, 47, 15, 250, 100);
    addCombo(kPrefMidiInput, "Input Device", 15, 210, 42, 15, 220, 100);
    addCombo(kPrefMidiInputChannel, "Input Channel", 125, 210, 45, 125, 220, 50);
    addCombo(kPrefMidiOutputChannel, "Output Channel", 125, 240, 50, 125, 250, 50);

    // onChosen() returns at once while this flag is set, so filling a list cannot be taken for a
    // choice and written back into mState.
    filling_ = true;
    for (const char* name : kDriverNames) combos_[kPrefDriver]->addItem(QString::fromLatin1(name));
    combos_[kPrefDriver]->setCurrentIndex(static_cast<int>(host_.mState.audioDriverType));
    filling_ = false;
    fillAudioControls();
    fillMidiControls();
    // Taken after the fill calls, because they can themselves change mState (the resolved sample
    // rate, a MIDI device set to "off"). Copied earlier, those changes would make an untouched
    // dialog look edited, and Cancel would restore and restart the audio.
    host_.mTempState = host_.mState;
}

QComboBox* PreferencesDialog::addCombo(int id, const char* label, int labelX, int labelY, int labelWidth,
                                       int x, int y, int width) {
    auto* caption = new QLabel(QString::fromLatin1(label), this);
    // The table's widths fit a smaller system font than the desktop's: a caption that would be cut
    // grows to its text's width (the rows leave room to the right).
    QRect labelRect = DialogRect(labelX, labelY, labelWidth, 8);
    labelRect.setWidth(std::max(labelRect.width(), caption->sizeHint().width()));
    caption->setGeometry(labelRect);
    auto* combo = new QComboBox(this);
    combo->setObjectName(QString::number(id));
    // The list drops down below; the closed combo keeps the style's own height.
    const QRect r = DialogRect(x, y, width, 0);
    combo->setGeometry(r.x(), r.y(), r.width(), combo->sizeHint().height());
    // activated reports the user's picks and not setCurrentIndex(), which is why choose() has to
    // call onChosen() itself.
    connect(combo, &QComboBox::activated, this, [this, id](int index) { onChosen(id, index); });
    combos_[id] = combo;
    return combo;
}

QComboBox* PreferencesDialog::combo(int id) const {
    // Looked up with find(), so an unknown id gives null and adds no empty entry to the map.
    const auto it = combos_.find(id);
    return it == combos_.end() ? nullptr : it->second;
}

QPushButton* PreferencesDialog::button(int id) const {
    const auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
}

// Does in code what a user's pick does: it moves the selection and then runs onChosen(). An
// unknown combo or an index outside the list is ignored.
void PreferencesDialog::choose(int comboId, int index) {
    QComboBox* c = combo(comboId);
    if (!c || index < 0 || index >= c->count()) return;
    c->setCurrentIndex(index);
    onChosen(comboId, index);
}

void PreferencesDialog::fillAudioControls() {
    fillDeviceControls();
    // Set again here because fillDeviceControls() clears the flag before it returns; the flag does
    // not nest.
    filling_ = true;
    QComboBox* buffers = combos_[kPrefBufferSize];
    buffers->clear();
    for (const char* size : iplug::kBufferSizeOptions) buffers->addItem(QString::fromLatin1(size));
    // findText() gives -1 for a size that is not among the options. The combo then shows no
    // selection and mState keeps its value.
    buffers->setCurrentIndex(buffers->findText(QString::number(host_.mState.bufferSize)));
    filling_ = false;
}

// Rebuilds the device, channel and sample rate controls from mState and the host's device ids. It
// runs again after a device choice, since the channels and the common rates depend on the devices
// selected.
void PreferencesDialog::fillDeviceControls() {
    filling_ = true;
    iplug::AppState& state = host_.mState;
    QComboBox* rates = combos_[kPrefSampleRate];
    rates->setEnabled(false); // chosen automatically, only shown

    QComboBox* inputs = combos_[kPrefInputDevice];
    QComboBox* outputs = combos_[kPrefOutputDevice];
    inputs->clear();
    outputs->clear();
    // One entry is added per id, in the order of the ids, so that a combo index can be used below
    // as an index into the same id list. Skipping or sorting entries would pair a name with
    // another device's id.
    for (unsigned id : host_.AudioInputIds())
        inputs->addItem(QString::fromStdString(host_.GetAudioDeviceName(id)));
    for (unsigned id : host_.AudioOutputIds())
        outputs->addItem(QString::fromStdString(host_.GetAudioDeviceName(id)));
    inputs->setCurrentIndex(LastMatchOrFirst(inputs, QString::fromStdString(state.audioInputDevice)));
    outputs->setCurrentIndex(LastMatchOrFirst(outputs, QString::fromStdString(state.audioOutputDevice)));

    mirelume::audio::AudioBackend* audio = host_.GetAudio();
    std::optional<mirelume::audio::AudioDeviceInfo> inInfo, outInfo;
    std::optional<unsigned> inId, outId;
    // Without a backend or a selected device the info stays empty, which leaves that side's
    // channel lists empty and the rate list too.
    if (audio && inputs->currentIndex() >= 0) {
        inId = host_.AudioInputIds()[static_cast<size_t>(inputs->currentIndex())];
        inInfo = audio->getDeviceInfo(*inId);
    }
    if (audio && outputs->currentIndex() >= 0) {
        outId = host_.AudioOutputIds()[static_cast<size_t>(outputs->currentIndex())];
        outInfo = audio->getDeviceInfo(*outId);
    }

    auto fillChannels = [this](int leftId, int rightId, unsigned count, uint32_t left, uint32_t right) {
        QComboBox* l = combos_[leftId];
        QComboBox* r = combos_[rightId];
        l->clear();
        r->clear();
        // The left list stops one short of the count so that the channel after it exists for the
        // right side. With 2 channels, left offers 1 and right offers 1 and 2; with 1 channel,
        // left is empty.
        for (unsigned n = 1; n < count; ++n) l->addItem(QString::number(n));
        for (unsigned n = 1; n <= count; ++n) r->addItem(QString::number(n));
        // Channel numbers start at 1 and indexes at 0, so stored channel 2 selects index 1. A
        // channel beyond the list clears the selection and leaves the stored number as it is.
        l->setCurrentIndex(static_cast<int>(left) - 1 < l->count() ? static_cast<int>(left) - 1 : -1);
        r->setCurrentIndex(static_cast<int>(right) - 1 < r->count() ? static_cast<int>(right) - 1 : -1);
    };
    fillChannels(kPrefInputLeft, kPrefInputRight, inInfo ? inInfo->inputChannels : 0,
                 state.audioInputChannelLeft, state.audioInputChannelRight);
    fillChannels(kPrefOutputLeft, kPrefOutputRight, outInfo ? outInfo->outputChannels : 0,
                 state.audioOutputChannelLeft, state.audioOutputChannelRight);

    // The rate depends on both devices; with one of them missing, the stored rate stays.
    if (inId && outId) state.sampleRate = host_.ResolveSystemSampleRate(*inId, *outId);

    rates->clear();
    if (inInfo && outInfo) {
        // Lists the rates both devices report: 44100, 48000 and 96000 on the input with 48000 and
        // 96000 on the output leaves 48000 and 96000.
        for (unsigned rate : inInfo->sampleRates) {
            if (std::find(outInfo->sampleRates.begin(), outInfo->sampleRates.end(), rate) !=
                outInfo->sampleRates.end())
                rates->addItem(QString::number(rate), rate);
        }
    }
    rates->setCurrentIndex(rates->findText(QString::number(state.sampleRate)));
    filling_ = false;
}

void PreferencesDialog::fillMidiControls() {
    // Until the host has listed its ports, an available port could not be told from a missing one,
    // so the controls are left as they are.
    if (!host_.MidiPortsListed()) return;
    filling_ = true;
    iplug::AppState& state = host_.mState;
    auto fillDevice = [this](int id, const std::vector<std::string>& names, std::string& stored) {
        QComboBox* c = combos_[id];
        c->clear();
        for (const std::string& name : names) c->addItem(QString::fromStdString(name));
        int index = c->findText(QString::fromStdString(stored));
        if (index < 0 && iplug::IPlugAPPHost::IsMidiStandIn(stored)) {
            stored = "off";
            host_.UpdateINI();
            index = 0;
        } else if (index < 0) {
            // A chosen port that is absent now stays the choice, shown as missing; it opens at the
            // next Apply once it is back.
            c->addItem(QString::fromStdString(stored) + QStringLiteral(" (not found)"),
                       QString::fromStdString(stored));
            index = c->count() - 1;
        }
        c->setCurrentIndex(c->count() > 0 ? index : -1);
    };
    fillDevice(kPrefMidiInput, host_.MidiInputNames(), state.midiInputDevice);
    fillDevice(kPrefMidiOutput, host_.MidiOutputNames(), state.midiOutputDevice);
    // "all" takes index 0, so the index equals the stored channel: 0 is all and 10 is channel 10.
    // A value above 16 shows no selection.
    for (auto [id, channel] : {std::pair{kPrefMidiInputChannel, state.midiInputChannel},
                               std::pair{kPrefMidiOutputChannel, state.midiOutputChannel}}) {
        QComboBox* c = combos_[id];
        c->clear();
        c->addItem(QStringLiteral("all"));
        for (int n = 1; n <= 16; ++n) c->addItem(QString::number(n));
        c->setCurrentIndex(channel <= 16 ? static_cast<int>(channel) : -1);
    }
    filling_ = false;
}

// Stores one choice in mState and brings the dependent controls into line. Audio device, channel
// and buffer choices wait there for ApplyDevices(), while a driver, a MIDI device or a MIDI input
// channel goes to the host immediately.
void PreferencesDialog::onChosen(int comboId, int index) {
    if (filling_ || index < 0) return;
    iplug::AppState& state = host_.mState;
    QComboBox* c = combos_[comboId];
    // An entry standing for an absent port carries the port's own name.
    const QVariant data = c->itemData(index);
    const std::string text = (data.isValid() ? data.toString() : c->itemText(index)).toStdString();
    switch (comboId) {
        case kPrefDriver:
            // Picking the current driver again must not reset the devices and channels chosen
            // under it.
            if (static_cast<uint32_t>(index) == state.audioDriverType) return;
            state.audioDriverType = static_cast<uint32_t>(index);
            // The driver is switched before the probe so that the ids read below belong to the new
            // driver. Its first input and output become the choice; a side with no devices keeps
            // its stored name.
            host_.TryToChangeAudioDriverType();
            host_.ProbeAudioIO();
            if (!host_.AudioInputIds().empty())
                state.audioInputDevice = host_.GetAudioDeviceName(host_.AudioInputIds()[0]);
            if (!host_.AudioOutputIds().empty())
                state.audioOutputDevice = host_.GetAudioDeviceName(host_.AudioOutputIds()[0]);
            state.audioOutputChannelLeft = 1;
            state.audioOutputChannelRight = 2;
            fillAudioControls();
            return;
        case kPrefInputDevice:
            state.audioInputDevice = text;
            // Back to the first pair, since the previous channels may not exist on the new device.
            state.audioInputChannelLeft = 1;
            state.audioInputChannelRight = 2;
            fillDeviceControls();
            return;
        case kPrefOutputDevice:
            state.audioOutputDevice = text;
            state.audioOutputChannelLeft = 1;
            state.audioOutputChannelRight = 2;
            fillDeviceControls();
            return;
        case kPrefBufferSize:
            // The entry's text is the number itself, so the options must stay plain decimal
            // numbers; toUInt() gives 0 for other text.
            state.bufferSize = static_cast<uint32_t>(c->itemText(index).toUInt());
            return;
        case kPrefSampleRate:
            state.sampleRate = c->itemData(index).toUInt();
            return;
        case kPrefInputLeft:
        case kPrefOutputLeft: {
            // The pair is made of neighbours: index 2 stores left 3 and right 4, and the right
            // combo moves to index 3, which exists because its list is one entry longer.
            const bool input = comboId == kPrefInputLeft;
            (input ? state.audioInputChannelLeft : state.audioOutputChannelLeft) =
                static_cast<uint32_t>(index) + 1;
            (input ? state.audioInputChannelRight : state.audioOutputChannelRight) =
                static_cast<uint32_t>(index) + 2;
            filling_ = true;
            combos_[input ? kPrefInputRight : kPrefOutputRight]->setCurrentIndex(index + 1);
            filling_ = false;
            return;
        }
        case kPrefInputRight:
        case kPrefOutputRight: {
            // The right channel follows the left one and cannot be chosen on its own.
            const uint32_t right =
                comboId == kPrefInputRight ? state.audioInputChannelRight : state.audioOutputChannelRight;
            filling_ = true;
            c->setCurrentIndex(static_cast<int>(right) - 1 < c->count() ? static_cast<int>(right) - 1 : -1);
            filling_ = false;
            return;
        }
        case kPrefMidiInput:
            state.midiInputDevice = text;
            host_.SelectMIDIDevice(iplug::IPlugAPPHost::MidiRoute::Input, text);
            return;
        case kPrefMidiOutput:
            state.midiOutputDevice = text;
            host_.SelectMIDIDevice(iplug::IPlugAPPHost::MidiRoute::Output, text);
            return;
        case kPrefMidiInputChannel:
            host_.SetMidiInputChannel(static_cast<uint32_t>(index));
            return;
        case kPrefMidiOutputChannel:
            state.midiOutputChannel = static_cast<uint32_t>(index);
            return;
        default:
            return;
    }
}

// Applies the current choices and leaves the dialog open. The copy for Cancel is not renewed here,
// so Cancel after Apply still compares with the settings found when the dialog was opened.
void PreferencesDialog::apply() {
    host_.ApplyDevices();
    // The devices were looked for again: their lists and the ids behind the entries may differ.
    fillAudioControls();
    fillMidiControls();
}

void PreferencesDialog::accept() {
    // Unchanged settings leave running devices undisturbed, but a lost stream is applied again
    // even when nothing was edited. This comes before done(), so the devices have been applied by
    // the time the caller sees kPrefOk and saves the settings.
    if (!(host_.mState == host_.mActiveState) || host_.AudioStreamLost()) host_.ApplyDevices();
    done(kPrefOk);
}

// Escape and the window's close button also arrive here through QDialog, so they roll back just as
// Cancel does.
void PreferencesDialog::reject() {
    done(kPrefCancel);
    // With the audio and MIDI settings as they were at opening, the audio is not restarted.
    if (iplug::IPlugAPPHost::AudioSettingsInStateAreEqual(host_.mState, host_.mTempState) &&
        iplug::IPlugAPPHost::MIDISettingsInStateAreEqual(host_.mState, host_.mTempState))
        return;
    host_.mState = host_.mTempState;
    // The steps depend on each other: the restored driver first, then a probe for its devices,
    // then the audio with the restored settings.
    host_.TryToChangeAudioDriverType();
    host_.ProbeAudioIO();
    host_.TryToChangeAudio();
}

} // namespace mirelume::app
