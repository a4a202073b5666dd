/*
 * Builds the picker's scrolling list from the groups and rows that VisualizerPickerModel supplies,
 * and passes taps back to that model. Rows are snapshots: they never update in place. When the
 * selection, the visibility settings or the favourites change, a subscription queues one rebuild,
 * which replaces the whole content widget and puts the scroll position back. Showing the sheet
 * scrolls the selected skin's row towards the middle, finding it by the object name the row was
 * given when it was built.
 */
#include "vizhost/VisualizerPickerSheet.h"

#include "vizhost/SkinThumbnail.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "kit/KitFonts.h"
#include "kit/KitIcons.h"
#include "kit/OrvaneSwitch.h"
#include "kit/OvColor.h"

namespace MirelumeApp {

using OrvaneKit::VisualizerSkinID;

namespace {

constexpr int kHeavy = 800;

// The colour goes into the label's own palette as it is made.
QLabel* label(const QString& text, const QFont& font, OvRgb colour, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, ovColor(colour));
    l->setPalette(pal);
    return l;
}

// This text ends the object names of rows and stars. scrollToSelected() looks a row up by it, so
// both sides must keep using this function.
QString skinName(VisualizerSkinID skin) { return QString::fromLatin1(OrvaneKit::rawValue(skin).data()); }

// The section header: accent bar, optional symbol, tracked title.
class SectionHeader : public QWidget {
public:
    SectionHeader(const VisualizerPickerGroup& group, QWidget* parent)
        : QWidget(parent), title_(QString::fromStdString(group.title)),
          symbol_(QString::fromStdString(group.symbol)) {
        // 10 of space above the title and 14 for its line; paintEvent() uses the same two numbers.
        setFixedHeight(10 + 14);
        setObjectName(QStringLiteral("qv-picker-section-") + title_);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The middle of the title line, 17 from the top; the accent bar therefore runs from 12 to
        // 22.
        const qreal mid = 10 + 7;
        QPainterPath bar;
        bar.addRoundedRect(QRectF(0, mid - 5, 3, 10), 1, 1);
        p.fillPath(bar, ovColor(OvTheme::accent));
        // The title starts at 9, after the bar and its gap. A symbol 9 wide is centred at 13.5 and
        // moves the title on to 24.
        qreal x = 3 + 6;
        if (!symbol_.isEmpty()) {
            paintSymbol(p, symbol_, QPointF(x + 4.5, mid), 9, ovColor(OvTheme::accent));
            x += 9 + 6;
        }
        QFont font = ovFont(10, kHeavy);
        setTracking(font, 2);
        p.setFont(font);
        p.setPen(ovColor(OvTheme::inkFaint));
        p.drawText(QRectF(x, 10, width() - x, 14), Qt::AlignVCenter | Qt::AlignLeft, title_);
    }

private:
    QString title_;
    QString symbol_;
};

// A painted symbol, optionally a button.
class SymbolButton : public QAbstractButton {
public:
    SymbolButton(const QString& symbol, const QColor& colour, QSize size, QWidget* parent)
        : QAbstractButton(parent), symbol_(symbol), colour_(colour) {
        setFixedSize(size);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The symbol is drawn at size 13 whatever the button's size, so a larger button, such as
        // the 34 × 44 star, only widens the area that takes clicks.
        paintSymbol(p, symbol_, QRectF(rect()).center(), 13, colour_);
    }

private:
    QString symbol_;
    QColor colour_;
};

// One skin's card. The selected state, star and texts are fixed when it is made, so a tap changes
// nothing here directly; the change shows once the sheet has rebuilt. It keeps a reference to the
// sheet's model, which must be alive whenever the row handles input.
class SkinRow : public QWidget {
public:
    SkinRow(const VisualizerPickerRow& row, VisualizerPickerModel& model, QWidget* parent)
        : QWidget(parent), skin_(row.skin), selected_(row.selected), model_(model) {
        setObjectName(QStringLiteral("qv-picker-row-") + skinName(row.skin));
        setAccessibleName(QString::fromStdString(row.title));
        setCursor(Qt::PointingHandCursor);
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(12, 12, 12, 12);
        h->setSpacing(12);
        h->addWidget(new SkinThumbnail(row.skin, row.previewPalette, 44, this));
        auto* text = new QVBoxLayout;
        text->setSpacing(2);
        auto* titleLine = new QHBoxLayout;
        titleLine->setSpacing(6);
        titleLine->addWidget(label(QString::fromStdString(row.title), ovFont(14, OvWeight::semibold),
                                   OvTheme::inkPrimary, this));
        if (row.wip) {
            auto* wip = label(QStringLiteral("WIP"), ovFont(9, OvWeight::bold), OvTheme::inkFaint, this);
            wip->setObjectName(QStringLiteral("qv-picker-wip"));
            titleLine->addWidget(wip);
        }
        titleLine->addStretch(1);
        text->addLayout(titleLine);
        auto* blurb = label(QString::fromStdString(row.blurb), ovFont(11), OvTheme::inkDim, this);
        blurb->setWordWrap(true);
        text->addWidget(blurb);
        // The stretch gives the text column the width left over by the picture and the buttons,
        // and the blurb wraps inside it.
        h->addLayout(text, 1);
        auto* star = new SymbolButton(QString::fromStdString(row.starSymbol()),
                                      ovColor(row.favorite ? OvTheme::accent : OvTheme::inkFaint),
                                      QSize(34, 44), this);
        star->setObjectName(QStringLiteral("qv-picker-star-") + skinName(row.skin));
        star->setAccessibleName(QString::fromStdString(row.starAccessibleLabel()));
        // The button accepts its own left clicks, so tapping the star does not also reach the
        // row's mouse handlers and select the skin.
        QObject::connect(star, &QAbstractButton::clicked, this, [this] { model_.tapStar(skin_); });
        h->addWidget(star);
        if (row.selected) {
            auto* check = new SymbolButton(QStringLiteral("checkmark.circle.fill"), ovColor(OvTheme::freeze),
                                           QSize(18, 18), this);
            check->setObjectName(QStringLiteral("qv-picker-selected"));
            // The check mark is a button class used only as a picture. Letting the mouse through
            // makes a click on it count as a click on the row.
            check->setAttribute(Qt::WA_TransparentForMouseEvents);
            h->addWidget(check);
        }
    }

    VisualizerSkinID skin() const { return skin_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Half a pixel inwards, so that the 1-wide outline, centred on the path, lies wholly
        // within the widget and is not cut off at its edges.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.fillPath(shape, ovColor(selected_ ? OvTheme::cardSurface : OvTheme::cardSurface2));
        p.strokePath(
            shape, QPen(selected_ ? ovColor(OvTheme::accent, 0.6) : ovColor(OvTheme::cardEdgeLight, 0.4), 1));
    }
    // The tap counts on release, and only inside the row, so pressing and then dragging off the
    // row cancels it.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            model_.tapRow(skin_);
    }
    // QWidget ignores presses by default, which would hand this one to the parent, and the release
    // with it. Accepting it makes the row receive the release that performs the tap.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

private:
    VisualizerSkinID skin_;
    bool selected_;
    VisualizerPickerModel& model_;
};

// The hi-res switch's card. Unlike a skin row it needs no rebuild to show a change, because the
// switch holds its own checked state and reports it to the model.
class HiResRow : public QWidget {
public:
    HiResRow(VisualizerPickerModel& model, QWidget* parent) : QWidget(parent) {
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(12, 12, 12, 12);
        auto* text = new QVBoxLayout;
        text->setSpacing(2);
        text->addWidget(label(QString::fromLatin1(VisualizerPickerModel::kHiResTitle),
                              ovFont(14, OvWeight::semibold), OvTheme::inkPrimary, this));
        text->addWidget(label(QString::fromLatin1(VisualizerPickerModel::kHiResSubtitle), ovFont(11),
                              OvTheme::inkDim, this));
        h->addLayout(text, 1);
        // The row's title is the switch's name; the switch itself shows no label.
        auto* toggle = new OrvaneSwitch(QString::fromLatin1(VisualizerPickerModel::kHiResTitle),
                                        OrvaneSwitch::Size::regular, ovColor(OvTheme::accent), false, this);
        toggle->setObjectName(QStringLiteral("qv-picker-hires"));
        // Set before the signal is connected, so that showing the stored state does not write it
        // back to the model.
        toggle->setChecked(model.hiResOn());
        QObject::connect(toggle, &QAbstractButton::toggled, this,
                         [&model](bool on) { model.setHiResOn(on); });
        h->addWidget(toggle);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(shape, ovColor(OvTheme::cardSurface2));
    }
};

} // namespace

VisualizerPickerSheet::VisualizerPickerSheet(
    VisualizerSelectionStore& store, OrvaneKit::OrvaneFavoritesStore& favorites, VizHiResSetting& hiRes,
    VisualizerSelectionStore::ObsidianBloomGate obsidianBloomSupported, std::function<void()> dismiss,
    std::function<QWidget*()> recordRow, QWidget* parent)
    : QWidget(parent), recordRow_(std::move(recordRow)) {
    // The model is told whether there is a record row by testing the member: the parameter has
    // already been moved from and can no longer answer. The model must also exist before rebuild()
    // runs below, since the list is read from it.
    model_ =
        std::make_unique<VisualizerPickerModel>(store, favorites, hiRes, std::move(obsidianBloomSupported),
                                                std::move(dismiss), static_cast<bool>(recordRow_));
    setObjectName(QStringLiteral("qv-visualizer-picker"));
    setFixedSize(kWidth, kHeight);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // No sideways scrolling while the content fits the width.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
    // The first list is built directly, so each subscription below drops its first delivery and
    // only later changes queue a rebuild.
    rebuild();

    // The list follows the stores; a rebuild waits for the event loop so that a tapped star or row is
    // not deleted inside its own click.
    subscriptions_.push_back(store.selected.subscribe([this](const VisualizerSkinID&) { rebuildSoon(); },
                                                      foundation::SubscribeOptions{.dropFirst = 1}));
    subscriptions_.push_back(store.showsUnimplemented.subscribe(
        [this](const bool&) { rebuildSoon(); }, foundation::SubscribeOptions{.dropFirst = 1}));
    subscriptions_.push_back(
        store.additionallyVisible.subscribe([this](const std::set<VisualizerSkinID>&) { rebuildSoon(); },
                                            foundation::SubscribeOptions{.dropFirst = 1}));
    subscriptions_.push_back(
        favorites.skinIDs.subscribe([this](const std::set<VisualizerSkinID>&) { rebuildSoon(); },
                                    foundation::SubscribeOptions{.dropFirst = 1}));
}

VisualizerPickerSheet::~VisualizerPickerSheet() {
    // The callbacks capture this sheet, so they are cut off before its members go. The rows and
    // the switch are child widgets, which the QWidget base deletes after model_ has gone; their
    // destructors must not use the model.
    for (auto& s : subscriptions_) s.cancel();
}

// Several changes in one turn of the event loop make one rebuild: if a handler changes both the
// selection and the favourites, the second call finds the flag set and returns. With the sheet as
// the timer's context, a queued rebuild is dropped if the sheet is destroyed first.
void VisualizerPickerSheet::rebuildSoon() {
    if (rebuildQueued_) return;
    rebuildQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before rebuilding, so that a change arriving during the rebuild can queue
        // another one.
        rebuildQueued_ = false;
        // Replacing the content would lose the reader's place, so the offset is carried over. The
        // scroll bar limits it to its own range, which matters when the new list is shorter.
        const int at = scroll_->verticalScrollBar()->value();
        rebuild();
        scroll_->verticalScrollBar()->setValue(at);
    });
}

// Makes a complete new list and swaps it in at the end. The old content and its rows are deleted
// in that swap, so code running inside a row's or star's own handler must go through rebuildSoon()
// instead.
void VisualizerPickerSheet::rebuild() {
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->addWidget(label(QString::fromLatin1(VisualizerPickerModel::kHeader), ovFont(16, OvWeight::bold),
                            OvTheme::inkPrimary, content));
    header->addStretch(1);
    auto* done = new QPushButton(QString::fromLatin1(VisualizerPickerModel::kDone), content);
    done->setObjectName(QStringLiteral("qv-picker-done"));
    done->setFlat(true);
    done->setFont(ovFont(14, OvWeight::semibold));
    done->setCursor(Qt::PointingHandCursor);
    done->setStyleSheet(
        QStringLiteral("QPushButton { color: rgb(%1, %2, %3); border: none; background: transparent; }")
            .arg(OvTheme::accent.r)
            .arg(OvTheme::accent.g)
            .arg(OvTheme::accent.b));
    QObject::connect(done, &QPushButton::clicked, this, [this] { model_->tapDone(); });
    header->addWidget(done);
    v->addLayout(header);
    v->addSpacing(2); // the header's bottom padding

    // Asked again on every rebuild. The widget becomes a child of the content and is deleted with
    // it, so the function must return a new one each time, or null for no row.
    if (recordRow_) {
        if (QWidget* record = recordRow_()) {
            record->setParent(content);
            v->addWidget(record);
        }
    }
    // A skin listed in two groups gets two rows with the same object name. The rows are created in
    // group order, and scrollToSelected() relies on that to tell them apart.
    for (const auto& group : model_->groups()) {
        v->addWidget(new SectionHeader(group, content));
        for (const auto& row : group.rows) v->addWidget(new SkinRow(row, *model_, content));
    }
    if (model_->showsHiResRow()) {
        v->addSpacing(4);
        v->addWidget(new HiResRow(*model_, content));
    }
    // Takes up spare height, so a short list stays at the top instead of spreading out.
    v->addStretch(1);
    scroll_->setWidget(content); // deletes the previous content
}

void VisualizerPickerSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // On the next turn, once the rows have their geometry.
    QTimer::singleShot(0, this, [this] { scrollToSelected(); });
}

// Does nothing when the model's target has no row in the current list.
void VisualizerPickerSheet::scrollToSelected() {
    const auto name = QStringLiteral("qv-picker-row-") + skinName(model_->scrollTarget());
    // The catalogue row, not its twin among the favourites.
    const auto rows = scroll_->widget()->findChildren<QWidget*>(name);
    if (rows.isEmpty()) return;
    // findChildren() returns the rows in the order they were added, so the last match is the one
    // furthest down.
    QWidget* row = rows.back();
    // The row is a direct child of the content, so its y is already a scroll offset. With a
    // viewport 560 high, a row 68 high at y 900 gives 900 + 34 - 280 = 654, which centres it. At y
    // 100 the result is -146 and the list stays at 0.
    const int centre = row->y() + row->height() / 2 - scroll_->viewport()->height() / 2;
    scroll_->verticalScrollBar()->setValue(std::max(centre, 0));
}

void VisualizerPickerSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Fills the sheet itself, because the style sheet above makes the scroll area and its content
    // transparent.
    p.fillRect(rect(), ovColor(OvTheme::background));
}

} // namespace MirelumeApp
