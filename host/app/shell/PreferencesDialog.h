#pragma once
// The modal preferences dialog for the audio and MIDI settings. Every control's object name is its
// numeric id ("40010"). Audio changes take effect with Apply or OK; MIDI device changes at once.
// Apply also looks for the devices and ports again, so it brings back what came back (a restarted
// audio server, a keyboard plugged in).
#include <QDialog>

#include <map>

class QComboBox;
class QPushButton;

namespace iplug {
class IPlugAPPHost;
}

namespace mirelume::app {

enum PreferencesControl : int {
    kPrefOk = 1,
    kPrefCancel = 2,
    kPrefDriver = 40009,
    kPrefInputDevice = 40010,
    kPrefOutputDevice = 40011,
    kPrefBufferSize = 40012,
    kPrefSampleRate = 40013,
    kPrefInputLeft = 40014,
    kPrefInputRight = 40015,
    kPrefOutputRight = 40016,
    kPrefOutputLeft = 40017,
    kPrefMidiInput = 40018,
    kPrefMidiOutput = 40019,
    kPrefMidiInputChannel = 40020,
    kPrefMidiOutputChannel = 40021,
    kPrefConfig = 40022,
    kPrefApply = 40024,
};

// Dialog units to pixels: × 1.5, halves rounded up.
constexpr int DialogUnitsToPixels(int units) { return (units * 3 + 1) / 2; }

class PreferencesDialog final : public QDialog {
public:
    explicit PreferencesDialog(iplug::IPlugAPPHost& host, QWidget* parent = nullptr);

    QComboBox* combo(int id) const;
    QPushButton* button(int id) const;
    // What the user's choice of entry `index` in a combo does (tests call it directly).
    void choose(int comboId, int index);
    // The buttons' effects: OK ends with 1, Cancel with 2.
    void apply();
    void accept() override;
    void reject() override;

private:
    QComboBox* addCombo(int id, const char* label, int labelX, int labelY, int labelWidth, int x, int y,
                        int width);
    void fillAudioControls();
    void fillDeviceControls();
    void fillMidiControls();
    void onChosen(int comboId, int index);

    iplug::IPlugAPPHost& host_;
    std::map<int, QComboBox*> combos_;
    std::map<int, QPushButton*> buttons_;
    bool filling_ = false;
};

} // namespace mirelume::app
