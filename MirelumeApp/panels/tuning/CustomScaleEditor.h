#pragma once
// The custom scale editor: one of the four user scales as twelve pitch-class chips on the current
// root, with CLEAR and COPY FROM A SCALE…; every edit is stored in the preferences at once and
// reported to the embedder through `onSaved`. The slot is loaded when the editor first shows and
// again whenever the slot changes; a new root only renames the chips and the header.
#include "panels/tuning/model/CustomScaleEditorModel.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class QAbstractButton;
class QLabel;
class QMenu;

namespace OrvaneKit {
class CustomScaleStore;
}

namespace MirelumeApp {

class OrvaneChip;

struct CustomScaleEditorInputs {
    std::int64_t slot = 0;
    OrvaneKit::CustomScaleStore* store = nullptr;
    std::int64_t rootPitchClass = 0;
    std::function<void()> onSaved;
};

// The twelve chips in adaptive columns (at least 44 wide, 6 apart), each stretched to its column.
class ScaleChipGrid final : public QWidget {
public:
    explicit ScaleChipGrid(QWidget* parent = nullptr);
    void setChips(std::array<OrvaneChip*, 12> chips);
    int columns() const { return CustomScaleEditorModel::gridColumns(width()); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int chipHeight() const;
    std::array<OrvaneChip*, 12> chips_{};
};

class CustomScaleEditor final : public QWidget {
public:
    explicit CustomScaleEditor(CustomScaleEditorInputs inputs, QWidget* parent = nullptr);

    const CustomScaleEditorInputs& inputs() const { return inputs_; }
    void setInputs(CustomScaleEditorInputs inputs);

    const CustomScaleEditorModel& model() const { return model_; }
    OrvaneChip* chip(int interval) const { return chips_[static_cast<std::size_t>(interval)]; }
    ScaleChipGrid* grid() const { return grid_; }
    QLabel* header() const { return header_; }
    QLabel* noteCount() const { return count_; }
    QAbstractButton* clearButton() const { return clear_; }
    QAbstractButton* copyButton() const { return copy_; }
    QMenu* copyMenu() const { return menu_; }
    QLabel* closingNote() const { return note_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showState();

    CustomScaleEditorInputs inputs_;
    CustomScaleEditorModel model_;
    bool shownOnce_ = false;
    std::array<OrvaneChip*, 12> chips_{};
    ScaleChipGrid* grid_ = nullptr;
    QLabel* header_ = nullptr;
    QLabel* count_ = nullptr;
    QAbstractButton* clear_ = nullptr;
    QAbstractButton* copy_ = nullptr;
    QMenu* menu_ = nullptr;
    QLabel* note_ = nullptr;
};

} // namespace MirelumeApp
