/*
 * Builds the chips in the hero's row and ties them to the studio layout model. Clicks do not open
 * popovers themselves: they act on the model, and the subscriptions in bag_ open or dismiss the
 * popovers and refresh the chips, so a change made elsewhere has the same effect. makePicker() and
 * makeStopExport() build the popover content on request. Construction order counts: widgets and
 * popovers come first, then the open flags are cleared, then the subscriptions start. The model is
 * held by reference and must outlive the chips.
 */
#include "shell/QvHeroChips.h"

#include "export/QvExportChip.h"
#include "export/QvExportFlow.h"
#include "export/QvExportFlowView.h"
#include "export/QvRecordRow.h"
#include "visualizers/gpu/SkinDeviceSupport.h"
#include "vizhost/VisualizerPickerSheet.h"

#include "kit/KitFonts.h"
#include "kit/KitIcons.h"
#include "kit/OvColor.h"
#include "kit/QvHeroChip.h"
#include "kit/QvPopover.h"
#include "model/OvTheme.h"

#include "model/QvSkinSeed.h"
#include "model/QvStudioLayoutModel.h"
#include "model/VisualizerSelectionStore.h"

#include <QBoxLayout>
#include <QPainter>

namespace MirelumeApp {

// The chip parts the record chip (a member class of QvHeroChips) builds on: they
// live in a named namespace so that member class does not derive from a file-local type.
namespace QvHeroChipParts {

// One symbol in the chip's row; the chip (its button) takes the pointer.
class SymbolIcon final : public QWidget {
public:
    explicit SymbolIcon(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(QvHeroChips::kIconSize + 2, QvHeroChips::kIconSize + 2);
    }
    void setSymbol(const QString& name, const QColor& colour) {
        if (name == name_ && colour == colour_) return;
        name_ = name;
        colour_ = colour;
        update();
    }
    const QString& symbol() const { return name_; }
    const QColor& colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintSymbol(p, name_, QRectF(rect()).center(), QvHeroChips::kIconSize, colour_);
    }

private:
    QString name_;
    QColor colour_;
};

// A chip that is a button: the hero chip's plate around a row of parts.
class ChipButton : public QAbstractButton {
public:
    // The layout decides the size: sizeHint() passes on the row's hint and the Fixed policy keeps
    // the hero row from stretching it, so the chip is as wide as its visible parts. With no focus
    // policy, a click leaves the keyboard focus where it was.
    explicit ChipButton(QWidget* parent) : QAbstractButton(parent) {
        setFocusPolicy(Qt::NoFocus);
        setFont(QvHeroChipStyle::font());
        row_ = new QHBoxLayout(this);
        row_->setContentsMargins(QvHeroChipStyle::kPadding, QvHeroChipStyle::kPadding,
                                 QvHeroChipStyle::kPadding, QvHeroChipStyle::kPadding);
        row_->setSpacing(4);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return row_->sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QvHeroChipStyle::paintPlate(p, QRectF(rect()));
    }

    QHBoxLayout* row_;
};

} // namespace QvHeroChipParts

namespace {

using QvHeroChipParts::ChipButton;
using QvHeroChipParts::SymbolIcon;

// The system colours of the dark appearance the chip's signals use.
const QColor kSystemRed(255, 69, 58);
const QColor kSystemYellow(255, 214, 10);

// A chip of one symbol.
class IconChip final : public ChipButton {
public:
    IconChip(const QString& symbol, QWidget* parent) : ChipButton(parent) {
        icon_ = new SymbolIcon(this);
        icon_->setSymbol(symbol, QvHeroChipStyle::foreground());
        row_->addWidget(icon_);
    }
    SymbolIcon* icon() const { return icon_; }

private:
    SymbolIcon* icon_;
};

// The dimmed chip of the skins that cannot be recorded: not a button.
class BenchChip final : public QWidget {
public:
    explicit BenchChip(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("qv-record-button-disabled"));
        setToolTip(QString::fromUtf8(kSignalBenchUnavailable));
        setAccessibleName(QString::fromUtf8(kBenchChipAccessible));
        // Matches the size an IconChip gets from its layout: one icon of 14 + 2 = 16, plus the
        // padding on both sides.
        const int side = QvHeroChips::kIconSize + 2 + 2 * QvHeroChipStyle::kPadding;
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Set before both the plate and the symbol are drawn, so the whole chip is dimmed and not
        // just its icon.
        p.setOpacity(QvHeroChips::kBenchOpacity);
        QvHeroChipStyle::paintPlate(p, QRectF(rect()));
        p.setRenderHint(QPainter::Antialiasing);
        paintSymbol(p, QStringLiteral("record.circle"), QRectF(rect()).center(), QvHeroChips::kIconSize,
                    QvHeroChipStyle::foreground());
    }
};

} // namespace

QvRecordingElapsedLabel::QvRecordingElapsedLabel(QvRecordingElapsedClock& clock, QWidget* parent)
    : QLabel(parent) {
    setObjectName(QStringLiteral("qv-record-elapsed"));
    QFont font = ovFont(11, OvWeight::semibold, OvFontDesign::monospaced);
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QvHeroChipStyle::foreground());
    setPalette(palette);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The text changes with the clock alone, without a refresh of the record chip. The
    // subscription is a member and ends with the label, which the captured this relies on.
    watch_ = clock.elapsed.subscribe([this](const double& seconds) { setText(formattedElapsed(seconds)); });
}

// The four parts exist from the start; setFace() shows or hides them and never creates any. They
// are public so that the accessors of QvHeroChips can hand them out.
class QvHeroChips::RecordChip final : public ChipButton {
public:
    RecordChip(QvRecordingElapsedClock& clock, QWidget* parent) : ChipButton(parent) {
        setObjectName(QStringLiteral("qv-record-button"));
        main_ = new SymbolIcon(this);
        elapsed_ = new QvRecordingElapsedLabel(clock, this);
        dropped_ = new SymbolIcon(this);
        dropped_->setObjectName(QStringLiteral("qv-record-dropped"));
        dropped_->setSymbol(QStringLiteral("exclamationmark.triangle.fill"), kSystemYellow);
        error_ = new SymbolIcon(this);
        error_->setObjectName(QStringLiteral("qv-record-error"));
        error_->setSymbol(QStringLiteral("exclamationmark.octagon.fill"), kSystemRed);
        for (QWidget* w : {static_cast<QWidget*>(main_), static_cast<QWidget*>(elapsed_),
                           static_cast<QWidget*>(dropped_), static_cast<QWidget*>(error_)})
            row_->addWidget(w, 0, Qt::AlignVCenter);
    }

    // Applies a whole face at once, so nothing of the previous one stays. Each optional warning
    // does double duty: having a value shows its icon, and its text becomes the icon's accessible
    // name, cleared again when the warning is absent.
    void setFace(const QvRecordChipFace& face) {
        main_->setSymbol(QString::fromStdString(face.icon),
                         face.iconColour == QvRecordChipFace::IconColour::red
                             ? kSystemRed
                             : QvHeroChipStyle::foreground());
        elapsed_->setVisible(face.showsElapsed);
        dropped_->setVisible(face.droppedWarning.has_value());
        dropped_->setAccessibleName(face.droppedWarning ? QString::fromStdString(*face.droppedWarning)
                                                        : QString());
        error_->setVisible(face.errorWarning.has_value());
        error_->setAccessibleName(face.errorWarning ? QString::fromStdString(*face.errorWarning) : QString());
        setEnabled(face.enabled);
        setToolTip(QString::fromStdString(face.help));
        setAccessibleName(QString::fromStdString(face.accessibleLabel));
        // Showing or hiding parts changes the width. The row's cached size is thrown away first,
        // because adjustSize() asks sizeHint(), which comes from the row.
        row_->invalidate();
        updateGeometry();
        adjustSize();
        update();
    }

    SymbolIcon* main_;
    QvRecordingElapsedLabel* elapsed_;
    SymbolIcon* dropped_;
    SymbolIcon* error_;
};

QvHeroChips::QvHeroChips(QvStudioLayoutModel& model, QWidget* row)
    : QObject(row), model_(model), savePanel_(&QvExportFlow::runSavePanel) {
    auto* skin = new IconChip(QStringLiteral("circle.hexagongrid.fill"), row);
    skin->setObjectName(QStringLiteral("qv-skin-flower"));
    skin->setAccessibleName(QStringLiteral("Choose visualizer"));
    skin_ = skin;

    recordSlot_ = new QWidget(row);
    recordSlot_->setObjectName(QStringLiteral("qv-record-slot"));
    auto* slotRow = new QHBoxLayout(recordSlot_);
    slotRow->setContentsMargins(0, 0, 0, 0);
    // The slot follows its layout's size hint exactly, so it shrinks or grows when refreshRecord()
    // swaps the chips inside.
    slotRow->setSizeConstraint(QLayout::SetFixedSize);
    recordChipBody_ = new RecordChip(model_.recording().elapsedClock, recordSlot_);
    // The same object under two types: RecordChip is defined only in this source file, so the
    // public accessor uses the base pointer.
    recordChip_ = recordChipBody_;
    benchChip_ = new BenchChip(recordSlot_);
    slotRow->addWidget(recordChip_);
    slotRow->addWidget(benchChip_);

    exportChip_ = new QvExportChip(model_.exportSession(), row);

    auto* maximize = new IconChip(QString(), row);
    maximize->setObjectName(QStringLiteral("qv-viz-maximize"));
    maximize_ = maximize;

    if (auto* layout = qobject_cast<QHBoxLayout*>(row->layout())) {
        // The row holds its spacer already: skin, record and export before it, maximise after.
        layout->insertWidget(0, skin_, 0, Qt::AlignTop);
        layout->insertWidget(1, recordSlot_, 0, Qt::AlignTop);
        layout->insertWidget(2, exportChip_, 0, Qt::AlignTop);
        layout->addWidget(maximize_, 0, Qt::AlignTop);
    }

    connect(skin_, &QAbstractButton::clicked, this, [this] { model_.showingSkinPicker.set(true); });
    connect(maximize_, &QAbstractButton::clicked, this, [this] { model_.toggleMaximized(); });
    // The press hands over the flag, not the popover: the popover opens only through the
    // showingStopExport subscription below.
    connect(recordChip_, &QAbstractButton::clicked, this, [this] {
        pressRecordChip(model_.recording(), model_.exportSession(), model_.showingStopExport);
    });

    // Both popovers take a factory for their content and a callback for their closing. The
    // callback writes false only if the flag is still true, so a dismissal that began with the
    // flag does not set it a second time.
    skinPopover_ = new QvPopover(
        QStringLiteral("qv-skin-picker-window"), [this] { return makePicker(); },
        [this] {
            if (model_.showingSkinPicker.get()) model_.showingSkinPicker.set(false);
        },
        row);
    stopExportPopover_ = new QvPopover(
        QStringLiteral("qv-stop-export-window"), [this] { return makeStopExport(); },
        [this] {
            if (model_.showingStopExport.get()) model_.showingStopExport.set(false);
        },
        row);

    // Chips made anew (the arrangement came back) have no popover open.
    for (auto* flag : {&model_.showingSkinPicker, &model_.showingStopExport})
        if (flag->get()) flag->set(false);
    // The first delivery is dropped, as the flags were just cleared, and so are repeats: setting
    // true twice opens the popover once. A click on the skin chip sets true and this handler opens
    // the popover; the sheet's dismiss sets false and it closes.
    bag_.push_back(model_.showingSkinPicker.subscribe(
        [this](const bool& shown) {
            if (shown)
                skinPopover_->open(skin_);
            else
                skinPopover_->dismiss();
        },
        {.dropFirst = 1, .dropRepeats = true}));
    bag_.push_back(model_.showingStopExport.subscribe(
        [this](const bool& shown) {
            // The chip shows while its popover is open: it is placed before the popover hangs from it.
            refreshRecord();
            if (shown)
                stopExportPopover_->open(recordChip_, QvPopover::Attach::bottomEdge);
            else
                stopExportPopover_->dismiss();
        },
        {.dropFirst = 1, .dropRepeats = true}));
    QvRecordingSession& recording = model_.recording();
    // One generic lambda serves values of different types, because it ignores what is delivered
    // and refreshRecord() reads the model again.
    const auto refresh = [this](const auto&) { refreshRecord(); };
    bag_.push_back(recording.isArmed.subscribe(refresh, {.dropFirst = 1}));
    bag_.push_back(recording.lastError.subscribe(refresh, {.dropFirst = 1}));
    bag_.push_back(recording.lastTakeDroppedFrames.subscribe(refresh, {.dropFirst = 1}));
    bag_.push_back(model_.vizSelectionStore().selected.subscribe(refresh, {.dropFirst = 1}));
    bag_.push_back(model_.maximized.subscribe([this](const bool&) { refreshMaximize(); }, {.dropFirst = 1}));

    // The subscriptions drop their first delivery, so the initial faces are set here; the maximise
    // chip has no symbol until then.
    refreshRecord();
    refreshMaximize();
}

QvHeroChips::~QvHeroChips() {
    // The subscriptions go first, so no model change can call into an object being destroyed.
    // alive_, the token handed to exportFromStopPopover(), is released before the popovers go.
    bag_.clear();
    alive_.reset();
    // Their closing is not reported into the model once the chips are going.
    delete skinPopover_;
    // The popovers' callbacks capture this, yet the row is their parent, so they are deleted here
    // rather than left to outlive it.
    delete stopExportPopover_;
}

// At most one of the two chips shows: body gives the record chip, bench the dimmed one, and none
// hides both and the slot as well, so no gap is left in the row. The face is set whatever the
// kind, so the record chip is up to date before it appears.
void QvHeroChips::refreshRecord() {
    const QvRecordChipState state = QvRecordChipState::of(model_.recording(), model_.showingStopExport.get(),
                                                          model_.vizSelectionStore().selected.get());
    recordKind_ = recordChipKind(state);
    recordChipBody_->setFace(recordChipFace(state));
    recordChip_->setVisible(recordKind_ == QvRecordChipKind::body);
    benchChip_->setVisible(recordKind_ == QvRecordChipKind::bench);
    recordSlot_->setVisible(recordKind_ != QvRecordChipKind::none);
}

void QvHeroChips::refreshMaximize() {
    const bool maximized = model_.maximized.get();
    // The cast holds because the constructor makes maximize_ as an IconChip and nothing replaces
    // it.
    static_cast<IconChip*>(maximize_)->icon()->setSymbol(
        maximized ? QStringLiteral("arrow.down.right.and.arrow.up.left")
                  : QStringLiteral("arrow.up.left.and.arrow.down.right"),
        QvHeroChipStyle::foreground());
    maximize_->setToolTip(maximized ? QStringLiteral("Restore") : QStringLiteral("Maximize visualizer"));
    maximize_->setAccessibleName(maximized ? QStringLiteral("Restore visualizer")
                                           : QStringLiteral("Maximize visualizer"));
}

// The callbacks handed to the sheet capture the model and not this, so they do not depend on the
// life of the chips.
QWidget* QvHeroChips::makePicker() {
    QvStudioLayoutModel& m = model_;
    const auto dismiss = [&m] { m.showingSkinPicker.set(false); };
    // Whether the skin can be recorded is asked when the row is built, not when the sheet is, so
    // the row matches the skin selected at that time.
    auto recordRow = [&m, dismiss]() -> QWidget* {
        QvRecordRowInputs in;
        in.recording = &m.recording();
        in.exportSession = &m.exportSession();
        in.dismiss = dismiss;
        if (isBenchSkin(m.vizSelectionStore().selected.get())) in.unavailableReason = kSignalBenchUnavailable;
        return new QvRecordRow(std::move(in));
    };
    auto* sheet = new VisualizerPickerSheet(
        m.vizSelectionStore(), *m.favoritesStore, VizHiResSetting::shared(),
        [] { return SkinDeviceSupport::obsidianBloomSupported(); }, dismiss, recordRow);
    sheet->setObjectName(QStringLiteral("qv-skin-picker-popover"));
    return sheet;
}

QWidget* QvHeroChips::makeStopExport() {
    const auto& take = model_.recording().lastTakeURL.get();
    // The factory has to return a widget in any case, so without a finished take it gives an empty
    // one of size 0 x 0.
    if (!take) {
        auto* empty = new QWidget;
        empty->setFixedSize(0, 0);
        return empty;
    }
    QvExportFlowViewInputs in;
    in.exportSession = &model_.exportSession();
    in.take = *take;
    in.onDismiss = [this] { model_.showingStopExport.set(false); };
    // The take is copied into the callback, so the export uses the one this view was built for
    // even if lastTakeURL changes meanwhile. savePanel_ is read only at the time of export.
    in.onExport = [this, take = *take](const QvExportSettings& settings) {
        exportFromStopPopover(take, settings, model_.exportSession(), model_.showingStopExport, savePanel_,
                              alive_);
    };
    return new QvExportFlowView(std::move(in));
}

QvRecordingElapsedLabel* QvHeroChips::elapsedLabel() const { return recordChipBody_->elapsed_; }
QWidget* QvHeroChips::droppedIcon() const { return recordChipBody_->dropped_; }
QWidget* QvHeroChips::errorIcon() const { return recordChipBody_->error_; }

} // namespace MirelumeApp
