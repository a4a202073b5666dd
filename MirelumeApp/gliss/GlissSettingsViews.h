#pragma once
// The strip's settings views, built from its model: the mode picker of its header, the tuning
// content and playing options it hands to the auto-play panel, the VELOCITY selector, and the
// panel itself as the strip's two popovers show it. Every choice goes through the model's
// bindings; `changed` lets the strip repaint what they affect. Main thread only.
#include "autoplay/AutoPlayPanelMac.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace MirelumeApp {

class AutoPlayerDriver;
class CustomScaleEditor;
class GlissStripModel;
class OrvaneSelector;
class TuningModel;
class TuningSection;

// The NOTE / FREE / TEXTURE picker ("qv-ribbon-modes") with a flexible space after it.
QWidget* makeGlissModeHeader(GlissStripModel& model, std::function<void()> changed, QWidget* parent);

// VELOCITY: OFF / BRIGHT on the model's velocity binding.
OrvaneSelector* makeGlissVelocitySelector(GlissStripModel& model, QWidget* parent);

// The custom-scale editor for the strip's custom slot (while no tuning replaces the scale) over a
// faint rule, then the tuning section. Re-reads the condition on showing and on every change of
// the tuning; a new slot, or an editor shown again after being hidden, is made anew from the store.
class GlissTuningContent final : public QWidget {
public:
    GlissTuningContent(GlissStripModel& model, TuningModel* tuning, std::function<void()> saved,
                       QWidget* parent = nullptr);
    ~GlissTuningContent() override;

    // Null while hidden.
    CustomScaleEditor* editor() const { return editor_; }
    QWidget* divider() const { return divider_; }
    TuningSection* tuningSection() const { return section_; }
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    GlissStripModel& model_;
    std::function<void()> saved_;
    QWidget* editorHost_ = nullptr;
    CustomScaleEditor* editor_ = nullptr;
    QWidget* divider_ = nullptr;
    TuningSection* section_ = nullptr;
    std::optional<std::int64_t> slot_;
    bool queued_ = false;
    std::vector<foundation::Subscription> bag_;
};

// Follow host transport and movement on the left; FIXED PITCH, RIDGE DENSITY and VELOCITY on the
// right.
QWidget* makeGlissPlayingOptions(GlissStripModel& model, AutoPlayerDriver& driver,
                                 std::function<void()> changed, QWidget* parent);

// The auto-play panel configured for the strip (its root pitch class, scale binding, kept
// disclosure, tuning content and playing options), over the strip's velocity setting.
AutoPlayPanelMac* makeGlissAutoPlayPanel(GlissStripModel& model, AutoPlayerDriver& driver,
                                         TuningModel* tuning, std::function<void()> changed,
                                         QWidget* parent = nullptr);

} // namespace MirelumeApp
