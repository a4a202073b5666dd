#pragma once
// The performance ribbon as the layouts place it: the octave column (octave up, the key button,
// octave down), the auto-player's transport card, and the ribbon column (a 30-point header row with
// the mode picker, over the ribbon). It plays through the gliss strip's model
// and reads the tuning model from the view environment.
#include "model/GlissMode.h"

#include "kit/model/OrvaneOption.h"

#include "OrvaneKit/GlissScale.h"
#include "OrvaneKit/RidgeDensity.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;

namespace OrvaneKit {
class CustomScaleStore;
class OrvaneEngine;
} // namespace OrvaneKit

namespace MirelumeApp {

class AutoPlayerDriver;
class DesktopAutoTransport;
class GlissRibbon;
class GlissStripModel;
class QvPopover;
class TuningModel;

struct GlissStripInputs {
    OrvaneKit::OrvaneEngine* engine = nullptr;
    std::vector<GlissMode> modes{GlissMode::notes, GlissMode::free, GlissMode::texture};
    GlissMode startMode = GlissMode::notes;
    std::optional<OvBinding<GlissMode>> externalMode;
    std::optional<OvBinding<bool>> externalFixed;
    std::optional<OvBinding<OrvaneKit::RidgeDensity>> externalDensity;
    std::optional<OvBinding<float>> externalFixedMidi;
    bool usesRefinedStudio = false;
    std::function<void(bool)> onGestureActiveChanged;
    AutoPlayerDriver* autoDriver = nullptr;
    OvBinding<OrvaneKit::GlissScale> scale;
    OvBinding<std::int64_t> baseNote;
    std::int64_t spanOctaves = 2;
    std::shared_ptr<OrvaneKit::CustomScaleStore> customScales;
};

class GlissStrip final : public QWidget {
public:
    explicit GlissStrip(GlissStripInputs inputs, QWidget* parent = nullptr);
    ~GlissStrip() override;

    const GlissStripInputs& inputs() const { return inputs_; }
    // The tuning model it plays in, from the environment.
    TuningModel* tuningModel() const;

    GlissStripModel& model() const { return *model_; }
    GlissRibbon* ribbon() const { return ribbon_; }
    DesktopAutoTransport* transport() const { return transport_; }
    QAbstractButton* keyButton() const { return keyButton_; }
    QAbstractButton* octaveUp() const { return octaveUp_; }
    QAbstractButton* octaveDown() const { return octaveDown_; }
    // The header row above the ribbon: the mode picker.
    QWidget* header() const { return header_; }
    // The two popovers (the key button's and the card's settings), at most one open: both follow
    // the model's one anchor. Their content is the auto-play panel configured for the strip (an
    // empty place without a driver).
    QvPopover* keyPopover() const { return keyPopover_; }
    QvPopover* settingsPopover() const { return settingsPopover_; }
    // Opens or closes the popovers to match the model's anchor.
    void syncPopovers();
    // After the sound was re-read from outside (a preset or a state load): the key, the ribbon and
    // the picker show the key and scale the layout now holds.
    void refresh();

    static constexpr int kPopoverWidth = 460;
    static constexpr int kPopoverHeight = 240;

    QSize sizeHint() const override { return {1264, 96}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class KeyButton;
    class OctaveButton;

    // After a choice in the strip's settings: the key, ribbon and picker show it.
    void settingsChanged();

    GlissStripInputs inputs_;
    std::unique_ptr<GlissStripModel> model_;
    QWidget* header_ = nullptr;
    GlissRibbon* ribbon_ = nullptr;
    DesktopAutoTransport* transport_ = nullptr;
    QAbstractButton* keyButton_ = nullptr;
    QAbstractButton* octaveUp_ = nullptr;
    QAbstractButton* octaveDown_ = nullptr;
    QvPopover* keyPopover_ = nullptr;
    QvPopover* settingsPopover_ = nullptr;
};

} // namespace MirelumeApp
