/*
 * Shows the model's item list as one scrolling column of widgets, under a fixed header and a save
 * row that slides open. Presses in the widgets are passed to the model; when the model reports a
 * change, the callback set in the constructor first brings the save row in line and then replaces
 * the whole body with newly built rows. The rows copy what they show at build time, so a change on
 * screen comes from a rebuild rather than from updating a row. Work that runs later, such as
 * animation steps and the scroll on opening, shares the `alive_` flag with the sheet and checks it
 * before touching members.
 */
#include "soundbrowser/SoundBrowserSheet.h"

#include "soundbrowser/PresetCards.h"
#include "kit/KitFonts.h"
#include "kit/KitIcons.h"
#include "kit/OvColor.h"
#include "kit/model/ChipGridLayout.h"
#include "kit/model/ChoiceMetrics.h"

#include <foundation/MainQueue.h>

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

using Kind = SoundBrowserItem::Kind;

namespace {

// Written on the cards by `rebuildBody` and read back by `rowsNamed` and `scrollToRow`. A
// favourite sound can have two cards under the same name, one among the favourites and one in its
// own section, so the name alone does not identify a card and the second property tells the two
// apart.
const char* const kRowNameProperty = "browserRowName";
const char* const kFavouriteTwinProperty = "browserFavouriteTwin";

// The switch has no default label, so a compiler that checks switches can point out a tint added
// later. The return after it covers a value outside the enumerators.
QColor tintColour(SoundBrowserTint tint) {
    switch (tint) {
        case SoundBrowserTint::accent:
            return ovColor(OvTheme::accent);
        case SoundBrowserTint::bloom:
            return ovColor(OvTheme::bloom);
        case SoundBrowserTint::inkFaint:
            return ovColor(OvTheme::inkFaint);
    }
    return ovColor(OvTheme::accent);
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A plain button drawn as text with an optional leading symbol, padding, fill and outline.
class TextButton final : public QAbstractButton {
public:
    // The font must be sized in pixels: `sizeHint` and `paintEvent` use `pixelSize()` as the
    // symbol's size, and Qt returns -1 there for a font sized in points. The fields are filled by
    // position where the buttons are made, so their order matters.
    struct Look {
        QFont font;
        QColor ink;
        QString symbol;
        QMarginsF padding;
        // Alpha 0 makes `paintEvent` skip the fill, and likewise the outline below, so a button
        // given neither is bare text.
        QColor fill = Qt::transparent;
        QColor outline = Qt::transparent;
        double radius = 0;
    };
    TextButton(const QString& text, Look look, QWidget* parent)
        : QAbstractButton(parent), look_(std::move(look)) {
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(look_.font);
        double w = fm.horizontalAdvance(text()) + look_.padding.left() + look_.padding.right();
        // The symbol is as wide as the font's pixel size and is followed by a gap of 5, so a 12
        // pixel font adds 17. `paintEvent` moves its text by the same amount; if the two differ,
        // the text is cut or sits off its padding.
        if (!look_.symbol.isEmpty()) w += look_.font.pixelSize() + 5;
        const double h = std::ceil(fm.height()) + look_.padding.top() + look_.padding.bottom();
        return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A 1 pixel pen is centred on its path. Half a pixel of inset puts the stroke on whole
        // pixels and keeps it inside the widget, where the outer half would otherwise be clipped.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(r, look_.radius, look_.radius);
        if (look_.fill.alpha() > 0) p.fillPath(shape, isEnabled() ? look_.fill : look_.fill.darker(160));
        if (look_.outline.alpha() > 0) p.strokePath(shape, QPen(look_.outline, 1));
        QColor ink = look_.ink;
        // Replaces the ink's alpha rather than scaling it, so a disabled button's text and symbol
        // are drawn at 0.45 whatever alpha the look gave.
        if (!isEnabled()) ink.setAlphaF(0.45f);
        double x = look_.padding.left();
        // The symbol is centred on this box and the text is centred in one of the same height, so
        // the two stay level even if the top and bottom padding differ.
        const QRectF line(0, look_.padding.top(), width(),
                          height() - look_.padding.top() - look_.padding.bottom());
        if (!look_.symbol.isEmpty()) {
            const double size = look_.font.pixelSize();
            paintSymbol(p, look_.symbol, QPointF(x + size / 2, line.center().y()), size, ink);
            x += size + 5;
        }
        p.setFont(look_.font);
        p.setPen(ink);
        p.drawText(QRectF(x, line.top(), width() - x, line.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   text());
    }

private:
    Look look_;
};

// One instrument chip: the display name filling its column, shrinking to 0.8 before it is cut.
class InstrumentChip final : public QAbstractButton {
public:
    InstrumentChip(const QString& text, bool selected, QWidget* parent)
        : QAbstractButton(parent), selected_(selected) {
        setText(text);
        setAccessibleName(text);
        setObjectName(QStringLiteral("qv-browser-chip"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    bool selected() const { return selected_; }
    // Static, so the grid can work out its height without asking a chip. It measures the full 11
    // pixel font even though `paintEvent` may shrink the text, which keeps the chips of one grid
    // equally tall.
    static double chipHeight() {
        return paddedLineHeight(QFontMetricsF(ovFont(11, OvWeight::semibold)).height(), 7);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(r, 14, 14);
        p.fillPath(shape, ovColor(selected_ ? OvTheme::cardSurface : OvTheme::cardSurface2));
        p.strokePath(
            shape, QPen(selected_ ? ovColor(OvTheme::accent, 0.6) : ovColor(OvTheme::cardEdgeLight, 0.4), 1));
        QFont font = ovFont(11, OvWeight::semibold);
        // Leaves 4 points free on both sides; the lower bound keeps a chip narrower than 8 from
        // giving a negative room.
        const double room = std::max(0.0, width() - 8.0);
        const double natural = QFontMetricsF(font).horizontalAdvance(text());
        QString shown = text();
        if (natural > room && natural > 0) {
            // In a chip 88 wide the room is 80. A name 90 wide gives 0.889, so 9.78 is floored to
            // a 9 pixel font and the name normally fits whole. A name 200 wide would need 0.4, is
            // held at 0.8, gets 8 pixels and is then cut with an ellipsis. Flooring matters
            // because rounding up could make the text too wide again.
            const double scale = std::max(0.8, room / natural);
            font.setPixelSize(std::max(1, static_cast<int>(std::floor(11 * scale))));
            shown = QFontMetricsF(font).elidedText(text(), Qt::ElideRight, room);
        }
        p.setFont(font);
        p.setPen(ovColor(selected_ ? OvTheme::inkPrimary : OvTheme::inkDim));
        p.drawText(QRectF(rect()), Qt::AlignCenter, shown);
    }

private:
    bool selected_;
};

// The instruments in adaptive columns of at least 88 points, 6 apart.
class InstrumentChips final : public QWidget {
public:
    // There is no layout inside: the height comes from `heightForWidth` and the places from
    // `resizeEvent`. Both must use the same minimum column width and chip height, or the last line
    // of chips is cut off or followed by a gap. Selection is read from the model once, here.
    InstrumentChips(SoundBrowserSheetModel& model, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("qv-browser-chips"));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        for (const auto instrument : model.inputs().instruments) {
            auto* chip = new InstrumentChip(qs(std::string(OrvaneKit::displayName(instrument))),
                                            model.isChipSelected(instrument), this);
            // The lambda holds the model by reference, so the model must outlive the clicks, but
            // takes the instrument by value because the loop variable ends with its turn.
            QObject::connect(chip, &QAbstractButton::clicked, chip,
                             [&model, instrument] { model.pressInstrument(instrument); });
            chips_.push_back(chip);
        }
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const auto grid = chipGridLayout(width, 88);
        return static_cast<int>(std::ceil(grid.height(chips_.size(), InstrumentChip::chipHeight())));
    }
    QSize sizeHint() const override { return {348, heightForWidth(348)}; }

protected:
    void resizeEvent(QResizeEvent*) override {
        const auto grid = chipGridLayout(width(), 88);
        for (std::size_t i = 0; i < chips_.size(); ++i) {
            const GridCell c = grid.cell(i, InstrumentChip::chipHeight());
            // `toAlignedRect` grows a fractional cell outwards to whole pixels, so a chip can be
            // slightly wider than its column and the gap beside it slightly narrower.
            chips_[i]->setGeometry(QRectF(c.x, c.y, c.width, c.height).toAlignedRect());
        }
    }

private:
    std::vector<InstrumentChip*> chips_;
};

// The KEEP KEY & AUTO switch: a track tinted bloom while on.
class HoldSwitch final : public QAbstractButton {
public:
    // Being checkable, the button flips its own state on a click and emits `toggled`, which
    // `holdKeyRow` passes to the model.
    explicit HoldSwitch(QWidget* parent) : QAbstractButton(parent) {
        setCheckable(true);
        setFixedSize(38, 22);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath track;
        track.addRoundedRect(QRectF(rect()), 11, 11);
        p.fillPath(track, isChecked() ? ovColor(OvTheme::bloom) : ovColor(OvTheme::cardEdgeLight));
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        // The knob is 18 across with 2 points around it. Off, it starts at x = 2; on, it starts at
        // 38 - 20 = 18 and ends at 36, leaving the same 2 on the right.
        p.drawEllipse(QRectF(isChecked() ? width() - 20 : 2, 2, 18, 18));
    }
};

// The colour is set in the palette's WindowText role, which a QLabel uses for its plain text, so
// no style sheet is needed per label.
QLabel* label(const QString& text, const QFont& font, OvRgb colour, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, ovColor(colour));
    l->setPalette(pal);
    return l;
}

QWidget* holdKeyRow(SoundBrowserSheetModel& model, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(label(QString::fromUtf8(SoundBrowserSheetModel::kHoldKeyTitle),
                          ovFont(10, OvWeight::semibold, OvFontDesign::monospaced), OvTheme::inkDim, row));
    auto* detail =
        label(QString::fromUtf8(SoundBrowserSheetModel::kHoldKeyDetail), ovFont(9), OvTheme::inkFaint, row);
    detail->setWordWrap(true);
    text->addWidget(detail);
    h->addLayout(text, 1);
    auto* toggle = new HoldSwitch(row);
    toggle->setObjectName(QStringLiteral("qv-browser-holdkey"));
    toggle->setAccessibleName(QString::fromUtf8(SoundBrowserSheetModel::kHoldKeyTitle));
    // Set before `toggled` is connected. The other way round, showing a switch that is already on
    // would call `setHoldKey` while the body is still being built.
    toggle->setChecked(model.holdKey());
    QObject::connect(toggle, &QAbstractButton::toggled, toggle, [&model](bool on) { model.setHoldKey(on); });
    h->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

// The other edition's title with its count and chevron; the whole row is the hit area.
class DisclosureButton final : public QAbstractButton {
public:
    // The expanded state is a copy for painting. A click does not flip it here: the model is told,
    // and the chevron turns when a rebuilt body brings a new button.
    DisclosureButton(const SoundBrowserItem& item, QWidget* parent)
        : QAbstractButton(parent), title_(qs(item.title)), note_(qs(item.note)), expanded_(item.expanded) {
        setObjectName(QStringLiteral("qv-browser-other"));
        setAccessibleName(title_);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // The padding of 12 must match the offset in `paintEvent`, which draws the title's line
        // below it.
        setFixedHeight(static_cast<int>(std::ceil(PresetSectionHeader::rowHeight(12))));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    bool expanded() const { return expanded_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRectF line(0, 12, width(), height() - 12);
        // `paintLine` returns where the text ends, and the chevron follows 4 points later. With
        // text ending at 120, the 9 point symbol is centred at 128.5 and spans 124 to 133.
        const double end = PresetSectionHeader::paintLine(p, line, title_, note_, ovColor(OvTheme::inkFaint));
        paintSymbol(p, expanded_ ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                    QPointF(end + 4 + 4.5, line.center().y()), 9, ovColor(OvTheme::inkFaint));
    }

private:
    QString title_;
    QString note_;
    bool expanded_;
};

} // namespace

// The order here matters. `rebuildBody` uses the scroll area, the content and the column, so these
// must exist before its first call, and the change callback is set last, when the widgets it
// touches are in place.
SoundBrowserSheet::SoundBrowserSheet(SoundBrowserSheetInputs inputs,
                                     std::shared_ptr<foundation::PreferenceSuite> preferences,
                                     QWidget* parent)
    : QWidget(parent),
      model_(std::make_unique<SoundBrowserSheetModel>(std::move(inputs), std::move(preferences))) {
    setObjectName(QStringLiteral("qv-sound-browser"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Viewport and content are made transparent so that the background filled in by the sheet's
    // `paintEvent` shows through. The three `arg` calls replace %1 to %3 in turn.
    scroll_->setStyleSheet(
        QStringLiteral(
            "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
            "QScrollBar:vertical { width: 6px; background: transparent; margin: 4px 0 4px 0; }"
            "QScrollBar::handle:vertical { background: rgba(%1, %2, %3, 200); border-radius: 3px;"
            " min-height: 24px; }"
            "QScrollBar::add-line, QScrollBar::sub-line, QScrollBar::add-page, QScrollBar::sub-page"
            " { height: 0; background: none; }")
            .arg(OvTheme::cardEdgeLight.r)
            .arg(OvTheme::cardEdgeLight.g)
            .arg(OvTheme::cardEdgeLight.b));
    outer->addWidget(scroll_);

    // Made without a parent; `setWidget` below hands it to the scroll area, which then owns it.
    content_ = new QWidget;
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(16, 16, 16, 16);
    column_->setSpacing(8);
    column_->addWidget(buildHeader());
    column_->addWidget(buildSaveRow());
    body_ = new QWidget(content_);
    column_->addWidget(body_);
    // `fitContent` makes the content at least as tall as the viewport. With a short list the
    // stretch takes up the spare height, so the rows stay together at the top.
    column_->addStretch(1);
    scroll_->setWidget(content_);
    rebuildBody();

    model_->setOnChange([this] {
        syncSaveRow();
        rebuildBody();
    });
}

// The flag is cleared first, so an animation step or a posted scroll that still arrives returns
// before using the sheet. The model's callback is then emptied, so nothing the model does while
// being destroyed can reach widgets that are going away.
SoundBrowserSheet::~SoundBrowserSheet() {
    *alive_ = false;
    saveAnimator_.stop();
    model_->setOnChange({});
}

QWidget* SoundBrowserSheet::buildHeader() {
    auto* header = new QWidget(content_);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(0, 0, 0, 2);
    // The title is read once. The change callback does not rebuild the header, so a title that
    // changes later would not appear here.
    h->addWidget(label(qs(model_->title()), ovFont(16, OvWeight::bold), OvTheme::inkPrimary, header));
    h->addStretch(1);
    auto* save = new TextButton(QString::fromUtf8(SoundBrowserSheetModel::kSaveButton),
                                {ovFont(12, OvWeight::semibold), ovColor(OvTheme::accent),
                                 QStringLiteral("square.and.arrow.down"), QMarginsF(10, 5, 10, 5),
                                 Qt::transparent, ovColor(OvTheme::accent, 0.45), 8},
                                header);
    save->setObjectName(QStringLiteral("qv-browser-save-toggle"));
    QObject::connect(save, &QAbstractButton::clicked, save, [this] { model_->pressSaveToggle(); });
    h->addWidget(save);
    auto* done = new TextButton(
        QStringLiteral("Done"),
        {ovFont(14, OvWeight::semibold), ovColor(OvTheme::accent), {}, QMarginsF(6, 0, 0, 0)}, header);
    done->setObjectName(QStringLiteral("qv-browser-done"));
    QObject::connect(done, &QAbstractButton::clicked, done, [this] { model_->pressDone(); });
    h->addWidget(done);
    return header;
}

// The row is a child of a holder but not in a layout there: `syncSaveRow` places it by hand and
// the holder's edge clips it, which makes the slide. While closed, the holder has no height and is
// also hidden, because a visible widget of height 0 would still cost the column its 8 points of
// spacing.
QWidget* SoundBrowserSheet::buildSaveRow() {
    saveHolder_ = new QWidget(content_);
    saveHolder_->setObjectName(QStringLiteral("qv-browser-save-row"));
    saveRow_ = new QWidget(saveHolder_);
    auto* h = new QHBoxLayout(saveRow_);
    h->setContentsMargins(0, 0, 0, 4);
    h->setSpacing(8);
    saveField_ = new QLineEdit(saveRow_);
    saveField_->setObjectName(QStringLiteral("qv-browser-save-field"));
    saveField_->setPlaceholderText(QString::fromUtf8(SoundBrowserSheetModel::kSavePlaceholder));
    saveField_->setFont(ovFont(13));
    // Each `arg` replaces the lowest numbered marker left, so the nine values must stay in this
    // order: ink, background, border. The border's alpha of 128 out of 255 is about half.
    saveField_->setStyleSheet(
        QStringLiteral("QLineEdit { color: rgb(%1, %2, %3); background: rgb(%4, %5, %6); padding: 8px 10px;"
                       " border: 1px solid rgba(%7, %8, %9, 128); border-radius: 9px; }")
            .arg(OvTheme::inkPrimary.r)
            .arg(OvTheme::inkPrimary.g)
            .arg(OvTheme::inkPrimary.b)
            .arg(OvTheme::cardSurface2.r)
            .arg(OvTheme::cardSurface2.g)
            .arg(OvTheme::cardSurface2.b)
            .arg(OvTheme::cardEdgeLight.r)
            .arg(OvTheme::cardEdgeLight.g)
            .arg(OvTheme::cardEdgeLight.b));
    h->addWidget(saveField_, 1);
    auto* save = new TextButton(QStringLiteral("Save"),
                                {ovFont(13, OvWeight::semibold),
                                 Qt::white,
                                 {},
                                 QMarginsF(14, 8, 14, 8),
                                 ovColor(OvTheme::accent),
                                 Qt::transparent,
                                 9},
                                saveRow_);
    save->setObjectName(QStringLiteral("qv-browser-save"));
    // Stays disabled until `canSave` agrees, which is asked again after typing and on model
    // changes.
    save->setEnabled(false);
    saveButton_ = save;
    h->addWidget(save);
    // Return in the field does not save: only the button does.
    QObject::connect(saveField_, &QLineEdit::textEdited, saveField_, [this](const QString& text) {
        // `textEdited` is emitted for the user's edits but not for `setText`, so text that
        // `syncSaveRow` writes into the field does not come back to the model as typing.
        model_->setSaveName(text.toStdString());
        saveButton_->setEnabled(model_->canSave());
    });
    QObject::connect(save, &QAbstractButton::clicked, save, [this] { model_->pressSave(); });
    saveHolder_->setFixedHeight(0);
    saveHolder_->hide();
    return saveHolder_;
}

// `isVisible` is also false while a parent is hidden, so this gives 0 before the sheet itself is
// shown. During the slide it gives the height reached so far.
int SoundBrowserSheet::saveRowHeight() const { return saveHolder_->isVisible() ? saveHolder_->height() : 0; }

// Called on each change the model reports, most of which may have nothing to do with this row. The
// field and button are therefore brought up to date first, and the slide starts only if the open
// state differs from the last one seen.
void SoundBrowserSheet::syncSaveRow() {
    const bool open = model_->showSaveField();
    // Compared first because `setText` moves the cursor to the end and clears the undo history,
    // which would disturb someone typing in the middle of a name.
    if (saveField_->text().toStdString() != model_->saveNameField())
        saveField_->setText(qs(model_->saveNameField()));
    saveButton_->setEnabled(model_->canSave());
    // Without this return, a change arriving during the slide would start the animation again.
    if (open == saveRowOpen_) return;
    saveRowOpen_ = open;
    const int natural = saveRow_->sizeHint().height();
    // Starts from the height on screen, so reversing the slide halfway does not jump. With a
    // natural height of 40 and the holder at 10, reopening begins at 0.25. The lower bound of 1
    // avoids dividing by zero.
    const double from =
        saveHolder_->isVisible() ? saveHolder_->height() / std::max(1.0, double(natural)) : 0.0;
    // The column gives a hidden widget no room, so the holder has to be shown before the steps can
    // make it grow.
    saveHolder_->show();
    if (open) saveField_->setFocus();
    // A copy of the shared pointer, held by the lambda, so the flag can still be read after the
    // sheet is gone.
    auto alive = alive_;
    // Moves in from the top: the holder's height grows and the row hangs from its bottom edge.
    saveAnimator_.animate(from, open ? 1.0 : 0.0, AnimationCurve::easeInOut(kSaveRowSeconds),
                          [this, alive, natural, open](double t) {
                              if (!*alive) return;
                              // With a natural height of 40, t = 0.25 gives a holder of 10 and a
                              // row at y = -30, so its lowest 10 points show. The clamp keeps a
                              // step outside 0 to 1 from giving a negative height or one beyond
                              // the row's own.
                              const int h = static_cast<int>(std::round(std::clamp(t, 0.0, 1.0) * natural));
                              saveHolder_->setFixedHeight(h);
                              // The column's width inside its 16-point padding.
                              saveRow_->setGeometry(0, h - natural, std::max(1, content_->width() - 32),
                                                    natural);
                              // Hidden on closing alone: the first steps of opening can also round
                              // to 0, and hiding then would take the holder out of the column
                              // again.
                              if (!open && h == 0) saveHolder_->hide();
                          });
}

// Reads the model's items afresh without a reported change; the header and the save row are left
// as they are.
void SoundBrowserSheet::reload() { rebuildBody(); }

// Builds a complete new body from the model's items in their order, swaps it for the old one and
// puts the scroll position back. Row widgets do not survive this, so pointers to them must not be
// kept across a call that may change the model.
void SoundBrowserSheet::rebuildBody() {
    QScrollBar* bar = scroll_->verticalScrollBar();
    // Read before the swap, since a new content height can move the bar. `setValue` at the end
    // limits it to the range the bar has by then.
    const int at = bar->value();
    auto* body = new QWidget(content_);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);

    auto tagRow = [](QWidget* row, const SoundBrowserItem& item) {
        row->setProperty(kRowNameProperty, qs(item.name));
        row->setProperty(kFavouriteTwinProperty, item.inFavorites);
    };
    // The row lambdas hold this reference but copy `item`, because a click comes long after the
    // loop and its reference are gone.
    SoundBrowserSheetModel& model = *model_;
    for (const auto& item : model.items()) {
        switch (item.kind) {
            case Kind::header:
            case Kind::saveRow:
                break; // the fixed rows above the body
            case Kind::section:
                v->addWidget(
                    new PresetSectionHeader(qs(item.title), qs(item.note), tintColour(item.tint), 12, body));
                break;
            case Kind::instrumentChips:
                v->addWidget(new InstrumentChips(model, body));
                break;
            case Kind::favoritesTitle:
                v->addWidget(new PresetSectionHeader(QStringLiteral("FAVORITES"), {},
                                                     ovColor(OvTheme::accent), 12, body,
                                                     QStringLiteral("star.fill")));
                break;
            case Kind::holdKeySwitch:
                v->addWidget(holdKeyRow(model, body));
                break;
            case Kind::curatedRow:
            case Kind::baselineRow:
            case Kind::fxRow: {
                std::function<void()> star;
                // An item without a favourite value gets a card without a star, so its callback
                // stays empty.
                if (item.favorite) star = [&model, item] { model.toggleFavorite(item); };
                auto* card = new PresetRowCard(
                    qs(item.name), qs(item.blurb), item.heat, item.selected,
                    item.subtitle ? std::optional<QString>(qs(*item.subtitle)) : std::nullopt, item.favorite,
                    std::move(star), [&model, item] { model.pressRow(item); }, body);
                tagRow(card, item);
                v->addWidget(card);
                break;
            }
            case Kind::userRow: {
                auto* card = new UserPresetRowCard(
                    qs(item.name), item.selected,
                    item.subtitle ? std::optional<QString>(qs(*item.subtitle)) : std::nullopt,
                    [&model, name = item.name] { model.pressDelete(name); }, item.favorite,
                    [&model, item] { model.toggleFavorite(item); }, [&model, item] { model.pressRow(item); },
                    body);
                // Set before the card is laid out: it adds a line to the text, and a card keeps
                // the last height it worked out.
                if (item.problem) card->setProblem(qs(*item.problem));
                tagRow(card, item);
                v->addWidget(card);
                break;
            }
            case Kind::emptyYours: {
                auto* empty = label(QString::fromUtf8(SoundBrowserSheetModel::kEmptyYours), ovFont(11),
                                    OvTheme::inkFaint, body);
                empty->setObjectName(QStringLiteral("qv-browser-empty"));
                empty->setContentsMargins(6, 0, 6, 0);
                v->addWidget(empty);
                break;
            }
            case Kind::otherDisclosure: {
                auto* button = new DisclosureButton(item, body);
                QObject::connect(button, &QAbstractButton::clicked, button,
                                 [&model] { model.toggleOtherPluginPresets(); });
                v->addWidget(button);
                break;
            }
        }
    }
    // The old rows may be inside their own click: they go on a later turn.
    QWidget* old = body_;
    column_->replaceWidget(old, body);
    old->hide();
    // Detached so that the old rows are no longer under the content while they wait to be deleted.
    old->setParent(nullptr);
    old->deleteLater();
    body_ = body;
    // Lay the new rows out now, so the scroll position can be kept within the new range.
    fitContent();
    bar->setValue(at);
}

// Sizes the content by hand instead of waiting for the scroll area to do it on a later event.
// Activating the layout first brings its size hints up to date after rows have changed.
void SoundBrowserSheet::fitContent() {
    content_->layout()->activate();
    const int w = scroll_->viewport()->width();
    // Wrapped text and chips make the height depend on the width, so that is asked for where the
    // layout supports it. In a viewport 600 tall, content needing 450 is made 600 and cannot
    // scroll, while content needing 2400 keeps its height and scrolls from 0 to 1800.
    const int h = content_->hasHeightForWidth() ? content_->heightForWidth(w) : content_->sizeHint().height();
    // The scroll area hears the resize and sets its range from it.
    content_->resize(w, std::max(h, scroll_->viewport()->height()));
    content_->layout()->activate();
}

// Searches the current body, so rows of a replaced one are not found. The result can be empty, or
// hold two cards for a favourite, in the order they were added.
QList<QWidget*> SoundBrowserSheet::rowsNamed(const QString& name) const {
    QList<QWidget*> rows;
    for (auto* card : body_->findChildren<QWidget*>(QStringLiteral("qv-browser-card")))
        if (card->property(kRowNameProperty).toString() == name) rows.push_back(card);
    return rows;
}

// A spontaneous show comes from the window system, for example when a minimised window returns,
// and must not count as opening the sheet again. The scroll is posted to a later turn so that the
// layout can settle first; the name is copied and the flag checked because the sheet may be gone
// by then.
void SoundBrowserSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    if (onAppear_) onAppear_();
    const auto target = model_->appear();
    if (!target) return;
    auto alive = alive_;
    foundation::MainQueue::main().post([this, alive, name = *target] {
        if (*alive) scrollToRow(name);
    });
}

void SoundBrowserSheet::scrollToRow(const std::string& name) {
    const auto rows = rowsNamed(qs(name));
    if (rows.isEmpty()) return;
    // The row in its own section rather than its favourites twin.
    QWidget* row = rows.back();
    // If the cards found are all favourites twins, the last one chosen above stands.
    for (QWidget* r : rows)
        if (!r->property(kFavouriteTwinProperty).toBool()) row = r;
    // The row's position is read next, so the layout has to be current first.
    fitContent();
    const int top = row->mapTo(content_, QPoint(0, 0)).y();
    // Puts the row's middle at the viewport's middle. A row 60 tall at 1200 in a viewport of 600
    // gives 1200 + 30 - 300 = 930; one at 100 gives -170, which the clamp turns into 0.
    const int centre = top + row->height() / 2 - scroll_->viewport()->height() / 2;
    scroll_->verticalScrollBar()->setValue(std::clamp(centre, 0, scroll_->verticalScrollBar()->maximum()));
}

// The scroll area and its content are transparent, so this fill is the background seen behind the
// rows.
void SoundBrowserSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ovColor(OvTheme::background));
}

} // namespace MirelumeApp
