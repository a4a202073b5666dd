/*
 * Draws the tuning panel as a view over a shared TuningModel and turns chip clicks, fader moves
 * and imported files into calls on it. A chip click does not repaint the chips itself: the
 * subscriptions made in the constructor rebuild them from the model's current values when it
 * publishes a change. An import runs from the button through a file dialog to handleImport, which
 * passes the text on only once it has been read and recognised as a scale. The chip grid measures
 * and places with the same layout function, so the height it asks for matches the rows it fills.
 */
#include "panels/tuning/TuningSection.h"

#include "kit/KitFonts.h"
#include "kit/KitIcons.h"
#include "kit/OrvaneFader.h"
#include "kit/OvColor.h"
#include "kit/PaintHelpers.h"
#include "kit/ScreenRoom.h"
#include "kit/model/ChipGridLayout.h"
#include "model/OvTheme.h"

#include <OrvaneKit/OrvaneTuning.h>
#include <OrvaneKit/ScaleBank.h>

#include <foundation/UserFile.h>

#include <QBoxLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>
#include <span>

namespace MirelumeApp {

// One message covers both kinds of failed import, a file that cannot be read and content that is
// not a scale.
const QString TuningSection::refusal = QStringLiteral("Not a readable Scala .scl file.");

namespace {

QLabel* textLine(const QString& text, const QFont& font, OvRgb colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ovColor(colour));
    label->setPalette(palette);
    return label;
}

} // namespace

// ---- chip ----

TuningChip::TuningChip(const QString& label, bool on, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), on_(on), action_(std::move(action)) {
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The action may be empty, as it is for the custom scale's chip, and then a click does
    // nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
}

// Measured at the full font size, so a chip whose label has been shrunk keeps the same height as
// its neighbours and the rows stay even.
int TuningChip::chipHeight() {
    const QFontMetricsF fm(ovFont(fontSize, OvWeight::semibold));
    return static_cast<int>(std::ceil(fm.height() + 2 * verticalPadding));
}

// Shrinks the label in proportion to the missing room, down to a floor of 0.75. In a chip 88 wide
// the room is 84: a label 100 wide gets a scale of 0.84 and a size of 9.24, while one 200 wide
// would need 0.42 and stops at 0.75, a size of 8.25.
QFont TuningChip::fittedFont() const {
    QFont font = ovFont(fontSize, OvWeight::semibold);
    const qreal room = width() - 4.0; // a hair inside the outline
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text());
    if (natural > room && natural > 0) {
        const qreal scale = std::max(minimumScale, room / natural);
        font = ovFont(fontSize * scale, OvWeight::semibold);
    }
    return font;
}

QSize TuningChip::sizeHint() const {
    const QFontMetricsF fm(ovFont(fontSize, OvWeight::semibold));
    return {static_cast<int>(std::ceil(fm.horizontalAdvance(text()) + 16)), chipHeight()};
}

// The width is far below the label's natural width on purpose: a narrow chip shrinks and then
// elides its text instead of forcing the panel wider.
QSize TuningChip::minimumSizeHint() const { return {24, chipHeight()}; }

void TuningChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = rect();
    p.fillPath(continuousRoundedRect(frame, radius),
               on_ ? ovColor(OvTheme::cardSurface) : ovColor(OvTheme::scopeBg, 0.6));
    strokeInside(p, frame, radius, on_ ? ovColor(OvTheme::bloom, 0.7) : ovColor(OvTheme::knobChamfer), 1.0);
    const QFont font = fittedFont();
    p.setFont(font);
    p.setPen(on_ ? ovColor(OvTheme::inkPrimary) : ovColor(OvTheme::inkDim));
    // Two units off each side leave the same width that fittedFont measured against.
    const QRectF textBox = frame.adjusted(2, 0, -2, 0);
    // Takes effect when the label is still too wide at the smallest font scale; a label that fits
    // comes back unchanged.
    const QString shown = QFontMetricsF(font).elidedText(text(), Qt::ElideRight, textBox.width());
    p.drawText(textBox, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

// ---- grid ----

// Adaptive columns of at least 88 points with 6 between columns and rows; chips fill their cells.
class TuningSection::ChipGrid final : public QWidget {
public:
    explicit ChipGrid(QWidget* parent) : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Takes over the new chips by making them children of the grid, and retires the old ones. The
    // pointers that chips() returned earlier must not be kept across this call.
    void setChips(std::vector<TuningChip*> chips) {
        // Deletion is deferred because a rebuild can be set off by a chip's own click, and that
        // chip must outlive its signal handler.
        for (TuningChip* chip : chips_) chip->deleteLater();
        // The old chips stay children of the grid until the event loop deletes them, so they are
        // hidden now to keep them from showing among the new ones.
        for (TuningChip* chip : chips_) chip->hide();
        chips_ = std::move(chips);
        for (TuningChip* chip : chips_) {
            chip->setParent(this);
            chip->show();
        }
        // No resize event comes when only the chips change, so they are placed by hand;
        // updateGeometry then tells the parent layout that the number of rows may differ.
        place();
        updateGeometry();
    }
    const std::vector<TuningChip*>& chips() const { return chips_; }

    bool hasHeightForWidth() const override { return true; }
    // Must use the same layout and chip height as place(), or the last row would be cut off or
    // leave a gap. Rounding up keeps a fractional height from clipping it.
    int heightForWidth(int width) const override {
        const ChipGridLayout layout = chipGridLayout(width, chipMinimumWidth);
        return static_cast<int>(std::ceil(layout.height(chips_.size(), TuningChip::chipHeight())));
    }
    QSize sizeHint() const override { return {280, heightForWidth(280)}; }
    QSize minimumSizeHint() const override {
        return {static_cast<int>(chipMinimumWidth), heightForWidth(static_cast<int>(chipMinimumWidth))};
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    void place() {
        const ChipGridLayout layout = chipGridLayout(width(), chipMinimumWidth);
        const double rowHeight = TuningChip::chipHeight();
        for (std::size_t i = 0; i < chips_.size(); ++i) {
            const GridCell cell = layout.cell(i, rowHeight);
            chips_[i]->setGeometry(QRectF(cell.x, cell.y, cell.width, cell.height).toRect());
        }
    }

    std::vector<TuningChip*> chips_;
};

// ---- import button ----

class TuningSection::ImportButton final : public QAbstractButton {
public:
    static constexpr qreal iconSize = 12;
    static constexpr qreal iconGap = 5;

    explicit ImportButton(QWidget* parent) : QAbstractButton(parent) {
        setText(QStringLiteral("Load .scl…"));
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(font11());
        return QSizeF(10 + iconSize + iconGap + fm.horizontalAdvance(text()) + 10, fm.height() + 12)
            .toSize()
            .expandedTo(QSize(0, 0));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        strokeInside(p, rect(), 8, ovColor(OvTheme::accent, 0.45), 1.0);
        const QColor ink = ovColor(OvTheme::accent);
        // The symbol is centred on its point, so half its size is added to the left margin of 10.
        paintSymbol(p, QStringLiteral("square.and.arrow.down"), QPointF(10 + iconSize / 2, height() / 2.0),
                    iconSize, ink);
        p.setFont(font11());
        p.setPen(ink);
        // The text starts at 10 + 12 + 5 = 27, the same margin, icon and gap that sizeHint adds
        // up.
        p.drawText(QRectF(10 + iconSize + iconGap, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
                   text());
    }

private:
    static QFont font11() { return ovFont(11, OvWeight::semibold); }
};

// ---- section ----

TuningSection::TuningSection(std::shared_ptr<TuningModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
    setObjectName(QStringLiteral("qv-tuning-section"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    QFont titleFont = ovFont(11, OvWeight::semibold);
    setTracking(titleFont, 2);
    column->addWidget(textLine(QStringLiteral("TUNING"), titleFont, OvTheme::inkDim, this));

    grid_ = new ChipGrid(this);
    column->addWidget(grid_);

    reference_ = new QWidget(this);
    auto* referenceColumn = new QVBoxLayout(reference_);
    referenceColumn->setContentsMargins(0, 0, 0, 0);
    referenceColumn->setSpacing(4);
    caption_ =
        textLine({}, ovFont(10, OvWeight::semibold, OvFontDesign::monospaced), OvTheme::inkDim, reference_);
    referenceColumn->addWidget(caption_);
    FaderInputs inputs;
    inputs.accessibilityLabel = "Reference A4";
    // The fader works on positions from 0 to 1, so the pitch is mapped onto the span: 440 Hz gives
    // (440 - 415) / 51, about 0.49.
    inputs.value = [this] { return static_cast<float>((model_->referenceA4.get() - lowestA4) / a4Span); };
    inputs.setValue = [this](float v) {
        const double a4 = static_cast<double>(wholeSteps(v)) + lowestA4;
        // Moves that round to the same whole hertz are dropped, so the model is not set again for
        // each small step of a drag.
        if (a4 != model_->referenceA4.get()) model_->referenceA4.set(a4);
    };
    // Step 25 of the span is 415 + 25 = 440 Hz, the standard pitch.
    inputs.defaultValue = static_cast<float>(25.0 / a4Span);
    inputs.tint = OvTheme::bloom;
    // The 52 detents are the whole hertz from 415 to 466 with both ends counted, one more than the
    // span of 51.
    inputs.detents = faderDetents;
    inputs.format = [](float v) { return positionText(v).toStdString(); };
    inputs.fineEnabled = true;
    inputs.snap = [](float v) { return snapPosition(v); };
    fader_ = new OrvaneFader(std::move(inputs), reference_);
    referenceColumn->addWidget(fader_);
    column->addWidget(reference_);

    auto* importRow = new QWidget(this);
    auto* row = new QHBoxLayout(importRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    importButton_ = new ImportButton(importRow);
    connect(importButton_, &QAbstractButton::clicked, this, [this] { showImporter(); });
    row->addWidget(importButton_, 0, Qt::AlignVCenter);
    errorLabel_ =
        textLine({}, ovFont(9, OvWeight::regular, OvFontDesign::monospaced), OvTheme::inkDim, importRow);
    errorLabel_->hide();
    row->addWidget(errorLabel_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    column->addWidget(importRow);

    // Redrawn from the model after each of its published changes.
    const auto rebuild = [this](const auto&) {
        // The handler takes its argument generically because the watched values differ in type; it
        // ignores the argument and reads the model afresh.
        rebuildChips();
        refreshReference();
    };
    watches_.push_back(model_->bankEntries.subscribe(rebuild));
    watches_.push_back(model_->selectedIndex.subscribe(rebuild));
    watches_.push_back(model_->customScaleName.subscribe(rebuild));
    // The reference pitch does not affect the chips, so a fader drag refreshes the reference row
    // and leaves the chips in place.
    watches_.push_back(model_->referenceA4.subscribe([this](const double&) { refreshReference(); }));
}

TuningSection::~TuningSection() {
    // The subscriptions capture this section, so they are dropped before anything else is torn
    // down.
    watches_.clear();
    // The dialog is created without a parent, so it has to be disposed of here. The pointer is
    // null if it has already closed and deleted itself.
    if (importer_) importer_->deleteLater();
}

std::vector<TuningChip*> TuningSection::chips() const { return grid_->chips(); }

QAbstractButton* TuningSection::importButton() const { return importButton_; }

bool TuningSection::faderShown() const { return !reference_->isHidden(); }

QString TuningSection::captionText() const { return caption_->text(); }

// Builds a new set of chips each time instead of updating the old ones, since the entries, the
// selection and the custom name can each change what is shown.
void TuningSection::rebuildChips() {
    std::vector<TuningChip*> chips;
    const auto& entries = model_->bankEntries.get();
    const bool custom = model_->customScaleName.get().has_value();
    // The chips hold the model weakly, so a click that arrives after the model is gone does
    // nothing and a chip does not prolong its life.
    const std::weak_ptr<TuningModel> weak = model_;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // A custom scale takes precedence over the bank: while one is loaded no bank chip is lit,
        // whatever index is still selected.
        const bool on = !custom && static_cast<std::int64_t>(i) == model_->selectedIndex.get();
        chips.push_back(new TuningChip(QString::fromStdString(entries[i].name), on, [weak, i] {
            if (const auto m = weak.lock()) m->selectBankScale(static_cast<std::int64_t>(i));
        }));
    }
    // The custom chip is lit and has no action, because it stands for the scale already in force.
    if (custom)
        chips.push_back(new TuningChip(QString::fromStdString(*model_->customScaleName.get()), true, {}));
    grid_->setChips(std::move(chips));
}

void TuningSection::refreshReference() {
    const double a4 = model_->referenceA4.get();
    // The fraction is cut off, not rounded: a model value of 440.7 reads as 440 Hz.
    caption_->setText(QStringLiteral("REF · A4 = %1 Hz").arg(static_cast<long long>(std::trunc(a4))));
    reference_->setVisible(model_->isActive());
    // The fader gets its value through a callback, so it has to be told to read the model again.
    fader_->refresh();
    updateGeometry();
}

// Rounds to the nearest step, with halves going up for positions from 0: 0.5 × 51 = 25.5 becomes
// 26, which is 441 Hz.
long TuningSection::wholeSteps(float v) { return std::lround(static_cast<double>(v) * a4Span); }

// Returns the position of the nearest whole hertz, so 0.5 snaps to 26 / 51, about 0.51. Setting,
// snapping and the text all round through wholeSteps and therefore agree.
float TuningSection::snapPosition(float v) {
    return static_cast<float>(static_cast<double>(wholeSteps(v)) / a4Span);
}

QString TuningSection::positionText(float v) {
    return QStringLiteral("%1 Hz").arg(wholeSteps(v) + static_cast<long>(lowestA4));
}

// The layout accounts for the chip rows, which wrap differently at each width; -1 is Qt's answer
// for no preferred height.
int TuningSection::heightForWidth(int width) const {
    return layout() ? layout()->totalHeightForWidth(width) : -1;
}

void TuningSection::showImporter() {
    // One dialog at a time: the pointer clears itself when the dialog is deleted, and the button
    // then works again.
    if (importer_) return;
    // The section usually lives in a popover, which must stay open under the picker: it is what
    // the error line answers in.
    auto* dialog = new QFileDialog(nullptr, QStringLiteral("Load a Scala scale"));
    dialog->setObjectName(QStringLiteral("qv-tuning-importer"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Any file may be picked: the content decides.
    dialog->setNameFilters({QStringLiteral("Scala scales (*.scl)"), QStringLiteral("All files (*)")});
    // Closing deletes the dialog, which is also what resets importer_.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    importer_ = dialog;
    // A guarded pointer becomes null when the section is destroyed, so a late selection is
    // ignored.
    const QPointer<TuningSection> self(this);
    connect(dialog, &QFileDialog::fileSelected, this, [self](const QString& path) {
        if (self) self->handleImport(path);
    });
    presentOverPopovers(dialog, this);
}

// The stored error and the label change together here; no value hides the label.
void TuningSection::setImportError(std::optional<QString> error) {
    importError_ = std::move(error);
    errorLabel_->setText(importError_.value_or(QString()));
    errorLabel_->setVisible(importError_.has_value());
}

void TuningSection::handleImport(const QString& path) {
    // A message from an earlier attempt is removed first, so a successful import leaves none
    // behind.
    setImportError(std::nullopt);
    // Only a regular file of bounded size is opened, without blocking: a pipe, a device or a huge
    // file is refused at once and the tuning stays as it was.
    const foundation::UserFileRead read = foundation::UserFile::read(
        std::filesystem::path(path.toStdString()), OrvaneKit::ScaleBank::maxFileBytes);
    if (read.state != foundation::UserFileRead::State::read) {
        setImportError(refusal);
        return;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(read.bytes.data());
    const std::optional<std::string> text =
        OrvaneKit::OrvaneTuning::sclText(std::span(bytes, read.bytes.size()));
    // Both tests come before the model is touched: the bytes must convert to text, and the text
    // must yield a degree count. A failure leaves the current tuning in force.
    if (!text || !OrvaneKit::OrvaneTuning::sclDegreeCount(*text)) {
        setImportError(refusal);
        return;
    }
    // The scale is named after the file without its last suffix, so "my.scale.scl" becomes
    // "my.scale".
    model_->loadCustomScl(*text, QFileInfo(path).completeBaseName().toStdString());
}

} // namespace MirelumeApp
