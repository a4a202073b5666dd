#pragma once
// The compact paged layout, standing in with its inputs until it lands: the hero on top and an
// empty paged area under it. It borrows the hero (the studio layout owns it and takes it back).
#include "shell/PanelStandIn.h"

#include "model/GlissMode.h"
#include "model/PhonePage.h"

#include "OrvaneKit/GlissScale.h"
#include "OrvaneKit/RidgeDensity.h"

#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

namespace OrvaneKit {
class CloudEngineModeStore;
class CloudSharedSizeStore;
class OrvaneEngine;
class OrvanePatch;
class ParticlesClockStore;
class StretchHeadsLockStore;
} // namespace OrvaneKit

namespace MirelumeApp {

class AutoPlayerDriver;
struct PitchSyncLadder;

struct PhoneLayoutInputs {
    OrvaneKit::OrvaneEngine* engine = nullptr;
    OrvaneKit::OrvanePatch* patch = nullptr;
    AutoPlayerDriver* autoDriver = nullptr;
    std::int64_t loadToken = 0;
    OrvaneKit::CloudEngineModeStore* engineModeStore = nullptr;
    OrvaneKit::ParticlesClockStore* clockStore = nullptr;
    OrvaneKit::CloudSharedSizeStore* sharedSizeStore = nullptr;
    OrvaneKit::StretchHeadsLockStore* stretchLockStore = nullptr;
    OvBinding<float> mix;
    OvBinding<std::vector<float>> headPos;
    OvBinding<bool> freezeOn;
    OvBinding<OrvaneKit::GlissScale> moodScale;
    OvBinding<std::int64_t> moodBaseNote;
    std::function<void()> onChipApplied = [] {};
    std::function<void()> clockRepushTuningLadder;
    std::function<PitchSyncLadder()> pitchSyncLadderContext;
    std::vector<PhonePage> pages;
    bool usesFlatExciterPicker = false;
    bool showsDesktopExciterFrontEnd = false;
    std::optional<OvBinding<GlissMode>> externalRibbonMode;
    std::optional<OvBinding<bool>> externalRibbonFixed;
    std::optional<OvBinding<OrvaneKit::RidgeDensity>> externalRibbonDensity;
    std::optional<OvBinding<float>> externalRibbonFixedMidi;
    std::function<void(bool)> onRibbonGestureActiveChanged;
    bool splitsTallCanvas = false;
    QWidget* desktopHero = nullptr;
};

class PhoneLayout final : public QWidget {
public:
    static constexpr int kInset = 6;
    static constexpr int kSpacing = 6;
    static constexpr double kHeroShare = 0.4;

    explicit PhoneLayout(PhoneLayoutInputs inputs, QWidget* parent = nullptr);

    const PhoneLayoutInputs& inputs() const { return inputs_; }
    // New inputs (the hero stays); a new load token re-reads the patch.
    void setInputs(PhoneLayoutInputs inputs);
    int rereads() const { return rereads_; }
    QWidget* hero() const { return hero_; }
    // Another hero in the same place (the studio layout deletes the old one).
    void setHero(QWidget* hero);
    QWidget* pagedArea() const { return paged_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();

    PhoneLayoutInputs inputs_;
    QPointer<QWidget> hero_;
    PanelStandInBody* paged_ = nullptr;
    int rereads_ = 1;
};

} // namespace MirelumeApp
