/*
 * Builds the chrome row and ties it to the layout model in both directions. Opening the browser or
 * the settings writes a flag in the model; a subscription to that flag opens or dismisses the
 * popover, and a popover that closes by itself writes the flag back to false. Preset name, dirty
 * state, modulation revision and patch parameters come the other way, into refreshStepper and
 * refreshModButton. The model must outlive the bar, since the callbacks and subscriptions reach
 * into it.
 */
#include "shell/QvChromeBar.h"

#include "panels/voice/QvVoiceBlock.h"
#include "shell/QvChromeEdition.h"
#include "shell/QvGlobalSettings.h"
#include "soundbrowser/PresetBrowser.h"
#include "soundbrowser/SoundStepper.h"

#include "kit/KitIcons.h"
#include "kit/OvColor.h"
#include "kit/QvPopover.h"
#include "model/OvTheme.h"

#include "model/QvEngineFacade.h"
#include "model/QvPresetBrowserModel.h"
#include "model/QvPresetBrowserStore.h"
#include "model/QvStudioLayoutModel.h"

#include <OrvaneKit/OrvanePresetStore.h>

#include <QHBoxLayout>
#include <QPainter>

namespace MirelumeApp {

namespace {

// Saves and restores the painter because the stepper also receives this function as its badge
// painter, and the caller's pen, brush and hints must survive the call.
void paintDot(QPainter& p, const QRectF& r) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ovColor(OvTheme::accent));
    p.drawEllipse(r);
    p.restore();
}

// The sound browser as the chrome presents it: it keeps the user preset store it was given.
class BrowserContent final : public QWidget {
public:
    BrowserContent(QvStudioLayoutModel& m, QWidget* parent = nullptr)
        // A new store over the user preset folder (the product's, unless the layout's setup
        // names another).
        : QWidget(parent), store_(m.userPresetStore()) {
        setObjectName(QStringLiteral("qv-preset-browser-popover"));
        setFixedSize(PresetBrowser::kWidth, PresetBrowser::kHeight);
        QvEngineFacade& facade = m.facade();
        // The callbacks below copy this shared pointer and so keep the names model alive, but they
        // test it because it may be null. The patch is captured as a bare pointer and has to
        // outlive the browser.
        std::shared_ptr<QvPresetBrowserModel> names = m.presetBrowser;
        OrvaneKit::OrvanePatch* patch = &facade.patch();
        // The current name is read once, here; with no names model or no name the browser starts
        // with an empty string. Its `shown` callback only writes the model's flag, and the bar's
        // subscription then does the dismissing.
        PresetBrowserInputs in{
            facade.engine(),
            facade.patch(),
            [&m](bool shown) { m.showingPresetBrowser.set(shown); },
            {},
            [patch](OrvaneKit::GlissScale scale, std::int64_t baseNote) {
                // Two writes, root first: each reaches the patch's watchers on its own.
                patch->edit([baseNote](OrvaneKit::OrvanePresetParams& p) { p.rootNote = baseNote; });
                patch->edit([scale](OrvaneKit::OrvanePresetParams& p) {
                    p.scaleID = static_cast<std::int64_t>(scale);
                });
            },
            [names](const std::string& name) {
                if (names) names->syncAfterExternalApply(name);
            },
            names && names->currentName() ? *names->currentName() : std::string(),
            *m.favoritesStore,
            store_,
        };
        in.onFXFactoryPreset = [names](std::int64_t index, const std::string& name) {
            if (names) names->loadFactoryPreset(static_cast<int>(index), name);
        };
        // The edition's additions have to be made before `in` is moved into the browser below.
        if (const QvChromeEditionHooks* hooks = chromeEditionHooks(); hooks && hooks->addBrowserEffectInputs)
            hooks->addBrowserEffectInputs(facade, in);
        PresetBrowserSetup setup;
        setup.standardDefaults = m.standardDefaults();
        browser_ = new PresetBrowser(std::move(in), setup, this);
        // One placement is enough, as this widget's size is fixed.
        browser_->setGeometry(rect());
    }
    // The browser reads the store: it goes first.
    ~BrowserContent() override { delete browser_; }
    PresetBrowser* browser() const { return browser_; }

private:
    // Members are destroyed before QWidget deletes its children, so the browser cannot be left to
    // its parent: it would outlive this store.
    OrvaneKit::OrvanePresetStore store_;
    PresetBrowser* browser_ = nullptr;
};

} // namespace

// The modulation toggle: "waveform.path" and, while a slot is active, the accent dot.
class QvChromeBar::ModButton final : public QAbstractButton {
public:
    explicit ModButton(QvChromeBar& bar) : QAbstractButton(&bar), bar_(bar) {
        setObjectName(QStringLiteral("qv-mod-button"));
        setToolTip(QStringLiteral("Modulation"));
        setAccessibleName(QStringLiteral("Modulation"));
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override {
        // The dot adds a 4 px gap and its own width, matching where paintEvent draws it. The hint
        // therefore changes with the dot, and the layout has to be told.
        return {kIconSize + (bar_.modDotShown() ? 4 + kDotSize : 0), QvChromeBar::kHeight};
    }
    QColor colour() const {
        // Read from the model at each paint, so a change of covers needs a repaint and nothing
        // more.
        return ovColor(bar_.model_.covers.get().showingMod ? OvTheme::accent : OvTheme::inkDim);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal midY = height() / 2.0;
        paintSymbol(p, QStringLiteral("waveform.path"), {kIconSize / 2.0, midY}, kIconSize, colour());
        if (bar_.modDotShown()) paintDot(p, QRectF(kIconSize + 4, midY - kDotSize / 2.0, kDotSize, kDotSize));
    }

private:
    QvChromeBar& bar_;
};

class QvChromeBar::GearButton final : public QAbstractButton {
public:
    explicit GearButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("qv-global-settings"));
        setAccessibleName(QStringLiteral("Settings"));
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override { return {kIconSize + 4, QvChromeBar::kHeight}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintSymbol(p, QStringLiteral("gearshape"), QRectF(rect()).center(), kIconSize,
                    ovColor(OvTheme::inkDim));
    }
};

QvChromeBar::QvChromeBar(QvStudioLayoutModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("qv-chrome-content"));
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);

    stepper_ = new SoundStepper({}, this);
    stepper_->setObjectName(QStringLiteral("qv-preset-menu"));
    row->addWidget(stepper_, 0, Qt::AlignVCenter);
    // The spacer takes the row's spare width, which keeps the stepper at the left and the blocks
    // and buttons at the right.
    row->addSpacerItem(new QSpacerItem(kSpacerMinimum, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    QvEngineFacade& facade = model_.facade();
    if (const QvChromeEditionHooks* hooks = chromeEditionHooks(); hooks && hooks->makeInputBlock) {
        // The hook may return null, and the row then simply has no input block.
        inputBlock_ = hooks->makeInputBlock(model_.sharedFacade());
        if (inputBlock_) {
            inputBlock_->setParent(this);
            row->addWidget(inputBlock_, 0, Qt::AlignVCenter);
        }
    }
    voiceBlock_ = new QvVoiceBlock({&facade, &facade.patch()}, this);
    row->addWidget(voiceBlock_, 0, Qt::AlignVCenter);
    modButton_ = new ModButton(*this);
    row->addWidget(modButton_, 0, Qt::AlignVCenter);
    settingsButton_ = new GearButton(this);
    row->addWidget(settingsButton_, 0, Qt::AlignVCenter);

    // Decides from the model's state at the time of the click; the button keeps no toggle state
    // that could drift from it.
    connect(modButton_, &QAbstractButton::clicked, this, [this] {
        if (model_.covers.get().showingMod)
            model_.closeModulation();
        else
            model_.openModulation();
    });
    connect(settingsButton_, &QAbstractButton::clicked, this,
            [this] { model_.showingGlobalSettings.set(true); });

    // The second callback reports a close back to the model. Its test skips the write when the
    // flag is already false, as when clearing the flag was what closed the popover.
    browserPopover_ = new QvPopover(
        QStringLiteral("qv-preset-browser-window"), [this] { return makeBrowser(); },
        [this] {
            if (model_.showingPresetBrowser.get()) model_.showingPresetBrowser.set(false);
        },
        this);
    settingsPopover_ = new QvPopover(
        QStringLiteral("qv-global-settings-window"), [this] { return makeSettings(); },
        [this] {
            if (model_.showingGlobalSettings.get()) model_.showingGlobalSettings.set(false);
        },
        this);

    // A bar made anew (the arrangement came back) has no popover open.
    for (auto* flag : {&model_.showingPresetBrowser, &model_.showingGlobalSettings})
        if (flag->get()) flag->set(false);
    // Subscribed after the reset above, so that reset does not reach the popover. dropFirst skips
    // the value held now, and dropRepeats keeps a second set(true) from opening the popover twice.
    bag_.push_back(model_.showingPresetBrowser.subscribe(
        [this](const bool& shown) {
            if (shown)
                browserPopover_->open(stepper_);
            else
                browserPopover_->dismiss();
        },
        {.dropFirst = 1, .dropRepeats = true}));
    bag_.push_back(model_.showingGlobalSettings.subscribe(
        [this](const bool& shown) {
            if (shown)
                settingsPopover_->open(settingsButton_);
            else
                settingsPopover_->dismiss();
        },
        {.dropFirst = 1, .dropRepeats = true}));

    // Without a names model there is nothing to follow, and the stepper keeps the label "Init".
    if (auto names = model_.presetBrowser) {
        bag_.push_back(
            names->subscribeCurrentName([this](const auto&) { refreshStepper(); }, {.dropFirst = 1}));
        bag_.push_back(names->isDirty.subscribe([this](const bool&) { refreshStepper(); },
                                                {.dropFirst = 1, .dropRepeats = true}));
    }
    // The dot follows both the modulation revision and the patch parameters. Parameters can change
    // often, so refreshModButton returns early unless the dot itself changes.
    bag_.push_back(
        facade.modRevision.subscribe([this](const std::int64_t&) { refreshModButton(); }, {.dropFirst = 1}));
    bag_.push_back(facade.patch().params.subscribe(
        [this](const OrvaneKit::OrvanePresetParams&) { refreshModButton(); }, {.dropFirst = 1}));
    bag_.push_back(model_.covers.subscribe([this](const QvExciterEditorState&) { modButton_->update(); },
                                           {.dropFirst = 1}));

    // The subscriptions dropped their first values, so the present state is read once here.
    refreshStepper();
    refreshModButton();
}

QvChromeBar::~QvChromeBar() {
    // Subscriptions go first, so no model change can call into a bar that is being torn down.
    bag_.clear();
    // The popovers' closings are not reported into a model that outlives this bar.
    delete browserPopover_;
    // Deleted here and not later as child widgets, when this class's own members are already gone
    // while the popovers' callbacks still refer to the bar.
    delete settingsPopover_;
}

QString QvChromeBar::soundLabel(const std::optional<std::string>& currentName) {
    // Only a missing name becomes "Init"; a name that is present but empty stays empty.
    return currentName ? QString::fromStdString(*currentName) : QStringLiteral("Init");
}

void QvChromeBar::refreshStepper() {
    const auto& names = model_.presetBrowser;
    // The inputs are built whole each time, so a sound that is no longer dirty loses its badge
    // because none is set.
    SoundStepperInputs in;
    in.soundLabel = soundLabel(names ? names->currentName() : std::nullopt);
    in.compact = true;
    if (names && names->isDirty.get()) in.badge = SoundStepperBadge{QSizeF(kDotSize, kDotSize), paintDot};
    in.onStep = [this](int delta) {
        // Looks the names model up at the time of the step and does nothing when there is none.
        if (model_.presetBrowser) model_.presetBrowser->stepFactoryPreset(delta);
    };
    in.onOpenBrowser = [this] { model_.showingPresetBrowser.set(true); };
    stepper_->setInputs(std::move(in));
    // A new label or badge can change the stepper's width, so the row must be measured again.
    if (layout()) layout()->invalidate();
}

void QvChromeBar::refreshModButton() {
    const bool dot = QvModOverlayState::anySlotActive(model_.facade().patch().params.get().modSlots);
    if (dot == modDot_) return;
    modDot_ = dot;
    // The dot changes the button's width as well as its picture, so the layout is told before the
    // repaint is asked for.
    modButton_->updateGeometry();
    modButton_->update();
}

QWidget* QvChromeBar::makeBrowser() { return new BrowserContent(model_); }

QWidget* QvChromeBar::makeSettings() {
    auto* settings = new QvGlobalSettings(
        model_.sharedFacade(), [this] { model_.openAboutLicensePanel(); },
        [this] { model_.showingGlobalSettings.set(false); });
    settings->setObjectName(QStringLiteral("qv-global-settings-popover"));
    return settings;
}

PresetBrowser* QvChromeBar::browser() const {
    // A dynamic_cast of null gives null, so a popover with no content yields null here, as it does
    // in settings().
    auto* content = dynamic_cast<BrowserContent*>(browserPopover_->content());
    return content ? content->browser() : nullptr;
}

QvGlobalSettings* QvChromeBar::settings() const {
    return dynamic_cast<QvGlobalSettings*>(settingsPopover_->content());
}

} // namespace MirelumeApp
