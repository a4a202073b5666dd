#pragma once
// The studio layout's three rows under the chrome: row 1 the resonator and bloom column, the hero
// with its chips and the exciter editor cover, and the particles column with the effects dock; row
// 2 the tape waveform and the playheads row; row 3 the ribbon. Every panel gets its inputs from the
// layout's model and the facade, and follows the load and reseed tokens. Maximised, everything but
// the hero collapses (hidden, zero size, no input) and keeps its state; the arrangement itself is
// never rebuilt for that. Main thread only.
#include "model/QvStudioLayoutModel.h"

#include <foundation/Published.h>

#include <QPointer>
#include <QWidget>

#include <array>

class QAbstractButton;

namespace MirelumeApp {

class BloomBus;
class BufferWaveformView;
class CloudControls;
class DelayPanel;
class GlissStrip;
class QvChromeFade;
class QvExciterEditorCover;
class QvFitToHeight;
class ResonatorPanel;
class ReverbTailPanel;
struct CloudControlsInputs;
struct ResonatorPanelInputs;

class QvFullArrangement final : public QWidget {
public:
    explicit QvFullArrangement(QvStudioLayoutModel& model, QWidget* parent = nullptr);
    ~QvFullArrangement() override;

    // Lays the rows out in this widget's rectangle for the layout's whole size (the measures follow
    // the window, not the area under the chrome).
    void layOut(QSize layoutSize, bool maximized);

    // The hero's slot: the hero goes in, under the chips and the cover.
    QWidget* heroSlot() const { return heroBox_; }
    void placeHero(QWidget* hero);

    ResonatorPanel* resonator() const { return resonator_; }
    BloomBus* bloom() const { return bloom_; }
    CloudControls* particlesMain() const { return particlesMain_; }
    CloudControls* playheadsRow() const { return playheadsRow_; }
    BufferWaveformView* waveform() const { return waveform_; }
    GlissStrip* ribbon() const { return ribbon_; }
    QWidget* fxDock() const { return fxDock_; }
    QAbstractButton* fxTab(int index) const { return fxTabs_[static_cast<std::size_t>(index)]; }
    ReverbTailPanel* reverb() const { return reverb_; }
    DelayPanel* delay() const { return delay_; }
    QvFitToHeight* leftColumn() const { return leftFit_; }
    QvFitToHeight* rightColumn() const { return rightFit_; }
    QWidget* row2() const { return row2_; }
    QWidget* row3() const { return row3_; }
    QWidget* chipRow() const { return chipRow_; }
    QvChromeFade* chipFade() const { return chipFade_; }
    QvExciterEditorCover* exciterCover() const { return cover_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ResonatorPanelInputs resonatorInputs() const;
    CloudControlsInputs cloudInputs(bool playheads) const;
    void buildFxPanel();
    void refreshPanels();
    void refreshCover();
    void layOutHeroBox();

    QvStudioLayoutModel& model_;
    QvEngineFacade& facade_;
    QSize layoutSize_;
    bool maximized_ = false;

    QvFitToHeight* leftFit_ = nullptr;
    ResonatorPanel* resonator_ = nullptr;
    BloomBus* bloom_ = nullptr;
    QWidget* heroBox_ = nullptr;
    QPointer<QWidget> hero_;
    QWidget* chipRow_ = nullptr;
    QvChromeFade* chipFade_ = nullptr;
    QvExciterEditorCover* cover_ = nullptr;
    QvFitToHeight* rightFit_ = nullptr;
    CloudControls* particlesMain_ = nullptr;
    QWidget* fxDock_ = nullptr;
    std::array<QAbstractButton*, 2> fxTabs_{};
    QWidget* fxSlot_ = nullptr;
    QvFitToHeight* fxFit_ = nullptr;
    ReverbTailPanel* reverb_ = nullptr;
    DelayPanel* delay_ = nullptr;
    QWidget* row2_ = nullptr;
    BufferWaveformView* waveform_ = nullptr;
    CloudControls* playheadsRow_ = nullptr;
    QWidget* row3_ = nullptr;
    GlissStrip* ribbon_ = nullptr;

    foundation::Subscription loadTokenWatch_;
    foundation::Subscription coversWatch_;
    foundation::Subscription fxPanelWatch_;
    foundation::Subscription chromeWatch_;
    foundation::Subscription modelWatch_;
    // The particles panels follow the tape view's head drags and the facade's freeze.
    foundation::Subscription headPosWatch_;
    foundation::Subscription freezeWatch_;
};

} // namespace MirelumeApp
