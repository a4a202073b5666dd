#pragma once
// The resonator panel as the exciter editor cover hosts it, in its smallest form: the panel's
// sixteen inputs, the exciter part of its local state (starting from the default patch, re-read
// from the patch when first shown and whenever the load or reseed token changes), the exciter
// contour with its five fine fields, and the chain-editor face's "Done". Edits write the patch and
// push the envelope to the engine. The full panel replaces this one when it lands.
#include "kit/model/ResonatorPanelExciterState.h"

#include "visualizers/VizFrameInput.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;

namespace OrvaneKit {
class OrvaneEngine;
class OrvanePatch;
} // namespace OrvaneKit

namespace MirelumeApp {

class ExciterContourGraphic;
class OrvaneNumericField;

enum class ResonatorPanelFace { automatic, simple, chainEditor };

struct ResonatorPanelInputs {
    OrvaneKit::OrvaneEngine* engine = nullptr;
    OrvaneKit::OrvanePatch* patch = nullptr;
    std::int64_t loadToken = 0;
    bool showLevel = false;
    bool usesRefinedStudio = false;
    bool spreadsKnobs = false;
    bool allowsWideLayout = false;
    bool usesFlatExciterPicker = false;
    ResonatorPanelFace face = ResonatorPanelFace::automatic;
    std::function<void()> onEditExciter;
    bool isExciterEditing = false;
    std::function<void()> onChainDone;
    std::int64_t reseedToken = 0;
    bool showsDesktopExciterFrontEnd = false;
    bool splitsCompactArm = false;
    std::shared_ptr<VizVocalLink> vocalLink;
};

class ResonatorPanel final : public QWidget {
public:
    explicit ResonatorPanel(ResonatorPanelInputs inputs, QWidget* parent = nullptr);
    ~ResonatorPanel() override;

    const ResonatorPanelInputs& inputs() const { return inputs_; }
    // New inputs; a changed load or reseed token re-reads the patch.
    void setInputs(ResonatorPanelInputs inputs);
    const ResonatorPanelExciterState& exciterState() const { return state_; }
    // How many times the panel re-read its state from the patch.
    int rereads() const { return rereads_; }

    ExciterContourGraphic* contour() const { return contour_; }
    OrvaneNumericField* field(ExciterContourStage stage) const { return fields_[static_cast<int>(stage)]; }
    // The chain-editor face's done control (null in the other faces).
    QAbstractButton* doneButton() const { return done_; }
    // The envelope stages have no effect: every armed exciter is one-shot.
    bool envelopeMoot() const;

    static constexpr float kMootFieldOpacity = 0.55f;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reread();
    void commit(ExciterContourStage stage, float normalized);
    void refreshControls();

    ResonatorPanelInputs inputs_;
    ResonatorPanelExciterState state_ = ResonatorPanelExciterState::initial();
    bool shownOnce_ = false;
    int rereads_ = 0;
    ExciterContourGraphic* contour_ = nullptr;
    std::array<OrvaneNumericField*, 5> fields_{};
    QAbstractButton* done_ = nullptr;
    QLabel* mootNote_ = nullptr;
};

} // namespace MirelumeApp
