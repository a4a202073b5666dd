#pragma once
// The MIDI section of the settings panel: the receive channel (a picker, a note, or nothing), the
// Learn button with its hint, the controller map as a table (one row per slot, rebuilt whenever the
// learn session's revision changes) and the reset of the whole map behind a confirmation. The view
// keeps no state of its own but the open confirmation; what it shows is the engine's live map.
#include "kit/model/OrvaneOption.h"
#include "model/MidiSettingsModel.h"

#include <foundation/Published.h>

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QMessageBox;
class QVBoxLayout;

namespace MirelumeApp {

class SettingsTextButton;

class MidiSettingsView final : public QWidget {
public:
    static constexpr int kMaxWidth = 520;
    static constexpr int kSpacing = 14;

    struct Inputs {
        MidiLearnSession* session = nullptr; // required; outlives the view
        // The CC receive channel: -1 all, 0..15 channels 1 to 16. None: no picker.
        std::optional<OvBinding<std::int64_t>> channel;
        std::optional<std::string> channelNote; // shown when there is no channel binding
        std::function<void()> onLearn;          // after learning has started
    };

    explicit MidiSettingsView(Inputs inputs, QWidget* parent = nullptr);
    ~MidiSettingsView() override;

    // ---- what shows ----
    QComboBox* channelPicker() const { return channelPicker_; }
    SettingsTextButton* learnButton() const { return learn_; }
    SettingsTextButton* resetButton() const { return reset_; }
    QWidget* table() const { return table_; }
    // The rows as they are shown, in order.
    const std::vector<MidiSettingsRow>& rows() const { return rows_; }
    // The row button of a controller, if it has a row.
    SettingsTextButton* rowButton(std::int64_t cc) const;
    // The open reset confirmation, if any.
    QMessageBox* confirmation() const { return confirmation_; }
    bool confirmReset() const { return confirmation_ != nullptr; }

    // Rebuilds the table from the engine's map (what a change of the revision does).
    void rebuildTable();

private:
    void askReset();

    Inputs inputs_;
    QComboBox* channelPicker_ = nullptr;
    SettingsTextButton* learn_ = nullptr;
    SettingsTextButton* reset_ = nullptr;
    QWidget* table_ = nullptr;
    QMessageBox* confirmation_ = nullptr;
    std::vector<MidiSettingsRow> rows_;
    foundation::Subscription revision_;
};

} // namespace MirelumeApp
