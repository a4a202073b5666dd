/*
 * Builds the studio's panels once, binds them to the layout model and the engine facade, and
 * places them in three rows. Panels write through bindings into the model; subscriptions made at
 * the end of the constructor carry changes back, either as a plain refresh or as newly built
 * inputs. Only the effects panel is replaced while the widget lives, when the selected tab
 * changes. Placement starts with the first layOut call, whose size and maximised flag are
 * remembered so that later resizes can repeat it. The hero view is a guest: it is put into a slot
 * here but handed back on destruction.
 */
#include "shell/QvFullArrangement.h"

#include "panels/effects/BloomBus.h"
#include "panels/buffer/BufferWaveformView.h"
#include "panels/particles/CloudControls.h"
#include "panels/effects/DelayPanel.h"
#include "gliss/GlissStrip.h"
#include "panels/effects/ReverbTailPanel.h"

#include "kit/KitFonts.h"
#include "kit/OrvaneDarkCard.h"
#include "kit/OvColor.h"
#include "kit/QvChromeFade.h"
#include "kit/QvKeyCatchers.h"
#include "panels/resonator/QvExciterEditorCover.h"
#include "kit/QvFitToHeight.h"
#include "panels/resonator/ResonatorPanel.h"
#include "kit/ViewEnvironment.h"
#include "model/OvTheme.h"

#include "model/AutoPlayerDriver.h"
#include "model/QvEngineFacade.h"
#include "model/QvStudioMetricsV2.h"

#include "OrvaneKit/CustomScaleStore.h"

#include <QAbstractButton>
#include <QGraphicsProxyWidget>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace MirelumeApp {

namespace {

using Metrics = QvStudioMetricsV2;

// Rounds to the nearest whole pixel, halves away from zero: 10.5 gives 11 and 10.4 gives 10.
int px(double points) { return static_cast<int>(std::lround(points)); }

// One tab of the effects dock: the title on a rounded plate, accent when selected.
class FxTabButton final : public QAbstractButton {
public:
    // The button keeps no selected state of its own. It asks the callback, which must not be
    // empty, at each paint, so whoever changes the selection has to call update() on the tabs.
    FxTabButton(QString title, std::function<bool()> selected, QWidget* parent)
        : QAbstractButton(parent), selected_(std::move(selected)) {
        setText(title);
        setAccessibleName(title);
        setObjectName(QStringLiteral("qv-fx-") + title.toLower());
        setFont(ovFont(9, OvWeight::semibold, OvFontDesign::monospaced));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The width is only a hint, since the horizontal policy is expanding and the tabs share the
    // dock's width. The height is fixed at the font height plus 6 pixels of padding.
    QSize sizeHint() const override { return {40, fontMetrics().height() + 2 * kPadding}; }

protected:
    void paintEvent(QPaintEvent*) override {
        const bool on = selected_();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), 3, 3);
        p.fillPath(plate, on ? ovColor(OvTheme::accent) : ovColor(OvTheme::scopeBg, 0.6));
        p.setPen(on ? ovColor(OvTheme::scopeBg) : ovColor(OvTheme::inkDim));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    static constexpr int kPadding = 3;
    std::function<bool()> selected_;
};

// A column's content: panels stacked with a fixed spacing.
QWidget* stack(std::initializer_list<QWidget*> panels, int spacing) {
    // Created without a parent, so the caller must hand it to an owner, here a QvFitToHeight.
    // Adding a panel to the installed layout makes it a child of this content widget.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* panel : panels) layout->addWidget(panel);
    return content;
}

// Hiding instead of deleting keeps the widget's state. Showing it again does not bring back its
// size, so the caller must set a geometry afterwards.
void collapseToNothing(QWidget* w, bool collapsed) {
    if (collapsed) {
        w->hide();
        w->setGeometry(w->x(), w->y(), 0, 0);
    } else {
        w->show();
    }
}

} // namespace

// The model and its facade are held by reference and captured through this in many callbacks, so
// both must outlive the arrangement.
QvFullArrangement::QvFullArrangement(QvStudioLayoutModel& model, QWidget* parent)
    : QWidget(parent), model_(model), facade_(model.facade()) {
    setObjectName(QStringLiteral("qv-full-arrangement"));

    // Row 1, left: the resonator over the bloom bus, scaled to the column.
    resonator_ = new ResonatorPanel(resonatorInputs());
    BloomBusInputs bloom{&facade_.engine(), &facade_.patch(), facade_.loadToken.get(), true, false, false};
    bloom_ = new BloomBus(bloom);
    leftFit_ = new QvFitToHeight(stack({resonator_, bloom_}, 8), this);
    leftFit_->setObjectName(QStringLiteral("qv-studio-left-column"));
    // Drawn at its own size, then scaled: the resonator's dimmed controls and its rows greyed
    // while the exciter editor is open are drawn through opacity effects, which Qt clips wrongly
    // when they are painted straight through a scaling.
    leftFit_->proxy()->setCacheMode(QGraphicsItem::ItemCoordinateCache);

    // Row 1, centre: the hero, its chips (faded with the chrome) and the exciter editor cover.
    heroBox_ = new QWidget(this);
    heroBox_->setObjectName(QStringLiteral("qv-hero-slot"));
    chipRow_ = new QWidget(heroBox_);
    chipRow_->setObjectName(QStringLiteral("qv-hero-chips"));
    auto* chips = new QHBoxLayout(chipRow_);
    chips->setContentsMargins(8, 8, 8, 8);
    chips->addStretch(1);
    chipFade_ = new QvChromeFade(chipRow_);
    // The cover takes the current state here because the covers subscription below drops its first
    // delivery.
    cover_ = new QvExciterEditorCover(
        model_.sharedFacade(), model_.covers.get().showingEditor, model_.covers.get().openToken,
        [this] { model_.closeExciterEditor(); }, heroBox_);

    // Row 1, right: the particles panel on its card over the effects dock.
    particlesMain_ = new CloudControls(cloudInputs(false));
    auto* card = new OrvaneDarkCardWidget(10, ovColor(OvTheme::cardSurface));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(12, 10, 12, 10);
    cardLayout->addWidget(particlesMain_);
    fxDock_ = new QWidget;
    fxDock_->setObjectName(QStringLiteral("qv-fx-dock"));
    fxDock_->setFixedHeight(static_cast<int>(Metrics::kFxDockHeight));
    auto* dock = new QVBoxLayout(fxDock_);
    dock->setContentsMargins(0, 0, 0, 0);
    dock->setSpacing(3);
    auto* tabBar = new QHBoxLayout;
    tabBar->setSpacing(4);
    for (std::size_t i = 0; i < fxTabs_.size(); ++i) {
        // Captured by value in the tab's closures, which run long after the loop has ended, and
        // typed like the model's panel index that it is compared with.
        const auto index = static_cast<std::int64_t>(i);
        auto* tab = new FxTabButton(
            QString::fromLatin1(QvStudioLayoutModel::kFxTabTitles[i]),
            [this, index] { return model_.fxPanel.get() == index; }, fxDock_);
        // A click only changes the model. The subscription to fxPanel then rebuilds the panel and
        // repaints the tabs, so a change made elsewhere in the model takes the same path.
        QObject::connect(tab, &QAbstractButton::clicked, tab, [this, index] { model_.fxPanel.set(index); });
        fxTabs_[i] = tab;
        tabBar->addWidget(tab);
    }
    dock->addLayout(tabBar);
    fxSlot_ = new QWidget(fxDock_);
    auto* slot = new QVBoxLayout(fxSlot_);
    slot->setContentsMargins(0, 0, 0, 0);
    dock->addWidget(fxSlot_, 1);
    // Must come after the tabs are stored and the slot has its layout, because it uses both.
    buildFxPanel();
    rightFit_ = new QvFitToHeight(stack({card, fxDock_}, 4), this);
    rightFit_->setObjectName(QStringLiteral("qv-studio-right-column"));

    // Row 2: the waveform and the playheads row.
    row2_ = new QWidget(this);
    row2_->setObjectName(QStringLiteral("qv-studio-row2"));
    BufferWaveformInputs wave;
    wave.engine = &facade_.engine();
    // A head moved in the waveform is written to the model, and the headPos subscription below
    // then refreshes both particles panels.
    wave.headPos = {[this] { return model_.headPos.get(); },
                    [this](std::vector<float> v) { model_.headPos.set(std::move(v)); }};
    wave.patch = &facade_.patch();
    // Inputs carry the token as a plain number, so a later load reaches the panel only when
    // refreshPanels hands over new inputs.
    wave.loadToken = facade_.loadToken.get();
    wave.freezeOn =
        OvBinding<bool>{[this] { return facade_.freeze(); }, [this](bool on) { facade_.setFreeze(on); }};
    wave.clockStore = &model_.clockStore;
    wave.showsTapeRow = true;
    wave.showsBufferSyncIndicator = true;
    wave.lengthPlacement = BufferLengthPlacement::belowWaveform;
    wave.bins = 192;
    waveform_ = new BufferWaveformView(std::move(wave), row2_);
    playheadsRow_ = new CloudControls(cloudInputs(true), row2_);

    // Row 3: the ribbon, in the tuning the facade keeps.
    row3_ = new QWidget(this);
    row3_->setObjectName(QStringLiteral("qv-studio-row3"));
    GlissStripInputs strip;
    strip.engine = &facade_.engine();
    strip.startMode = GlissMode::notes;
    // The ribbon's mode, scale and base note live in the model. These bindings read and write them
    // there, so the ribbon and the model cannot drift apart.
    strip.externalMode = OvBinding<GlissMode>{[this] { return model_.glissMode(); },
                                              [this](GlissMode m) { model_.setGlissMode(m); }};
    strip.autoDriver = &facade_.autoDriver();
    strip.scale = {[this] { return model_.glissScale.get(); },
                   [this](OrvaneKit::GlissScale s) { model_.glissScale.set(s); }};
    strip.baseNote = {[this] { return model_.glissBaseNote.get(); },
                      [this](std::int64_t n) { model_.glissBaseNote.set(n); }};
    strip.spanOctaves = 2;
    strip.customScales = std::make_shared<OrvaneKit::CustomScaleStore>(model_.standardDefaults());
    ribbon_ = new GlissStrip(std::move(strip), row3_);
    ViewEnvironment::set<TuningModel*>(ribbon_, Env::tuningModel, &facade_.tuningModel());

    // The subscriptions come last because their handlers touch the panels built above. Those with
    // dropFirst skip the first delivery, as the panels were just made from the current values.
    loadTokenWatch_ =
        facade_.loadToken.subscribe([this](const std::int64_t&) { refreshPanels(); }, {.dropFirst = 1});
    coversWatch_ =
        model_.covers.subscribe([this](const QvExciterEditorState&) { refreshCover(); }, {.dropFirst = 1});
    // dropRepeats matters here: clicking the tab that is already selected would otherwise delete
    // its panel and build it anew, losing the panel's state.
    fxPanelWatch_ = model_.fxPanel.subscribe([this](const std::int64_t&) { buildFxPanel(); },
                                             {.dropFirst = 1, .dropRepeats = true});
    // Unlike the other subscriptions this one keeps its first delivery, which gives the chips
    // their initial visibility.
    chromeWatch_ = model_.chromeVisible().subscribe([this](const bool& v) { chipFade_->setVisible(v); });
    // A refresh is enough, because the panels read the head positions through a binding to the
    // model.
    headPosWatch_ = model_.headPos.subscribe(
        [this](const std::vector<float>&) {
            particlesMain_->refresh();
            playheadsRow_->refresh();
        },
        {.dropFirst = 1});
    // The frozen flag is copied into the inputs as a plain bool, so a refresh would still see the
    // old value and both panels need new inputs.
    freezeWatch_ = facade_.subscribeFreeze(
        [this](const bool&) {
            particlesMain_->setInputs(cloudInputs(false));
            playheadsRow_->setInputs(cloudInputs(true));
        },
        {.dropFirst = 1, .dropRepeats = true});
}

// hero_ is a QPointer and turns null if the hero was deleted first. The parent check leaves alone
// a hero that has since moved to another widget.
QvFullArrangement::~QvFullArrangement() {
    // The hero belongs to the layout: hand it back before the slot goes.
    if (hero_ && hero_->parentWidget() == heroBox_) hero_->setParent(nullptr);
}

// Built from scratch for each use. The editing flag and the reseed token are snapshots of the
// covers state, so this has to be called again, and the result passed to the resonator, whenever
// that state changes.
ResonatorPanelInputs QvFullArrangement::resonatorInputs() const {
    ResonatorPanelInputs in;
    in.engine = &facade_.engine();
    in.patch = &facade_.patch();
    in.loadToken = facade_.loadToken.get();
    in.showLevel = true;
    in.usesRefinedStudio = false;
    in.spreadsKnobs = true;
    in.allowsWideLayout = false;
    in.usesFlatExciterPicker = true;
    in.face = ResonatorPanelFace::simple;
    in.onEditExciter = [this] { model_.openExciterEditor(); };
    in.isExciterEditing = model_.covers.get().showingEditor;
    in.reseedToken = model_.covers.get().reseedToken;
    in.showsDesktopExciterFrontEnd = true;
    in.splitsCompactArm = false;
    in.vocalLink = facade_.vocalLink();
    return in;
}

// Both particles panels share this base, so they work on the same stores, patch and head
// positions. The playheads row additionally learns whether a live host tempo exists, while the
// main panel gets the mix binding and a callback that schedules a reseed.
CloudControlsInputs QvFullArrangement::cloudInputs(bool playheads) const {
    CloudControlsInputs in;
    in.engine = &facade_.engine();
    in.headPos = {[this] { return model_.headPos.get(); },
                  [this](std::vector<float> v) { model_.headPos.set(std::move(v)); }};
    in.patch = &facade_.patch();
    in.loadToken = facade_.loadToken.get();
    in.engineModeStore = &model_.engineModeStore;
    in.clockStore = &model_.clockStore;
    in.sharedSizeStore = &model_.sharedSizeStore;
    in.stretchLockStore = &model_.stretchLockStore;
    in.frozen = facade_.freeze();
    if (playheads)
        return CloudInstances::studioPlayheadsRow(std::move(in), facade_.autoDriver().hasLiveHostTempo());
    return CloudInstances::studioMain(
        std::move(in),
        OvBinding<float>{[this] { return model_.mix.get(); }, [this](float m) { model_.mix.set(m); }},
        [this] { facade_.scheduleReseed(); });
}

// Reads the index back from the model, so the new value must already be stored when the
// subscription fires. Deleting the old panel during a tab's click is possible because the tabs sit
// outside fxSlot_. On the first call fxFit_ is null and the delete does nothing.
void QvFullArrangement::buildFxPanel() {
    // A tab switch builds the other panel anew: it starts from its own initial state.
    delete fxFit_;
    // Both pointers are cleared before one is set again, so at most one is non-null and
    // refreshPanels can use them to tell which panel exists.
    reverb_ = nullptr;
    delay_ = nullptr;
    QWidget* panel = nullptr;
    if (QvStudioLayoutModel::fxShowsDelay(model_.fxPanel.get())) {
        panel = delay_ =
            new DelayPanel({&facade_.engine(), &facade_.patch(), facade_.loadToken.get(), false});
    } else {
        panel = reverb_ =
            new ReverbTailPanel({&facade_.engine(), &facade_.patch(), facade_.loadToken.get(), false});
    }
    fxFit_ = new QvFitToHeight(panel, fxSlot_);
    fxSlot_->layout()->addWidget(fxFit_);
    // The tabs look up their selection while painting, so they need a repaint to move the accent.
    for (QAbstractButton* tab : fxTabs_) tab->update();
}

// Runs after each load token change. Where a panel's inputs can be read back, only the token in
// the copy is replaced and the other settings stay as they were; the resonator and particles
// inputs are gathered anew.
void QvFullArrangement::refreshPanels() {
    const std::int64_t token = facade_.loadToken.get();
    resonator_->setInputs(resonatorInputs());
    auto bloom = bloom_->inputs();
    bloom.loadToken = token;
    bloom_->setInputs(bloom);
    particlesMain_->setInputs(cloudInputs(false));
    playheadsRow_->setInputs(cloudInputs(true));
    auto wave = waveform_->inputs();
    wave.loadToken = token;
    waveform_->setInputs(std::move(wave));
    if (reverb_) reverb_->setInputs({&facade_.engine(), &facade_.patch(), token, false});
    if (delay_) delay_->setInputs({&facade_.engine(), &facade_.patch(), token, false});
    // The ribbon's inputs hold no load token, so it is told to refresh directly.
    ribbon_->refresh();
}

void QvFullArrangement::refreshCover() {
    const QvExciterEditorState& covers = model_.covers.get();
    // The resonator needs new inputs too, as its editing flag and reseed token come from the same
    // covers state.
    resonator_->setInputs(resonatorInputs());
    // Set before the visibility, so that the cover already has the current token when it is told
    // to show.
    cover_->setOpenToken(covers.openToken);
    cover_->setShowing(covers.showingEditor);
}

// setParent hides a widget, which is why show() follows, and it puts the hero on top of its
// siblings, which is why it is lowered. A null hero only clears the pointer.
void QvFullArrangement::placeHero(QWidget* hero) {
    hero_ = hero;
    if (!hero) return;
    hero->setParent(heroBox_);
    hero->lower();
    hero->show();
    layOutHeroBox();
}

// The slot has no layout of its own, so its children are placed by hand whenever its size changes.
// The two raise calls fix the stacking order: hero, then chips, then cover on top.
void QvFullArrangement::layOutHeroBox() {
    const QRect box = heroBox_->rect();
    if (hero_ && hero_->parentWidget() == heroBox_) hero_->setGeometry(box);
    chipRow_->setGeometry(0, 0, box.width(), chipRow_->sizeHint().height());
    chipRow_->raise();
    cover_->setGeometry(box);
    cover_->raise();
}

// Until layOut has run once the remembered size is the default QSize, which is invalid, and the
// resize is ignored.
void QvFullArrangement::resizeEvent(QResizeEvent*) {
    if (layoutSize_.isValid()) layOut(layoutSize_, maximized_);
}

void QvFullArrangement::layOut(QSize layoutSize, bool maximized) {
    layoutSize_ = layoutSize;
    maximized_ = maximized;
    // Two sizes are in play: W and H feed the column and row measures, whereas this widget's own
    // width and height limit where things go.
    const double W = layoutSize.width();
    const double H = layoutSize.height();
    const int areaWidth = width();
    const int areaHeight = height();

    const int pad = maximized ? 0 : px(Metrics::kOuterPadding);
    const int bottom = maximized ? 0 : px(Metrics::kBottomPadding);
    const int spacing = maximized ? 0 : px(Metrics::kRowSpacing);
    const int row2Height = maximized ? 0 : px(Metrics::row2Height(W));
    const int row3Height = maximized ? 0 : px(Metrics::kRow3Height);
    // Row 1 takes the height the other rows leave, and the clamp keeps it from going negative:
    // with 100 pixels of area and 300 taken below, it is 0. Maximised, all deductions are 0, so an
    // area of 1280 by 700 gives the hero exactly that.
    const int row1Height = std::max(0, areaHeight - bottom - row2Height - row3Height - 2 * spacing);
    const int rowWidth = std::max(0, areaWidth - 2 * pad);

    // Row 1: the side columns take their widths, the hero what is left.
    const int columnSpacing = maximized ? 0 : px(Metrics::kRow1Spacing);
    const int left = maximized ? 0 : px(Metrics::resonatorColumnWidth(W, H));
    const int right = maximized ? 0 : px(Metrics::rightColumnWidth(W));
    const int heroWidth = std::max(0, rowWidth - left - right - 2 * columnSpacing);
    // Runs before the geometry is set, since a column that is shown again still has zero size. The
    // geometry calls for the side columns are skipped when maximised so that they do not undo the
    // collapse.
    collapseToNothing(leftFit_, maximized);
    collapseToNothing(rightFit_, maximized);
    collapseToNothing(row2_, maximized);
    collapseToNothing(row3_, maximized);
    if (!maximized) leftFit_->setGeometry(pad, 0, left, row1Height);
    heroBox_->setGeometry(pad + left + columnSpacing, 0, heroWidth, row1Height);
    if (!maximized)
        rightFit_->setGeometry(pad + left + columnSpacing + heroWidth + columnSpacing, 0, right, row1Height);
    // Called by hand because heroBox_ is a plain QWidget and does not rearrange its children when
    // resized.
    layOutHeroBox();
    if (maximized) return;

    // Row 2: the waveform at its width, the playheads row beside it.
    const int row2Top = row1Height + spacing;
    row2_->setGeometry(pad, row2Top, rowWidth, row2Height);
    // The wanted width follows the window, but is cut to the row. If 900 is wanted in a row of
    // 800, the waveform gets 800 and the playheads row beside it, clamped below, gets 0.
    const int waveWidth = std::min(rowWidth, px(Metrics::waveformWidth(W - 2 * Metrics::kOuterPadding)));
    waveform_->setGeometry(0, 0, waveWidth, row2Height);
    const int playheadsLeft = waveWidth + px(Metrics::kRow2Spacing);
    playheadsRow_->setGeometry(playheadsLeft, 0, std::max(0, rowWidth - playheadsLeft), row2Height);

    // Row 3: the ribbon at the top of its row.
    const int row3Top = row2Top + row2Height + spacing;
    row3_->setGeometry(pad, row3Top, rowWidth, row3Height);
    // Uses the ribbon's own height and not row3Height, so the two measures can differ without
    // stretching the ribbon.
    ribbon_->setGeometry(0, 0, rowWidth, px(Metrics::kRibbonHeight));
}

} // namespace MirelumeApp
