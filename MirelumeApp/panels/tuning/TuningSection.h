#pragma once
// The small panel in which the user picks the tuning: one chip per scale-bank entry and one for
// the imported custom scale, the reference-pitch fader while a non-standard tuning is in force,
// and the button that imports a Scala (.scl) file. A view over one TuningModel: everything it does
// goes through the model; its own state is the open file dialog and the last import's error.
#include "model/TuningModel.h"

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QFileDialog;
class QLabel;

namespace MirelumeApp {

class OrvaneFader;

// A tuning chip: the label on a rounded plate, drawn on or off; a click calls the action.
class TuningChip final : public QAbstractButton {
public:
    static constexpr qreal fontSize = 11;
    static constexpr qreal minimumScale = 0.75;
    static constexpr qreal verticalPadding = 7;
    static constexpr qreal radius = 12;

    TuningChip(const QString& label, bool on, std::function<void()> action, QWidget* parent = nullptr);
    bool isOn() const { return on_; }
    // The label's font after shrinking to fit the chip's width (never below 0.75 of its size).
    QFont fittedFont() const;
    static int chipHeight();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool on_;
    std::function<void()> action_;
};

class TuningSection final : public QWidget {
public:
    static constexpr double chipMinimumWidth = 88;
    static constexpr int faderDetents = 52;
    static constexpr double lowestA4 = 415;
    static constexpr double a4Span = 51;
    static const QString refusal;

    explicit TuningSection(std::shared_ptr<TuningModel> model, QWidget* parent = nullptr);
    ~TuningSection() override;

    TuningModel& model() const { return *model_; }
    // Bank chips in bank order, then the custom chip when one is shown.
    std::vector<TuningChip*> chips() const;
    OrvaneFader* fader() const { return fader_; }
    bool faderShown() const;
    QString captionText() const;
    std::optional<QString> importError() const { return importError_; }
    QAbstractButton* importButton() const;
    // The file dialog while it is open (window-modal, made by the import button).
    QFileDialog* importer() const { return importer_; }

    // Reads the chosen file and hands it to the model, or shows why it cannot.
    void handleImport(const QString& path);

    // The fader's rules on the position v (0 to 1): whole hertz from 415 to 466.
    static long wholeSteps(float v);
    static float snapPosition(float v);
    static QString positionText(float v);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    class ChipGrid;
    class ImportButton;

    void rebuildChips();
    void refreshReference();
    void showImporter();
    void setImportError(std::optional<QString> error);

    std::shared_ptr<TuningModel> model_;
    ChipGrid* grid_ = nullptr;
    QWidget* reference_ = nullptr;
    QLabel* caption_ = nullptr;
    OrvaneFader* fader_ = nullptr;
    ImportButton* importButton_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QPointer<QFileDialog> importer_;
    std::optional<QString> importError_;
    std::vector<foundation::Subscription> watches_;
};

} // namespace MirelumeApp
