#include "shell/QvEditorRootView.h"

#include <QHideEvent>
#include <QShowEvent>

#include "kit/DarkAppearance.h"
#include "kit/OvColor.h"
#include "kit/ViewEnvironment.h"
#include "model/QvEditorPrefs.h"
#include "model/QvEngineFacade.h"
#include "model/QvVizHostSkins.h"
#include "export/QvDesktopReveal.h"
#include "export/replay/ReplayExporter.h"
#include "shell/MidiLearnBanner.h"
#include "signalbench/QvBenchView.h"
#include "shell/QvStudioLayoutV2.h"
#include "shell/QvVocalTractView.h"
#include "visualizers/gpu/SkinDeviceSupport.h"
#include "vizhost/QvVizHostView.h"

#include <OrvaneKit/OrvaneEngine.h>

#include <QPainter>

#include <vector>

namespace MirelumeApp {

using OrvaneKit::VisualizerSkinID;

namespace {

// Without a facade the hero stands alone on the editor's background, 16 points clear of the top
// and the bottom.
class BareContent final : public QWidget {
public:
    explicit BareContent(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("qv-bare-content"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void setHero(QWidget* hero) {
        hero_ = hero;
        if (hero_) {
            hero_->setParent(this);
            place();
            hero_->show();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), ovColor(OvTheme::background));
    }
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    void place() {
        if (hero_)
            hero_->setGeometry(rect().adjusted(0, QvEditorRootView::kBareHeroPadding, 0,
                                               -QvEditorRootView::kBareHeroPadding));
    }
    QWidget* hero_ = nullptr;
};

// A non-owning handle on an object the facade owns, for the view environment: the root view and
// every widget below it go before the facade does (the view controller removes the view first).
template <class T> std::shared_ptr<T> borrowed(T* object) {
    return std::shared_ptr<T>(std::shared_ptr<void>(), object);
}

// Hands the environment's `qvVizCovered` to the visualizer host it watches: at once when the host
// joins a tree and whenever a view above it changes the flag.
class CoveredFollower final : public QObject {
public:
    explicit CoveredFollower(QvVizHostView* host) : QObject(host), host_(host) { refresh(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == host_) {
            if (event->type() == QEvent::ParentChange)
                refresh();
            else if (event->type() == EnvironmentChangeEvent::eventType() &&
                     static_cast<EnvironmentChangeEvent*>(event)->is(Env::qvVizCovered))
                refresh();
        }
        return false;
    }

private:
    void refresh() { host_->setCovered(ViewEnvironment::get(host_, Env::qvVizCovered)); }
    QvVizHostView* host_;
};

} // namespace

bool QvEditorRootSetup::vocalSynthBuiltIn() { return OrvaneKit::OrvaneEngine::vocalSynthAvailable(); }

QvEditorRootView::QvEditorRootView(Inputs inputs, Setup setup, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("qv-editor-root"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    applyDarkAppearance(this);
    // Menus are windows of their own and take nothing from the editor: they get its look here,
    // where the application and a plug-in's editor both start.
    themeEveryMenu();
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, ovColor(OvTheme::background));
    setPalette(background);

    const auto suite = setup.editorSuite ? setup.editorSuite : QvEditorPrefs::defaults();

    // 1. The starting skin: the environment's, else the one kept in the editor suite, whichever
    // the visualizer host can show. A skin this device cannot carry is not among them: the picker
    // never offers it, so a choice kept on another machine (or forced) starts on the cloud instead.
    QvSkinSelection::Setup selectionSetup = setup.selection.value_or(QvSkinSelection::Setup{});
    selectionSetup.defaults = suite;
    std::vector<VisualizerSkinID> startable = QvVizHostSkins::selectableSkins();
    if (!SkinDeviceSupport::obsidianBloomSupported()) {
        std::erase(startable, VisualizerSkinID::obsidianBloom);
        // The soak walks only what the picker offers: on a device below the bloom's floor its
        // renderer is never made, and the soak would sit on an empty hero for that step.
        std::erase(selectionSetup.soakSkins, VisualizerSkinID::obsidianBloom);
    }
    const VisualizerSkinID starting =
        QvSkinSelection::startingSkin(setup.environment, suite.get(), startable);
    selection_ = std::make_unique<QvSkinSelection>(starting, std::move(selectionSetup));

    // 2. The picker's store over the same suite, offering the two skins that are views of their own.
    vizSelectionStore_ = std::make_unique<VisualizerSelectionStore>(
        suite, [] { return SkinDeviceSupport::obsidianBloomSupported(); });
    std::set<VisualizerSkinID> extra{VisualizerSkinID::signalBench};
    if (setup.vocalSynthAvailable) extra.insert(VisualizerSkinID::vocalTract);
    vizSelectionStore_->additionallyVisible.set(std::move(extra));

    recording_ = std::make_shared<QvRecordingSession>(inputs_.recordingBuffer);
    exportSession_ = QvExportSession::make({replayExporter(), revealInFileManager});

    // 4. The content: the studio layout around the hero, or the hero alone.
    if (inputs_.facade) {
        QvStudioLayoutModel::Setup layoutSetup = setup.layout.value_or(QvStudioLayoutModel::Setup{});
        if (!layoutSetup.editorSuite) layoutSetup.editorSuite = suite;
        studioLayout_ = new QvStudioLayoutV2(inputs_.facade, nullptr, *vizSelectionStore_, *recording_,
                                             *exportSession_, this, std::move(layoutSetup));
        content_ = studioLayout_;
    } else {
        content_ = new BareContent(this);
    }

    // 5.2 Before the hero exists, so every view below finds the facade's objects at once.
    writeEnvironment();

    // 3. The hero follows the skin, rebuilt for each new one.
    heroFollowsSkin_ = selection_->skin.subscribe([this](const VisualizerSkinID& skin) { showHero(skin); },
                                                  {.dropRepeats = true});

    // 5.3 The MIDI learn banner, 56 points from the top, only with a facade.
    if (inputs_.facade) banner_ = new MidiLearnBanner(inputs_.facade->midiLearn(), this);

    // 5.6 and 5.7: the two selections follow each other; the inequality checks end the exchange
    // after one round.
    storeFollowsSkin_ = selection_->skin.subscribe(
        [this](const VisualizerSkinID& skin) {
            if (vizSelectionStore_->selected.get() != skin) vizSelectionStore_->selected.set(skin);
        },
        {.dropFirst = 1});
    skinFollowsStore_ = vizSelectionStore_->selected.subscribe(
        [this](const VisualizerSkinID& skin) {
            if (selection_->skin.get() != skin) selection_->skin.set(skin);
        },
        {.dropFirst = 1});

    resize(kMinimumWidth, kMinimumHeight);
    layOut();
}

QvEditorRootView::~QvEditorRootView() {
    // The views below read the state objects; they go first.
    delete banner_;
    delete content_;
    // A running export stops (its part-written file removed) before the editor's code may go.
    exportSession_->closeAndWait();
    heroFollowsSkin_.cancel();
    storeFollowsSkin_.cancel();
    skinFollowsStore_.cancel();
    selection_->stop();
}

void QvEditorRootView::writeEnvironment() {
    const auto& facade = inputs_.facade;
    ViewEnvironment::set(this, Env::desktopControlGesture, facade ? facade->gestureRelay() : nullptr);
    ViewEnvironment::set(this, Env::desktopParamDefaults, facade ? facade->paramDefaults() : nullptr);
    ViewEnvironment::set(this, Env::movementValuesBox,
                         facade ? facade->modValuesBox() : MovementValuesBox::empty());
    writeLearnEnvironment(this, facade);
}

void QvEditorRootView::writeLearnEnvironment(QWidget* widget, const std::shared_ptr<QvEngineFacade>& facade) {
    ViewEnvironment::set(widget, Env::midiLearnSession, facade ? borrowed(&facade->midiLearn()) : nullptr);
    // What every knob calls at the start of a drag: the session's `touched`, while the facade lives.
    std::function<void(std::optional<OrvaneKit::OrvaneParamAddress>)> touched;
    if (facade)
        touched = [weak = std::weak_ptr<QvEngineFacade>(facade)](
                      std::optional<OrvaneKit::OrvaneParamAddress> address) {
            if (const auto self = weak.lock()) self->midiLearn().touched(address);
        };
    ViewEnvironment::set(widget, Env::midiLearnTouched, std::move(touched));
}

QWidget* QvEditorRootView::makeHero(VisualizerSkinID skin) {
    const auto& facade = inputs_.facade;
    QWidget* hero = nullptr;
    if (drawnByVizHost(skin)) {
        // Skins are built on a thread of their own: a first choice of a fluid skin compiles its
        // shaders for seconds, and the editor keeps answering meanwhile.
        QvVizHostView::Options options;
        options.prepareInBackground = true;
        auto* host = new QvVizHostView(inputs_.engine, inputs_.analysisBuffer, std::move(options));
        host->followSkin(selection_->skin);
        host->setPatchProvider(inputs_.patchProvider);
        host->setVocalLink(facade ? facade->vocalLink() : nullptr);
        host->setRecordingSession(recording_);
        // Keeps the host's covered flag equal to the environment's, which the layout around it sets.
        host->installEventFilter(new CoveredFollower(host));
        hero = host;
    } else if (skin == VisualizerSkinID::signalBench) {
        hero = new QvBenchView(inputs_.engine, inputs_.analysisBuffer, facade);
    } else {
        hero = new QvVocalTractView(facade->engine());
    }
    hero->setMinimumSize(kHeroMinimumWidth, kHeroMinimumHeight);
    return hero;
}

bool QvEditorRootView::drawnByVizHost(VisualizerSkinID skin) const {
    const bool ownView = skin == VisualizerSkinID::signalBench || skin == VisualizerSkinID::vocalTract;
    return !(ownView && inputs_.facade);
}

void QvEditorRootView::showHero(VisualizerSkinID skin) {
    // The visualizer host follows the selection itself and keeps its device and pipelines from skin
    // to skin; only a change to or from a view of its own builds a new hero.
    if (drawnByVizHost(skin) && dynamic_cast<QvVizHostView*>(hero_)) return;
    QWidget* next = makeHero(skin);
    if (studioLayout_) {
        studioLayout_->setHero(next);
    } else {
        delete hero_;
        static_cast<BareContent*>(content_)->setHero(next);
    }
    hero_ = next;
}

void QvEditorRootView::appear() {
    if (appeared_) return;
    appeared_ = true;
    if (inputs_.facade) inputs_.facade->modPoll().activate();
    selection_->startSoakIfRequested();
    if (vizSelectionStore_->selected.get() != selection_->skin.get())
        vizSelectionStore_->selected.set(selection_->skin.get());
}

void QvEditorRootView::disappear() {
    if (!appeared_) return;
    appeared_ = false;
    if (inputs_.facade) inputs_.facade->modPoll().deactivate();
    selection_->stop();
    if (inputs_.facade) {
        // The host's bracket ends before the document is stored, so no edit stays open in the host.
        inputs_.facade->closePointerGestureScope();
        inputs_.facade->persistEditorState();
    }
    recording_->stop();
}

void QvEditorRootView::resizeEvent(QResizeEvent*) { layOut(); }

// The modulation values only move the views' rings and dots: while the editor's window is
// minimised (a spontaneous hide) nothing shows them, so the poll rests until it is back.
void QvEditorRootView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous() && appeared_ && inputs_.facade) inputs_.facade->modPoll().activate();
}

void QvEditorRootView::hideEvent(QHideEvent* event) {
    if (event->spontaneous() && appeared_ && inputs_.facade) inputs_.facade->modPoll().deactivate();
    QWidget::hideEvent(event);
}

void QvEditorRootView::layOut() {
    if (content_) content_->setGeometry(rect());
    if (banner_) {
        const int bannerWidth = MidiLearnBanner::widthIn(width());
        banner_->setGeometry((width() - bannerWidth) / 2, kBannerTop, bannerWidth,
                             banner_->sizeHint().height());
        banner_->raise();
    }
}

} // namespace MirelumeApp
