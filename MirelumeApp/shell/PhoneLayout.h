#pragma once
// The compact paged layout: the hero the studio layout lends on top, a row of page tabs over the
// current page of panels in a vertical scroll area, and the gliss strip along the bottom. It keeps
// no sound state: every panel edits the stores, bindings and driver it is given. Switching pages
// drops the old page's panels and builds the new page's with fresh view state. The hero is
// borrowed (the studio layout owns it and takes it back).

#include "kit/model/OrvaneOption.h"
#include "model/GlissMode.h"
#include "model/PhoneLayoutModel.h"
#include "model/PhonePage.h"

#include "OrvaneKit/GlissScale.h"
#include "OrvaneKit/RidgeDensity.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScrollArea;

namespace foundation {
class PreferenceSuite;
}

namespace OrvaneKit {
class CloudEngineModeStore;
class CloudSharedSizeStore;
class OrvaneEngine;
class OrvanePatch;
class ParticlesClockStore;
class StretchHeadsLockStore;
} // namespace OrvaneKit

namespace MirelumeApp {

class AutoConfigContent;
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
    // The standard preferences the strip's custom scales are kept in (none: scales in memory).
    std::shared_ptr<foundation::PreferenceSuite> standardPreferences;
};

class BloomBus;
class BufferWaveformView;
class CloudControls;
class DelayPanel;
class GlissStrip;
class ResonatorPanel;
class ReverbTailPanel;

// A page tab: the page's label on a rounded fill, accent when current.
class PhoneTabButton final : public QAbstractButton {
public:
    PhoneTabButton(PhonePage page, QWidget* parent = nullptr);
    PhonePage page() const { return page_; }
    void setCurrent(bool current);
    bool isCurrent() const { return current_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PhonePage page_;
    bool current_ = false;
};

// The FX page's reverb and delay: side by side and top-aligned when the width holds both,
// else reverb above delay.
class PhoneFxPair final : public QWidget {
public:
    PhoneFxPair(ReverbTailPanel* reverb, DelayPanel* delay, QWidget* parent = nullptr);
    PhoneFxArrangement arrangement() const { return arrangement_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(PhoneFxArrangement arrangement);

    ReverbTailPanel* reverb_;
    DelayPanel* delay_;
    PhoneFxArrangement arrangement_ = PhoneFxArrangement::stacked;
};

class PhoneLayout final : public QWidget {
public:
    explicit PhoneLayout(PhoneLayoutInputs inputs, QWidget* parent = nullptr);
    ~PhoneLayout() override;

    const PhoneLayoutInputs& inputs() const { return inputs_; }
    // New inputs (the hero stays); a new load token re-reads the patch in the shown panels.
    void setInputs(PhoneLayoutInputs inputs);
    int rereads() const { return rereads_; }
    QWidget* hero() const { return hero_; }
    // Another hero in the same place (the studio layout deletes the old one).
    void setHero(QWidget* hero);
    // The observed values moved (freeze, head positions, the host's tempo): the shown particles
    // panels read them again.
    void refreshObserved();
    // The tab row and the page under it.
    QWidget* pagedArea() const { return paged_; }

    PhonePage page() const { return pager_.page(); }
    const std::vector<PhoneTabButton*>& tabs() const { return tabs_; }
    QScrollArea* scrollArea() const { return scroll_; }
    GlissStrip* strip() const { return strip_; }
    // The shown page's panels (null when not on the page).
    ResonatorPanel* resonator() const { return resonator_; }
    BufferWaveformView* waveform() const { return waveform_; }
    CloudControls* particles() const { return particles_; }
    CloudControls* heads() const { return heads_; }
    ReverbTailPanel* reverb() const { return reverb_; }
    DelayPanel* delay() const { return delay_; }
    BloomBus* bloom() const { return bloom_; }
    PhoneFxPair* fxPair() const { return fxPair_; }
    AutoConfigContent* autoConfig() const { return autoConfig_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();
    void select(PhonePage page);
    void buildPage();
    QWidget* buildPageContent();

    PhoneLayoutInputs inputs_;
    PhonePager pager_;
    QPointer<QWidget> hero_;
    QWidget* paged_ = nullptr;
    std::vector<PhoneTabButton*> tabs_;
    QScrollArea* scroll_ = nullptr;
    GlissStrip* strip_ = nullptr;
    ResonatorPanel* resonator_ = nullptr;
    BufferWaveformView* waveform_ = nullptr;
    CloudControls* particles_ = nullptr;
    CloudControls* heads_ = nullptr;
    ReverbTailPanel* reverb_ = nullptr;
    DelayPanel* delay_ = nullptr;
    BloomBus* bloom_ = nullptr;
    PhoneFxPair* fxPair_ = nullptr;
    AutoConfigContent* autoConfig_ = nullptr;
    int rereads_ = 1;
};

} // namespace MirelumeApp
