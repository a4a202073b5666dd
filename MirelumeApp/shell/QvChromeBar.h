#pragma once
// The content of the studio layout's chrome row, left to right: the sound stepper (the preset
// name, an accent dot while the sound was edited since it was loaded, previous and next factory
// preset, the sound browser in a popover), a flexible spacer, the edition's input block when one
// is registered, the voice block, the modulation toggle (a dot while any slot is active) and the
// gear with the settings popover. Everything it reads and writes is the layout model's; the two
// popovers follow the model's flags both ways. Main thread only.
#include <foundation/Published.h>

#include <QAbstractButton>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace MirelumeApp {

class QvGlobalSettings;
class QvPopover;
class QvStudioLayoutModel;
class QvVoiceBlock;
class SoundStepper;
class PresetBrowser;

class QvChromeBar final : public QWidget {
public:
    static constexpr int kHeight = 26;
    static constexpr int kSpacing = 12;
    static constexpr int kSpacerMinimum = 4;
    static constexpr int kIconSize = 13;
    static constexpr int kDotSize = 5;
    static constexpr int kSettingsHeight = 560;

    explicit QvChromeBar(QvStudioLayoutModel& model, QWidget* parent = nullptr);
    ~QvChromeBar() override;

    SoundStepper* stepper() const { return stepper_; }
    QWidget* inputBlock() const { return inputBlock_; }
    QvVoiceBlock* voiceBlock() const { return voiceBlock_; }
    QAbstractButton* modButton() const { return modButton_; }
    QAbstractButton* settingsButton() const { return settingsButton_; }
    QvPopover* browserPopover() const { return browserPopover_; }
    QvPopover* settingsPopover() const { return settingsPopover_; }
    // The open popovers' content (null while closed).
    PresetBrowser* browser() const;
    QvGlobalSettings* settings() const;

    // The label the stepper shows: the current name, "Init" without one.
    static QString soundLabel(const std::optional<std::string>& currentName);
    // Whether the modulation toggle shows its dot.
    bool modDotShown() const { return modDot_; }

private:
    class ModButton;
    class GearButton;

    void refreshStepper();
    void refreshModButton();
    QWidget* makeBrowser();
    QWidget* makeSettings();

    QvStudioLayoutModel& model_;
    SoundStepper* stepper_ = nullptr;
    QWidget* inputBlock_ = nullptr;
    QvVoiceBlock* voiceBlock_ = nullptr;
    QAbstractButton* modButton_ = nullptr;
    QAbstractButton* settingsButton_ = nullptr;
    QvPopover* browserPopover_ = nullptr;
    QvPopover* settingsPopover_ = nullptr;
    bool modDot_ = false;
    std::vector<foundation::Subscription> bag_;
};

} // namespace MirelumeApp
