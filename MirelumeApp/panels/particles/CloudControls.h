#pragma once
// The particles panel: one view type that the layouts create several times, each instance drawing
// one section with its own options over the layout's four shared cloud stores. It owns its model
// (the view state lives as long as the widget; later inputs arrive through `setInputs` and never
// reset it) and builds the header (title, engine menu or subtitle, FREE/SYNC clock, texture
// mix), the engine selector line (pills or menu), the nine cloud knobs with the seed controls, and
// the tempo header of the playheads; the tempo poll runs on a 0.5 s main-queue timer while the
// clock is synced.
#include "panels/particles/model/CloudControlsModel.h"

#include <foundation/MainQueue.h>
#include <foundation/Published.h>

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <vector>

class QLabel;
class QMenu;
class QVBoxLayout;

namespace MirelumeApp {

class MixControl;
class OrvaneKnob;

// A rounded pill with a caption: the engine pills and the clock segments. Selected: `scopeBg` on
// `bloom`; otherwise `inkFaint` on `scopeBg` at 0.6. `dimmed` draws the whole pill at 0.4.
class CloudPill final : public QAbstractButton {
public:
    CloudPill(const QString& title, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    void setDimmed(bool dimmed);
    double drawOpacity() const { return dimmed_ ? 0.4 : 1.0; }
    void setMinimumCell(QSize size);
    // The chosen pill's fill (bloom unless told otherwise).
    void setSelectedFill(OvRgb fill);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool selected_ = false;
    bool dimmed_ = false;
    QSize minimumCell_;
    OvRgb fill_ = OvTheme::bloom;
};

// The engine menu's button: the current mode's menu title (and a chevron); a click opens the menu
// of offered modes. Identifier "qv-engine-picker".
class EngineMenuButton final : public QAbstractButton {
public:
    EngineMenuButton(bool refined, std::function<std::vector<std::int64_t>()> offered,
                     std::function<std::int64_t()> current, std::function<void(std::int64_t)> choose,
                     QWidget* parent = nullptr);
    QMenu* menu() const { return menu_; }
    // Rebuilds the menu's items (also done before every opening).
    void rebuildMenu();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool refined_;
    std::function<std::vector<std::int64_t>()> offered_;
    std::function<std::int64_t()> current_;
    std::function<void(std::int64_t)> choose_;
    QMenu* menu_ = nullptr;
};

// The compact seed button: the icon on its 44 × 44 plate, "SEED", the state word; 54 wide.
class SeedCell final : public QAbstractButton {
public:
    SeedCell(std::function<bool()> regular, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {54, 44 + 4 + 13 + 4 + 12}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    QRectF plateRect() const { return QRectF(5, 0, 44, 44); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<bool()> regular_;
};

// One segment of the seed pill.
class SeedSegment final : public QAbstractButton {
public:
    SeedSegment(const QString& title, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool selected_ = false;
};

// The stretch lock: the padlock on its plate, the title and ON/OFF; one accessible button
// ("LOCK HEADS", identifier "qv-stretch-lock") whose description is the state.
class StretchLockCell final : public QAbstractButton {
public:
    StretchLockCell(double size, std::function<bool()> locked, std::function<std::string()> title,
                    QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
    std::function<bool()> locked_;
    std::function<std::string()> title_;
};

class CloudControlsModel;

// One knob of a playhead card (also the MOTION band's head 1 loop length); `changed` runs after
// every change and after the loop length's own reset.
OrvaneKnob* makeHeadKnob(CloudControlsModel& model, int head, HeadKnob which, float size, QWidget* parent,
                         std::function<void()> changed);

// The quick presets card: "PRESETS" over one row of the slate's five chips; a press applies the
// preset to the patch and the engine, then calls `onApplied`.
class CloudPresetChips final : public QWidget {
public:
    CloudPresetChips(OrvaneKit::OrvaneEngine* engine, OrvaneKit::OrvanePatch* patch,
                     std::function<void()> onApplied, QWidget* parent = nullptr);
    const std::vector<QAbstractButton*>& chips() const { return chips_; }
    void apply(const std::string& id);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OrvaneKit::OrvaneEngine* engine_;
    OrvaneKit::OrvanePatch* patch_;
    std::function<void()> onApplied_;
    std::vector<QAbstractButton*> chips_;
};

// The card of one playhead: the on/off button with its status dot and caption, the sync toggle,
// the silent notice and the knob cluster.
class HeadCard final : public QWidget {
public:
    HeadCard(CloudControlsModel& model, int head, bool largeKnobs, QWidget* parent = nullptr);
    int head() const { return head_; }
    QAbstractButton* onButton() const { return on_; }
    QAbstractButton* syncToggle() const { return sync_; }
    QLabel* notice() const { return notice_; }
    QWidget* cluster() const { return cluster_; }
    OrvaneKnob* knob(HeadKnob which) const { return knobs_.at(which); }
    // The knobs the card shows now, in order.
    std::vector<HeadKnob> shownKnobs() const;
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CloudControlsModel& model_;
    int head_;
    // The card's ground, drawn once per size, scale and look (the row repaints it with every knob).
    QImage ground_;
    double groundFill_ = -1;
    double groundBorder_ = -1;
    OvRgb groundTint_;
    QAbstractButton* on_ = nullptr;
    QAbstractButton* sync_ = nullptr;
    QLabel* notice_ = nullptr;
    QWidget* cluster_ = nullptr;
    std::map<HeadKnob, OrvaneKnob*> knobs_;
};

// The three dots, drawn centred on `centre`.
void paintSeedScatterIcon(QPainter& p, QPointF centre, bool regular, const QColor& tint);

class CloudControls final : public QWidget {
public:
    explicit CloudControls(CloudControlsInputs inputs, QWidget* parent = nullptr);
    ~CloudControls() override;

    const CloudControlsInputs& inputs() const { return model_.inputs(); }
    void setInputs(CloudControlsInputs inputs);

    CloudControlsModel& model() { return model_; }
    const CloudControlsModel& model() const { return model_; }

    OrvaneKnob* knob(CloudKnob which) const { return knobs_.at(which); }
    QWidget* header() const { return header_; }
    QWidget* engineLine() const { return engineLine_; }
    // The engine pills by mode (empty in the menu style).
    const std::map<std::int64_t, CloudPill*>& enginePills() const { return pills_; }
    EngineMenuButton* engineMenu() const { return menuButton_; }
    CloudPill* clockSegment(OrvaneKit::ParticlesClock clock) const;
    // The texture-mix fader the header embeds when the mix sits there (null otherwise).
    MixControl* mixControl() const { return mixWidget_; }
    SeedCell* seedCell() const { return seedCell_; }
    SeedSegment* seedSegment(bool regular) const { return regular ? seedRegular_ : seedScatter_; }
    QWidget* seedPill() const { return seedPill_; }
    QWidget* bpmHeader() const { return bpmHeader_; }
    QLabel* tempoText() const { return tempoText_; }
    QAbstractButton* tempoStep(int direction) const { return direction < 0 ? tempoDown_ : tempoUp_; }
    QWidget* knobArea() const { return knobArea_; }
    HeadCard* headCard(int head) const {
        return head >= 0 && head < 3 ? cards_[static_cast<std::size_t>(head)] : nullptr;
    }
    // The heads page's arrangement: the two-column grid, or else the column.
    bool headsInGrid() const { return headsInGrid_; }
    StretchLockCell* stretchLock() const { return lockCell_; }
    CloudPresetChips* presetChips() const { return chips_; }
    // A band of the grouped arrangement (null in the flat form).
    QWidget* knobGroup(OrvaneKit::CloudControlLabels::KnobGroup group) const {
        const auto it = groups_.find(group);
        return it == groups_.end() ? nullptr : it->second;
    }
    OrvaneKnob* headOneLength() const { return headOneLength_; }
    QWidget* jitterRow() const { return jitterRow_; }
    bool tempoPollRunning() const { return tempoPoll_.active(); }
    // The BPM header re-reads the host's tempo only while the panel is shown.
    bool hostTempoPollRunning() const { return hostTempoTimer_.active(); }

    // Re-reads everything the panel shows (labels, selections, dimming, readouts).
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void startHostTempoPoll();
    void build();
    void buildGrouped(QVBoxLayout* root);
    void buildFlat(QVBoxLayout* root);
    void buildHeads(QVBoxLayout* root);
    void arrangeHeads();
    void buildHeader(QVBoxLayout* root);
    void buildEngineLine(QVBoxLayout* root);
    void buildKnobs(QVBoxLayout* root);
    void buildBpmHeader(QVBoxLayout* root);
    OrvaneKnob* makeKnob(CloudKnob which);
    void reseed();
    void watchStores();
    void updateTempoPoll();
    void updateHostTempo();

    CloudControlsModel model_;
    bool shownOnce_ = false;
    std::map<CloudKnob, OrvaneKnob*> knobs_;
    std::map<std::int64_t, CloudPill*> pills_;
    QWidget* header_ = nullptr;
    QWidget* engineLine_ = nullptr;
    QWidget* knobArea_ = nullptr;
    MixControl* mixWidget_ = nullptr;
    EngineMenuButton* menuButton_ = nullptr;
    CloudPill* freeSegment_ = nullptr;
    CloudPill* syncSegment_ = nullptr;
    SeedCell* seedCell_ = nullptr;
    QWidget* seedPill_ = nullptr;
    SeedSegment* seedRegular_ = nullptr;
    SeedSegment* seedScatter_ = nullptr;
    QWidget* bpmHeader_ = nullptr;
    QLabel* tempoText_ = nullptr;
    QAbstractButton* tempoDown_ = nullptr;
    QAbstractButton* tempoUp_ = nullptr;
    std::array<HeadCard*, 3> cards_{};
    std::map<OrvaneKit::CloudControlLabels::KnobGroup, QWidget*> groups_;
    QWidget* jitterRow_ = nullptr;
    OrvaneKnob* headOneLength_ = nullptr;
    CloudPresetChips* chips_ = nullptr;
    QWidget* headsArea_ = nullptr;
    bool headsInGrid_ = false;
    StretchLockCell* lockCell_ = nullptr;
    foundation::Timer tempoPoll_;
    foundation::Timer hostTempoTimer_;
    std::vector<foundation::Subscription> watches_;
    std::vector<float> lastLoopLengths_;
};

} // namespace MirelumeApp
