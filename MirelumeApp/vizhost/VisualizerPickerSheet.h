#pragma once
// The visualizer picker's content: a 380 × 560 scrolling list drawn from VisualizerPickerModel in
// the theme's colours (header with "Done", optional record row, favourites, catalogue sections, the
// hi-res switch where offered). Presenting it (the popover on the skin chip) is the studio
// layout's. Rows, stars and the switch carry objectNames ("qv-picker-row-<skin>",
// "qv-picker-star-<skin>", "qv-picker-done", "qv-picker-hires") and accessible names.
#include <QWidget>

#include <functional>
#include <memory>

#include <foundation/Published.h>

#include "model/VisualizerPickerModel.h"

class QScrollArea;

namespace MirelumeApp {

class VisualizerPickerSheet : public QWidget {
public:
    static constexpr int kWidth = 380;
    static constexpr int kHeight = 560;

    // `recordRow` makes the host's take-recording row (none: no row).
    VisualizerPickerSheet(VisualizerSelectionStore& store, OrvaneKit::OrvaneFavoritesStore& favorites,
                          VizHiResSetting& hiRes,
                          VisualizerSelectionStore::ObsidianBloomGate obsidianBloomSupported,
                          std::function<void()> dismiss, std::function<QWidget*()> recordRow = {},
                          QWidget* parent = nullptr);
    ~VisualizerPickerSheet() override;

    const VisualizerPickerModel& model() const { return *model_; }
    QScrollArea* scrollArea() const { return scroll_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void rebuildSoon();
    void scrollToSelected();

    std::unique_ptr<VisualizerPickerModel> model_;
    std::function<QWidget*()> recordRow_;
    QScrollArea* scroll_ = nullptr;
    bool rebuildQueued_ = false;
    std::vector<foundation::Subscription> subscriptions_;
};

} // namespace MirelumeApp
