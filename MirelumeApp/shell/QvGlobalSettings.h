#pragma once
// The editor's settings panel: how a delay reacts to a time change, whether the plug-in answers
// its host's MIDI controllers (hosted edition only), the MIDI settings with MIDI learn, and the way
// to the About window. It keeps no state: every value lives in the facade or the plug-in, and the
// panel refreshes on the turn after each announcement of the facade (the announcement comes before
// a change, so the refresh waits until the whole change has run).
#include "model/QvGlobalSettingsModel.h"

#include <foundation/Published.h>

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace MirelumeApp {

class MidiSettingsView;
class OrvaneSelector;
class QvEngineFacade;
class OrvaneSwitch;
class SettingsTextButton;

class QvGlobalSettings final : public QWidget {
public:
    QvGlobalSettings(std::shared_ptr<QvEngineFacade> facade, std::function<void()> onAboutLicense,
                     std::function<void()> onMidiLearn, QWidget* parent = nullptr);
    ~QvGlobalSettings() override;

    // ---- what shows ----
    OrvaneSelector* delayPicker() const { return delayPicker_; }
    OrvaneSwitch* midiCcSwitch() const { return switch_; }
    QLabel* caption() const { return caption_; }
    QScrollArea* midiScroll() const { return midiScroll_; }
    MidiSettingsView* midiSettings() const { return midiSettings_; }
    SettingsTextButton* aboutButton() const { return about_; }
    const QvGlobalSettingsModel::State& state() const { return state_; }

    // Reads the facade again and follows it (what the turn after an announcement runs).
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ensureMidiSettings();

    std::shared_ptr<QvEngineFacade> facade_;
    std::function<void()> onAboutLicense_;
    std::function<void()> onMidiLearn_;
    QvGlobalSettingsModel::State state_;

    QVBoxLayout* midiBlock_ = nullptr;
    OrvaneSelector* delayPicker_ = nullptr;
    OrvaneSwitch* switch_ = nullptr;
    QLabel* caption_ = nullptr;
    QScrollArea* midiScroll_ = nullptr;
    MidiSettingsView* midiSettings_ = nullptr;
    SettingsTextButton* about_ = nullptr;
    foundation::Subscription announcements_;
    std::shared_ptr<bool> refreshQueued_ = std::make_shared<bool>(false);
};

} // namespace MirelumeApp
