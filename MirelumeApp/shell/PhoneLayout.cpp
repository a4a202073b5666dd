/*
 * Divides the phone screen into three frames: a borrowed hero, a row of tabs over one scrolling
 * page, and the gliss strip. A tab click goes through select() to the pager, and buildPage() then
 * deletes the old page and makes the panels of the new one, so the panel pointers of the other
 * pages are null. setInputs() carries a new load token to the live panels and refreshObserved()
 * the freeze state and tempo ownership; both test each pointer first. layOut() places the frames
 * after construction, on every resize and when the hero changes.
 */
#include "shell/PhoneLayout.h"

#include "panels/buffer/BufferWaveformView.h"
#include "gliss/GlissStrip.h"

#include "autoplay/AutoConfigContent.h"
#include "kit/KitFonts.h"
#include "kit/OvColor.h"
#include "model/OvTheme.h"
#include "model/AutoPlayerDriver.h"
#include "panels/effects/BloomBus.h"
#include "panels/particles/CloudControls.h"
#include "panels/effects/DelayPanel.h"
#include "panels/resonator/ResonatorPanel.h"
#include "panels/effects/ReverbTailPanel.h"

#include "OrvaneKit/CloudEngineModeStore.h"
#include "OrvaneKit/CustomScaleStore.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <algorithm>

namespace MirelumeApp {

namespace {

QFont tabFont() { return ovFont(PhoneMetrics::kTabFontSize, OvWeight::semibold, OvFontDesign::monospaced); }

} // namespace

PhoneTabButton::PhoneTabButton(PhonePage page, QWidget* parent) : QAbstractButton(parent), page_(page) {
    // The length is passed along, so the label needs no terminating zero. The object name below is
    // built from text(), so the text has to be set first.
    setText(QString::fromUtf8(label(page).data(), static_cast<qsizetype>(label(page).size())));
    setObjectName(QStringLiteral("qv-phone-tab-") + text());
    setFont(tabFont());
    setCursor(Qt::PointingHandCursor);
}

// buildPage() calls this for every tab on each page change; a tab whose state stays the same
// returns without a repaint.
void PhoneTabButton::setCurrent(bool current) {
    if (current_ == current) return;
    current_ = current;
    update();
}

QSize PhoneTabButton::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 2 * PhoneMetrics::kTabInsetH,
            fm.height() + 2 * PhoneMetrics::kTabInsetV};
}

void PhoneTabButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), PhoneMetrics::kTabCornerRadius, PhoneMetrics::kTabCornerRadius);
    p.fillPath(shape, current_ ? ovColor(OvTheme::accent)
                               : ovColor(OvTheme::scopeBg, PhoneMetrics::kTabIdleFillOpacity));
    p.setPen(current_ ? ovColor(OvTheme::scopeBg) : ovColor(OvTheme::inkFaint));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

PhoneFxPair::PhoneFxPair(ReverbTailPanel* reverb, DelayPanel* delay, QWidget* parent)
    : QWidget(parent), reverb_(reverb), delay_(delay) {
    setObjectName(QStringLiteral("qv-phone-fx-pair"));
    auto* box = new QBoxLayout(QBoxLayout::TopToBottom, this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(PhoneMetrics::kFxSpacing);
    // addWidget() makes the pair the parent of both panels, so they are deleted with it.
    box->addWidget(reverb_, 1, Qt::AlignTop);
    box->addWidget(delay_, 1, Qt::AlignTop);
}

void PhoneFxPair::resizeEvent(QResizeEvent* event) {
    arrange(phoneFxArrangement(width()));
    QWidget::resizeEvent(event);
}

void PhoneFxPair::arrange(PhoneFxArrangement arrangement) {
    // Resizes that stay on one side of the switching width end here.
    if (arrangement == arrangement_) return;
    arrangement_ = arrangement;
    const bool side = arrangement == PhoneFxArrangement::sideBySide;
    // The constructor installs a QBoxLayout, so the cast holds. Turning the box keeps both panels
    // and their state; nothing is made again.
    static_cast<QBoxLayout*>(layout())->setDirection(side ? QBoxLayout::LeftToRight
                                                          : QBoxLayout::TopToBottom);
    // No least widths are set: they would hold the page at two panels' width after it narrows.
    // From the switching width on, equal stretch already gives each panel its least width.
}

// The pager and the hero are taken from inputs_, because the parameter has been moved from by
// then; inputs_ must therefore be declared ahead of them in the class.
PhoneLayout::PhoneLayout(PhoneLayoutInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), pager_(inputs_.pages), hero_(inputs_.desktopHero) {
    setObjectName(QStringLiteral("qv-phone-layout"));
    if (hero_) {
        // setParent() hides a widget, so show() has to follow.
        hero_->setParent(this);
        hero_->show();
    }

    paged_ = new QWidget(this);
    paged_->setObjectName(QStringLiteral("qv-phone-paged"));
    auto* column = new QVBoxLayout(paged_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(PhoneMetrics::kPagedSpacing);
    auto* tabRow = new QHBoxLayout;
    tabRow->setSpacing(PhoneMetrics::kTabSpacing);
    // This stretch and the one after the loop keep the tabs centred.
    tabRow->addStretch(1);
    for (PhonePage page : pager_.pages()) {
        auto* tab = new PhoneTabButton(page, paged_);
        // The page is captured by value, since the loop variable is gone by the time of the click.
        connect(tab, &QAbstractButton::clicked, this, [this, page] { select(page); });
        tabRow->addWidget(tab);
        tabs_.push_back(tab);
    }
    tabRow->addStretch(1);
    column->addLayout(tabRow);
    scroll_ = new QScrollArea(paged_);
    scroll_->setObjectName(QStringLiteral("qv-phone-page-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The page follows the width of the viewport, so it needs no horizontal scroll bar; a page
    // taller than the viewport scrolls vertically.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);

    // The strip lies outside the paged area and is made once, so changing pages leaves it and its
    // state alone.
    GlissStripInputs strip;
    strip.engine = inputs_.engine;
    strip.modes = {GlissMode::notes, GlissMode::free, GlissMode::texture};
    strip.startMode = GlissMode::notes;
    strip.externalMode = inputs_.externalRibbonMode;
    strip.externalFixed = inputs_.externalRibbonFixed;
    strip.externalDensity = inputs_.externalRibbonDensity;
    strip.externalFixedMidi = inputs_.externalRibbonFixedMidi;
    strip.usesRefinedStudio = false;
    strip.onGestureActiveChanged = inputs_.onRibbonGestureActiveChanged;
    strip.autoDriver = inputs_.autoDriver;
    strip.scale = inputs_.moodScale;
    strip.baseNote = inputs_.moodBaseNote;
    strip.spanOctaves = 2;
    strip.customScales = std::make_shared<OrvaneKit::CustomScaleStore>(inputs_.standardPreferences);
    strip_ = new GlissStrip(std::move(strip), this);

    buildPage();
    // layOut() uses paged_ and strip_ without a test, so both must exist by now.
    layOut();
}

// This body runs before QWidget's destructor deletes the children, which would include the hero.
// The parent test leaves alone a hero that another widget has taken over since.
PhoneLayout::~PhoneLayout() {
    // The hero belongs to the studio layout: it is handed back, never deleted with this view.
    if (hero_ && hero_->parentWidget() == this) hero_->setParent(nullptr);
}

// Keeps the present hero whatever the new inputs carry; only setHero() changes it. With an
// unchanged token the new values are just stored, and the panels on screen are not given them
// here. A new token reaches the panels without a rebuild, so the page and its scroll position
// stay.
void PhoneLayout::setInputs(PhoneLayoutInputs inputs) {
    // Compared before inputs_ is overwritten, as the old token is lost after that.
    const bool newToken = inputs.loadToken != inputs_.loadToken;
    inputs.desktopHero = inputs_.desktopHero;
    inputs_ = std::move(inputs);
    if (!newToken) return;
    ++rereads_;
    const std::int64_t token = inputs_.loadToken;
    // Gives a panel its own current inputs back with only the token exchanged, so a value such as
    // the frozen flag from refreshObserved() is kept. It is generic because the panels have
    // different input types.
    const auto withToken = [token](auto in) {
        in.loadToken = token;
        return in;
    };
    if (resonator_) resonator_->setInputs(withToken(resonator_->inputs()));
    if (waveform_) waveform_->setInputs(withToken(waveform_->inputs()));
    if (particles_) particles_->setInputs(withToken(particles_->inputs()));
    if (heads_) heads_->setInputs(withToken(heads_->inputs()));
    if (reverb_) reverb_->setInputs(withToken(reverb_->inputs()));
    if (delay_) delay_->setInputs(withToken(delay_->inputs()));
    if (bloom_) bloom_->setInputs(withToken(bloom_->inputs()));
}

// A null hero is allowed: layOut() then counts a least height of 0 and places only the other two
// frames.
void PhoneLayout::setHero(QWidget* hero) {
    hero_ = hero;
    inputs_.desktopHero = hero;
    if (hero_) {
        hero_->setParent(this);
        hero_->show();
    }
    layOut();
}

// Copies each panel's inputs, alters the observed fields and sets them again, so all other fields
// keep their values. On a page without cloud controls both pointers are null and nothing happens.
void PhoneLayout::refreshObserved() {
    // A binding without a getter counts as not frozen.
    const bool frozen = inputs_.freezeOn.get ? inputs_.freezeOn.get() : false;
    if (particles_) {
        auto in = particles_->inputs();
        in.frozen = frozen;
        particles_->setInputs(std::move(in));
        particles_->refresh();
    }
    if (heads_) {
        auto in = heads_->inputs();
        in.frozen = frozen;
        // Only the heads page follows the tempo here; the particles page keeps the false it was
        // built with.
        in.hostOwnsTempo = inputs_.autoDriver && inputs_.autoDriver->hasLiveHostTempo();
        heads_->setInputs(std::move(in));
        heads_->refresh();
    }
}

// Rebuilds only when the pager returns true; otherwise the page keeps its panels and their view
// state.
void PhoneLayout::select(PhonePage page) {
    if (pager_.select(page)) buildPage();
}

// The tabs lie outside the scrolled page, so the tab whose click led here survives the deletion.
// On the first run there is no page yet: takeWidget() returns nullptr, and deleting that does
// nothing.
void PhoneLayout::buildPage() {
    for (PhoneTabButton* tab : tabs_) tab->setCurrent(tab->page() == pager_.page());
    // The old page's panels go with their view state; the new ones start from their own.
    delete scroll_->takeWidget();
    // These pointed into the page just deleted. They are cleared before the new page is made,
    // because buildPageContent() sets only those of its own page, and other methods take a pointer
    // that is not null for a live panel.
    resonator_ = nullptr;
    waveform_ = nullptr;
    particles_ = heads_ = nullptr;
    reverb_ = nullptr;
    delay_ = nullptr;
    bloom_ = nullptr;
    fxPair_ = nullptr;
    autoConfig_ = nullptr;
    QWidget* content = buildPageContent();
    content->setAutoFillBackground(false);
    scroll_->setWidget(content);
}

// Returns the page without a parent; buildPage() passes it to the scroll area, which takes
// ownership. Panels added to the column become children of the page and are deleted with it.
QWidget* PhoneLayout::buildPageContent() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("qv-phone-page"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(PhoneMetrics::kPageSpacing);

    // The common start of both cloud pages; each case then adds its section and its own choices.
    // The freeze state is copied as a plain bool, so later changes reach these panels through
    // refreshObserved().
    const auto cloudBase = [this] {
        CloudControlsInputs in;
        in.engine = inputs_.engine;
        in.headPos = inputs_.headPos;
        in.patch = inputs_.patch;
        in.loadToken = inputs_.loadToken;
        in.engineModeStore = inputs_.engineModeStore;
        in.clockStore = inputs_.clockStore;
        in.sharedSizeStore = inputs_.sharedSizeStore;
        in.stretchLockStore = inputs_.stretchLockStore;
        in.usesRefinedStudio = false;
        in.usesRoomyParticles = false;
        in.labelStyle = CloudLabelStyle::compact;
        in.frozen = inputs_.freezeOn.get ? inputs_.freezeOn.get() : false;
        in.bands = CloudBands::all();
        in.drawsBandsOnly = false;
        in.inertTreatment = CloudInertTreatment::hide;
        in.pitchSyncLadderContext = inputs_.pitchSyncLadderContext;
        return in;
    };

    switch (pager_.page()) {
        case PhonePage::resonator: {
            ResonatorPanelInputs in;
            in.engine = inputs_.engine;
            in.patch = inputs_.patch;
            in.loadToken = inputs_.loadToken;
            in.showLevel = true;
            in.usesRefinedStudio = false;
            in.spreadsKnobs = false;
            in.allowsWideLayout = false;
            in.usesFlatExciterPicker = inputs_.usesFlatExciterPicker;
            in.showsDesktopExciterFrontEnd = inputs_.showsDesktopExciterFrontEnd;
            in.face = ResonatorPanelFace::automatic;
            in.isExciterEditing = false;
            in.reseedToken = 0;
            in.splitsCompactArm = true;
            resonator_ = new ResonatorPanel(std::move(in));
            column->addWidget(resonator_);
            break;
        }
        case PhonePage::particles: {
            BufferWaveformInputs wave;
            wave.engine = inputs_.engine;
            wave.headPos = inputs_.headPos;
            wave.patch = inputs_.patch;
            wave.loadToken = inputs_.loadToken;
            // The waveform gets the binding itself, not a copied bool, which is why
            // refreshObserved() passes it nothing.
            wave.freezeOn = inputs_.freezeOn;
            wave.clockStore = inputs_.clockStore;
            wave.showsTapeRow = false;
            wave.showsBufferSyncIndicator = false;
            wave.lengthPlacement = BufferLengthPlacement::belowWaveform;
            wave.bins = PhoneMetrics::kWaveformBins;
            waveform_ = new BufferWaveformView(std::move(wave));
            column->addWidget(waveform_);
            CloudControlsInputs in = cloudBase();
            in.section = CloudSection::cloud;
            in.mix = inputs_.mix;
            // An unset callback is replaced by one that does nothing, so the panel gets something
            // it can call.
            in.onChipApplied = inputs_.onChipApplied ? inputs_.onChipApplied : [] {};
            in.clockRepushTuningLadder = inputs_.clockRepushTuningLadder;
            in.showsPresetChips = false;
            in.engineSelectorStyle = CloudEngineSelectorStyle::menu;
            in.knobGrouping = CloudKnobGrouping::materialMotion;
            in.mixPlacement = CloudMixPlacement::motionKnob;
            in.selectableEngineModes =
                std::vector<std::int64_t>(OrvaneKit::CloudEngineSelectorOptions::iOSStudioModes.begin(),
                                          OrvaneKit::CloudEngineSelectorOptions::iOSStudioModes.end());
            in.showsSubtitle = false;
            in.hostOwnsTempo = false;
            particles_ = new CloudControls(std::move(in));
            column->addWidget(particles_);
            break;
        }
        case PhonePage::heads: {
            CloudControlsInputs in = cloudBase();
            in.section = CloudSection::heads;
            in.onChipApplied = [] {};
            in.showsPresetChips = true;
            in.engineSelectorStyle = CloudEngineSelectorStyle::pills;
            in.knobGrouping = CloudKnobGrouping::flat;
            in.mixPlacement = CloudMixPlacement::header;
            in.showsSubtitle = true;
            // False without a driver. It is read again in refreshObserved(), as the host's tempo
            // can come and go while the page is open.
            in.hostOwnsTempo = inputs_.autoDriver && inputs_.autoDriver->hasLiveHostTempo();
            heads_ = new CloudControls(std::move(in));
            column->addWidget(heads_);
            break;
        }
        case PhonePage::fx: {
            // Both panels are made without a parent and adopted by the pair, so only the pair goes
            // into the column.
            reverb_ = new ReverbTailPanel({inputs_.engine, inputs_.patch, inputs_.loadToken, false});
            delay_ = new DelayPanel({inputs_.engine, inputs_.patch, inputs_.loadToken, false});
            fxPair_ = new PhoneFxPair(reverb_, delay_);
            column->addWidget(fxPair_);
            bloom_ = new BloomBus(
                BloomBusInputs{inputs_.engine, inputs_.patch, inputs_.loadToken, false, false, false});
            column->addWidget(bloom_);
            break;
        }
        case PhonePage::seq: {
            column->setContentsMargins(PhoneMetrics::kSeqInsetH, PhoneMetrics::kSeqInsetV,
                                       PhoneMetrics::kSeqInsetH, PhoneMetrics::kSeqInsetV);
            // Without a driver the page holds nothing but the closing stretch, and autoConfig_
            // stays null. The content takes the driver by reference, so the pointer must be tested
            // first.
            if (!inputs_.autoDriver) break;
            autoConfig_ =
                new AutoConfigContent(*inputs_.autoDriver, true, AutoConfigContent::Layout::stacked, true);
            column->addWidget(autoConfig_);
            break;
        }
    }
    // Takes up the spare height, so the panels stay at the top when the viewport is taller than
    // they are.
    column->addStretch(1);
    return page;
}

void PhoneLayout::resizeEvent(QResizeEvent*) { layOut(); }

void PhoneLayout::layOut() {
    // The hero counts only while it is a child of this view. One that has moved to another parent
    // claims no height here, and its geometry is left alone.
    const int heroMin = hero_ && hero_->parentWidget() == this ? hero_->minimumHeight() : 0;
    const PhoneFrames f = phoneFrames(width(), height(), heroMin);
    const auto rectOf = [](const PhoneRect& r) { return QRect(r.x, r.y, r.width, r.height); };
    if (hero_ && hero_->parentWidget() == this) hero_->setGeometry(rectOf(f.hero));
    paged_->setGeometry(rectOf(f.paged));
    strip_->setGeometry(rectOf(f.strip));
}

} // namespace MirelumeApp
