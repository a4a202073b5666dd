#pragma once
// The sound browser sheet on Qt: one scrolling column (16 points of padding, 8 between items) drawn
// from SoundBrowserSheetModel: the header with "Save current…" and "Done", the save row (it slides
// open and shut over 0.18 s on the main-queue clock), the instrument chips, favourites, baselines,
// the KEEP KEY & AUTO switch, the curated groups or effect rows, YOURS and the other edition's
// list. Every change of the model (stars, the save row, the disclosure, a refresh of its host)
// rebuilds the rows at once, keeping the scroll position; the replaced rows are deleted on a later
// turn, so a row may rebuild the list from its own click. When shown it runs its host's appear
// action, then on the next main-queue turn centres the row named after the current sound.
// objectNames: "qv-browser-save-toggle", "qv-browser-done", "qv-browser-save-field",
// "qv-browser-save", "qv-browser-chip" (accessible name: the model's display name),
// "qv-browser-holdkey", "qv-browser-other", "qv-browser-empty"; cards as PresetCards.h says.
#include "model/SoundBrowserSheetModel.h"

#include "kit/model/KitAnimation.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLineEdit;
class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

namespace MirelumeApp {

class SoundBrowserSheet final : public QWidget {
public:
    static constexpr double kSaveRowSeconds = 0.18;

    SoundBrowserSheet(SoundBrowserSheetInputs inputs,
                      std::shared_ptr<foundation::PreferenceSuite> preferences = nullptr,
                      QWidget* parent = nullptr);
    ~SoundBrowserSheet() override;

    SoundBrowserSheetModel& model() { return *model_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // Runs when the sheet is shown, before it looks for the current sound (the host's refresh).
    void setOnAppear(std::function<void()> onAppear) { onAppear_ = std::move(onAppear); }
    // Rebuilds the rows from the model (the host's lists changed).
    void reload();
    // The rows standing for a sound of this name (its favourites twin first, when it has one).
    QList<QWidget*> rowsNamed(const QString& name) const;
    // The save row's current height (0 while closed; it grows while opening).
    int saveRowHeight() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildSaveRow();
    void rebuildBody();
    // Sizes the column to its rows at the viewport's width now, not on a later turn.
    void fitContent();
    void syncSaveRow();
    void scrollToRow(const std::string& name);

    std::unique_ptr<SoundBrowserSheetModel> model_;
    std::function<void()> onAppear_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* saveHolder_ = nullptr;
    QWidget* saveRow_ = nullptr;
    QLineEdit* saveField_ = nullptr;
    QAbstractButton* saveButton_ = nullptr;
    QWidget* body_ = nullptr;
    bool saveRowOpen_ = false;
    KitAnimator saveAnimator_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace MirelumeApp
