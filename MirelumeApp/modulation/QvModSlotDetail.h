#pragma once
// The right column of the modulation editor: the editor of one slot. The header, the kind chips
// and, while the slot is on, the live preview strip, the rate row, the LFO shapes or the Euclidean
// steppers and morph, and the polarity; then the route editor. It keeps only its trace store (which
// lives as long as the detail and goes on across slot changes, the new key restarting it); all it
// shows is read from the stored slot after every write, and every control writes the whole slot.
#include "modulation/QvModPictureView.h"
#include "modulation/QvModTick.h"
#include "modulation/model/QvModValueTrace.h"

#include <foundation/Published.h>

#include <QScrollArea>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace MirelumeApp {

class OrvaneFader;
class OrvaneStepper;
class OrvaneSwitch;
class QvEngineFacade;
class QvModChip;
class QvModLabel;
class QvModRouteEditor;

// The 64-point preview strip: the slot's cycle with the live phase, its gate bars, or the live
// trace of a random shape, redrawn at every tick of the preview schedule while shown.
class QvModPreviewStrip final : public QvModPictureView {
public:
    QvModPreviewStrip(std::shared_ptr<QvEngineFacade> facade, QvModValueTraceStore& trace,
                      QWidget* parent = nullptr);
    void setSlotIndex(int slotIndex);
    void evaluate(double time);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::shared_ptr<QvEngineFacade> facade_;
    QvModValueTraceStore& trace_;
    int slotIndex_ = 0;
    std::optional<QvModTick::Listening> listening_;
};

class QvModSlotDetail final : public QScrollArea {
public:
    QvModSlotDetail(std::shared_ptr<QvEngineFacade> facade, int slotIndex, QWidget* parent = nullptr);
    ~QvModSlotDetail() override;

    void setSlotIndex(int slotIndex);
    int slotIndex() const { return slotIndex_; }
    // Reads the stored slot again (what every published change does).
    void refresh();

    const QvModValueTraceStore& traceStore() const { return trace_; }
    QvModLabel* header() const { return header_; }
    QvModChip* kindChip(int kind) const { return kindChips_[static_cast<std::size_t>(kind)]; }
    QvModChip* shapeChip(int shape) const { return shapeChips_[static_cast<std::size_t>(shape)]; }
    QvModChip* bipolarChip() const { return bipolar_; }
    QvModChip* unipolarChip() const { return unipolar_; }
    QWidget* onGroup() const { return onGroup_; }
    QvModPreviewStrip* previewStrip() const { return strip_; }
    OrvaneSwitch* syncSwitch() const { return sync_; }
    OrvaneFader* rateFader() const { return rateFader_; }
    OrvaneFader* divisionFader() const { return divisionFader_; }
    QvModLabel* rateReadout() const { return rateReadout_; }
    QWidget* shapeRow() const { return shapeRow_; }
    QWidget* euclidRow() const { return euclidRow_; }
    OrvaneStepper* hitsStepper() const { return hits_; }
    OrvaneStepper* stepsStepper() const { return steps_; }
    OrvaneStepper* rotationStepper() const { return rotation_; }
    QvModLabel* hitsLabel() const { return hitsLabel_; }
    QvModLabel* stepsLabel() const { return stepsLabel_; }
    QvModLabel* rotationLabel() const { return rotationLabel_; }
    OrvaneFader* morphFader() const { return morph_; }
    QvModLabel* morphReadout() const { return morphReadout_; }
    QvModLabel* polarityHint() const { return polarityHint_; }
    QvModRouteEditor* routeEditor() const { return routes_; }

private:
    QWidget* buildRateRow(QWidget* parent);
    QWidget* buildShapeRow(QWidget* parent);
    QWidget* buildEuclidRow(QWidget* parent);
    QWidget* buildPolarityRow(QWidget* parent);
    OrvaneStepper* stepper(QWidget* parent, const char* name, const char* identifier, QvModLabel*& label,
                           std::function<double()> get, std::function<void(int)> step);

    std::shared_ptr<QvEngineFacade> facade_;
    int slotIndex_;
    QvModValueTraceStore trace_;
    QvModLabel* header_ = nullptr;
    std::array<QvModChip*, 3> kindChips_{};
    std::array<QvModChip*, 6> shapeChips_{};
    QWidget* onGroup_ = nullptr;
    QvModPreviewStrip* strip_ = nullptr;
    OrvaneSwitch* sync_ = nullptr;
    OrvaneFader* rateFader_ = nullptr;
    OrvaneFader* divisionFader_ = nullptr;
    QvModLabel* rateReadout_ = nullptr;
    QWidget* shapeRow_ = nullptr;
    QWidget* euclidRow_ = nullptr;
    OrvaneStepper* hits_ = nullptr;
    OrvaneStepper* steps_ = nullptr;
    OrvaneStepper* rotation_ = nullptr;
    QvModLabel* hitsLabel_ = nullptr;
    QvModLabel* stepsLabel_ = nullptr;
    QvModLabel* rotationLabel_ = nullptr;
    OrvaneFader* morph_ = nullptr;
    QvModLabel* morphReadout_ = nullptr;
    QvModChip* bipolar_ = nullptr;
    QvModChip* unipolar_ = nullptr;
    QvModLabel* polarityHint_ = nullptr;
    QvModRouteEditor* routes_ = nullptr;
    std::vector<foundation::Subscription> bag_;
};

} // namespace MirelumeApp
