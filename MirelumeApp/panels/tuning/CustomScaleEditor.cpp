/*
 * Edits one custom scale as twelve note chips, the first fixed as the root, with a header, a note
 * count, a clear button and a menu that copies another scale in. An edit goes to the model first;
 * showState() then pushes the texts out again, while each chip asks the model itself whether it is
 * lit. The constructor builds the widgets once, setInputs() retargets the model, and each show
 * event reloads it. The chip grid has no layout object: it takes its column arithmetic from the
 * model's static functions and places the chips by hand on resize.
 */
#include "panels/tuning/CustomScaleEditor.h"

#include "kit/KitFonts.h"
#include "kit/OrvaneChip.h"
#include "kit/OvColor.h"
#include "kit/PlainText.h"
#include "kit/ScreenRoom.h"
#include "panels/particles/CloudPanelText.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace MirelumeApp {

using cloudtext::textLabel;

namespace {

constexpr double kRootOpacity = 0.9;

QFont mono(qreal size, int weight = OvWeight::regular) {
    return ovFont(size, weight, OvFontDesign::monospaced);
}

// A plain text button: its title and nothing else, named by the title.
class TextButton final : public QAbstractButton {
public:
    TextButton(const QString& title, QFont font, QColor colour, QWidget* parent)
        : QAbstractButton(parent), font_(std::move(font)), colour_(colour) {
        setText(title);
        setAccessibleName(title);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // Rounded up before toSize(), which rounds to nearest and could otherwise cut the last letter:
    // a 30.2 wide title asks for 32, the extra pixel included. The Fixed policy makes this the
    // button's exact size in a layout.
    QSize sizeHint() const override {
        const QFontMetricsF fm(font_);
        return QSizeF(std::ceil(fm.horizontalAdvance(text())) + 1, std::ceil(fm.height())).toSize();
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font_);
        QColor c = colour_;
        // Press feedback. This replaces the colour's own alpha rather than scaling it.
        if (isDown()) c.setAlphaF(0.6f);
        p.setPen(c);
        p.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QFont font_;
    QColor colour_;
};

} // namespace

// ---- the chip grid ----

ScaleChipGrid::ScaleChipGrid(QWidget* parent) : QWidget(parent) {
    // The height depends on how many columns fit, so the layout has to ask heightForWidth()
    // instead of relying on the size hint alone.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The grid keeps bare pointers; the chips are already its children. The height hint changes here,
// from nothing but gaps to real rows, so the layout is told. Placement itself waits for the next
// resize.
void ScaleChipGrid::setChips(std::array<OrvaneChip*, 12> chips) {
    chips_ = chips;
    updateGeometry();
}

// The first chip's height stands for all twelve, and is 0 until setChips() has run.
int ScaleChipGrid::chipHeight() const { return chips_[0] ? chips_[0]->pillHeight() : 0; }

int ScaleChipGrid::heightForWidth(int width) const {
    const int n = CustomScaleEditorModel::gridColumns(width);
    // Division rounded up, so a part-filled last row still counts: 5 columns give 16 / 5 = 3 rows,
    // with two gaps between them. The column count must be at least 1.
    const int rows = (12 + n - 1) / n;
    return rows * chipHeight() + (rows - 1) * static_cast<int>(CustomScaleEditorModel::kSpacing);
}

QSize ScaleChipGrid::sizeHint() const { return {300, heightForWidth(300)}; }
QSize ScaleChipGrid::minimumSizeHint() const {
    return {static_cast<int>(CustomScaleEditorModel::kMinColumn), heightForWidth(44)};
}

void ScaleChipGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int n = columns();
    const double column = CustomScaleEditorModel::columnWidth(width());
    const double step = column + CustomScaleEditorModel::kSpacing;
    const int h = chipHeight();
    for (int i = 0; i < 12; ++i) {
        OrvaneChip* chip = chips_[static_cast<std::size_t>(i)];
        if (!chip) continue;
        const int row = i / n;
        const int col = i % n;
        // Both edges are rounded from the fractional position, not the width on its own, so
        // rounding errors don't add up across a row. With a column of 50.4 and a step of 56.4, the
        // second chip runs from 56 to 107 and the third from 113 to 163.
        const int left = static_cast<int>(std::lround(col * step));
        const int right = static_cast<int>(std::lround(col * step + column));
        chip->setGeometry(left, row * (h + static_cast<int>(CustomScaleEditorModel::kSpacing)), right - left,
                          h);
    }
}

// ---- the editor ----

CustomScaleEditor::CustomScaleEditor(CustomScaleEditorInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(inputs),
      model_(inputs.slot, inputs.store, inputs.rootPitchClass, inputs.onSaved) {
    setObjectName(QStringLiteral("qv-custom-scale-editor"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);

    auto* headerRow = new QHBoxLayout();
    header_ = textLabel(QString(), mono(10), OvTheme::inkDim, this);
    count_ = textLabel(QString(), mono(9), OvTheme::inkFaint, this);
    headerRow->addWidget(header_, 0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    headerRow->addWidget(count_, 0, Qt::AlignVCenter);
    stack->addLayout(headerRow);

    grid_ = new ScaleChipGrid(this);
    for (int i = 0; i < 12; ++i) {
        auto* chip = new OrvaneChip(QString(), false, ovColor(OvTheme::accent), false, {}, grid_);
        chip->setOnSource([this, i] { return model_.selected(i); });
        chip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        if (i == 0) {
            // The root is always in the scale.
            chip->setEnabled(false);
            auto* dim = new QGraphicsOpacityEffect(chip);
            dim->setOpacity(kRootOpacity);
            chip->setGraphicsEffect(dim);
        } else {
            chip->setAction([this, i] {
                // The texts are refreshed only when the model reports that the toggle took effect.
                if (model_.toggle(i)) showState();
            });
        }
        chips_[static_cast<std::size_t>(i)] = chip;
    }
    // The array is passed by value, so it must be complete before this call.
    grid_->setChips(chips_);
    stack->addWidget(grid_);

    auto* clearRow = new QHBoxLayout();
    clearRow->setSpacing(10);
    clear_ =
        new TextButton(QStringLiteral("CLEAR"), mono(9, OvWeight::semibold), ovColor(OvTheme::accent), this);
    QObject::connect(clear_, &QAbstractButton::clicked, this, [this] {
        model_.clear();
        showState();
    });
    clearRow->addWidget(clear_, 0, Qt::AlignVCenter);
    clearRow->addWidget(
        textLabel(QString::fromUtf8(CustomScaleEditorModel::kClearNote), mono(9), OvTheme::inkFaint, this), 0,
        Qt::AlignVCenter);
    clearRow->addStretch(1);
    stack->addLayout(clearRow);

    auto* copyRow = new QHBoxLayout();
    copyRow->setSpacing(6);
    copy_ = new TextButton(QString::fromUtf8(CustomScaleEditorModel::kCopyTitle), mono(9, OvWeight::semibold),
                           ovColor(OvTheme::accent), this);
    menu_ = ownWindow(new QMenu, this);
    for (OrvaneKit::GlissScale scale : CustomScaleEditorModel::copyScales()) {
        QAction* item = menu_->addAction(plainText(OrvaneKit::label(scale)));
        // The scale is captured by value because the loop variable is gone by the time an item is
        // chosen.
        QObject::connect(item, &QAction::triggered, this, [this, scale] {
            model_.copy(scale);
            showState();
        });
    }
    // popup() returns at once; the choice arrives later through the item's triggered signal. The
    // menu opens at the button's lower left corner.
    QObject::connect(copy_, &QAbstractButton::clicked, this,
                     [this] { menu_->popup(copy_->mapToGlobal(QPoint(0, copy_->height()))); });
    copyRow->addWidget(copy_, 0, Qt::AlignVCenter);
    copyRow->addStretch(1);
    stack->addLayout(copyRow);

    note_ =
        textLabel(QString::fromUtf8(CustomScaleEditorModel::kClosingNote), mono(9), OvTheme::inkFaint, this);
    note_->setWordWrap(true);
    stack->addWidget(note_);

    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    showState();
}

int CustomScaleEditor::heightForWidth(int width) const { return layout()->heightForWidth(width); }

void CustomScaleEditor::setInputs(CustomScaleEditorInputs inputs) {
    // Compared before inputs_ is overwritten. The argument is moved from on the next line, so only
    // inputs_ may be read after that.
    const bool slotChanged = inputs.slot != inputs_.slot;
    inputs_ = std::move(inputs);
    // The store, callback and root go in before the slot, so that a slot switch already works with
    // the new ones.
    model_.setStore(inputs_.store);
    model_.setOnSaved(inputs_.onSaved);
    model_.setRootPitchClass(inputs_.rootPitchClass);
    if (slotChanged) {
        // Until the first show, a new slot simply gets a fresh model. The chips' and buttons'
        // callbacks reach model_ through the editor, so they stay valid when it is assigned over.
        if (shownOnce_)
            model_.setSlot(inputs_.slot);
        else
            model_ =
                CustomScaleEditorModel(inputs_.slot, inputs_.store, inputs_.rootPitchClass, inputs_.onSaved);
    }
    showState();
}

void CustomScaleEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Every appearance reads the store again: it, not the view, holds the lasting scale.
    shownOnce_ = true;
    model_.load();
    showState();
}

// Has to follow every change to the model, since the texts are copies. It expects all twelve chips
// to exist, which is why the constructor calls it last.
void CustomScaleEditor::showState() {
    header_->setText(QString::fromStdString(model_.header()));
    count_->setText(QString::fromStdString(model_.noteCount()));
    for (int i = 0; i < 12; ++i) {
        OrvaneChip* chip = chips_[static_cast<std::size_t>(i)];
        chip->setText(QString::fromStdString(model_.chipName(i)));
        chip->setAccessibleName(chip->text());
        chip->update();
    }
}

} // namespace MirelumeApp
