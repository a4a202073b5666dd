/*
 * Joins the plug-in's delegate, the parameter store, the engine facade and the root view, and
 * drives the editor from creation to teardown. The first `view()` builds the store's callbacks,
 * the facade and the root view; `open` places and starts them, `close` stops them but keeps them,
 * and the destructor deletes them. Edits leave through the store's three callbacks to the
 * delegate, while host changes return through `onParamChangeUI` on the main queue. `vizEngine_`,
 * `plugin_` and the buffers have to be in place before that first `view()`, which hands them on.
 */
#include "shell/QvEditorViewController.h"

#include "gliss/model/GlissStripModel.h"
#include "kit/DesktopPointerRegistry.h"
#include "kit/KitFonts.h"
#include "kit/model/DesktopControlProbe.h"
#include "model/QvEngineFacade.h"
#include "model/QvRouteLog.h"
#include "panels/voice/model/VoiceBlockModel.h"
#include "visualizers/SplitFlapCorpus.h"

#include <foundation/MainQueue.h>
#include <foundation/PreferenceSuite.h>

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

#include <cstdio>
#include <mutex>

namespace MirelumeApp {

namespace {

// The word board's corpus as the voice block reads it: the same passages and attributions.
class SplitFlapPassageCorpus final : public PassageCorpus {
public:
    std::int64_t count() const override { return SplitFlapCorpus::count; }
    std::string passage(std::int64_t index) const override {
        return std::string(SplitFlapCorpus::passage(index));
    }
    std::string attribution(std::int64_t index) const override {
        return std::string(SplitFlapCorpus::attribution(index));
    }
};

// Runs the controller's layout pass whenever the parent's geometry changes.
class ParentWatch final : public QObject {
public:
    ParentWatch(QWidget* parent, std::weak_ptr<QvEditorViewController> controller)
        : QObject(parent), controller_(std::move(controller)) {
        parent->installEventFilter(this);
    }

protected:
    // Returning false lets the parent handle its own event as usual. The lock fails once the
    // controller is gone, so a late resize does nothing.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            if (const auto controller = controller_.lock()) controller->layoutToParent();
        return false;
    }

private:
    std::weak_ptr<QvEditorViewController> controller_;
};

// A host that shows the editor inside a scroll area owns the document's geometry.
QAbstractScrollArea* scrollAreaOfViewport(QWidget* parent) {
    // A viewport's parent widget is its scroll area. The second test rejects a parent that is some
    // other child of the area, which gives null.
    auto* area = parent ? qobject_cast<QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
    return area && area->viewport() == parent ? area : nullptr;
}

std::string optionalRect(const QWidget* widget, bool frame = false) {
    if (!widget) return "nil";
    return QvEditorViewController::rectText(frame ? QRectF(widget->frameGeometry())
                                                  : QRectF(widget->geometry()));
}

} // namespace

std::shared_ptr<QvEditorViewController> QvEditorViewController::make(Services services) {
    auto controller = std::make_shared<QvEditorViewController>(Passkey{}, std::move(services));
    // The delegate reports host changes to the controller from now on.
    if (controller->services_.delegate) {
        // The delegate receives a bare pointer, so `receiverAttached_` records that the destructor
        // has to withdraw it.
        controller->services_.delegate->setHostChangeReceiver(controller.get());
        controller->receiverAttached_ = true;
    }
    return controller;
}

QvEditorViewController::QvEditorViewController(Passkey, Services services)
    : services_(std::move(services)), store_(std::make_shared<QvParamStore>()) {}

QvEditorViewController::~QvEditorViewController() {
    // Waits for a host change in progress; none arrives after this.
    if (receiverAttached_) services_.delegate->setHostChangeReceiver(nullptr);
    delete parentWatch_.data();
    // The root view goes before the facade because its view environment holds a handle on the
    // facade's learn session that does not own it. Weak handles on the controller no longer lock
    // at this point, so callbacks made during teardown do not reach it.
    delete root_.data();
    facade_.reset();
}

// ---- the view ----

QWidget* QvEditorViewController::view() {
    // Built on first use and then kept, so a later call, or an `open` after a `close`, gets the
    // same view.
    if (!root_) viewDidLoad();
    return root_;
}

void QvEditorViewController::viewDidLoad() {
    // Every machine draws the editor in the same fonts (once per process).
    loadKitFonts();
    // The store and the root view belong to the controller, so a strong reference in their
    // callbacks would form a cycle and its destructor would not run.
    const std::weak_ptr<QvEditorViewController> weak = weak_from_this();

    // 1. The store's brackets go to the plug-in's editor delegate.
    store_->setBeginToHost([weak](int index) {
        if (const auto self = weak.lock(); self && self->services_.delegate)
            self->services_.delegate->beginInformHostOfParamChangeFromUI(index);
    });
    store_->setSendToHost([weak](int index, double value) {
        if (const auto self = weak.lock(); self && self->services_.delegate)
            self->services_.delegate->sendParameterValueFromUI(index, value);
    });
    store_->setEndToHost([weak](int index) {
        if (const auto self = weak.lock(); self && self->services_.delegate)
            self->services_.delegate->endInformHostOfParamChangeFromUI(index);
    });

    // 2. The facade, when there is an engine.
    if (vizEngine_) {
        // With the controller or the delegate gone, the range falls back to 0 to 1 and the default
        // below to 0.
        auto range = [weak](int index) -> std::pair<double, double> {
            const auto self = weak.lock();
            if (!self || !self->services_.delegate) return {0.0, 1.0};
            return {self->services_.delegate->getParameterMin(index),
                    self->services_.delegate->getParameterMax(index)};
        };
        auto parameterDefault = [weak](int index) {
            const auto self = weak.lock();
            return self && self->services_.delegate ? self->services_.delegate->getParameterDefault(index)
                                                    : 0.0;
        };
        QvEngineFacade::Services facadeServices;
        facadeServices.port = services_.port;
        facadeServices.editorPrefs = services_.editorPrefs;
        facadeServices.standardPrefs = services_.standardPrefs;
        facadeServices.envHooks = [extra = services_.envHooks](QvEnvHooksSetup& setup) {
            // The control kit's lines and geometry, which the model cannot reach itself.
            setup.installProbeSinks = [](std::function<void(const std::string&)> sink) {
                // This sink gets a copy and the next takes the original by move; in the other
                // order this one would receive an emptied function.
                GlissDesktopProbe::setSink(sink);
                DesktopControlProbe::sink() = std::move(sink);
            };
            setup.geometryLines = &DesktopPointerRegistry::geometryLines;
            setup.sendGeometryLine = &DesktopControlProbe::send;
            // Runs last, so the hooks passed in through the services can replace the ones set
            // above.
            if (extra) extra(setup);
        };
        facade_ =
            QvEngineFacade::make(vizEngine_, plugin_, store_, kSampleRate, kMaxBlockSize, std::move(range),
                                 std::move(parameterDefault), std::move(facadeServices));
        // A passage the word board chooses is sung from the same corpus while words are on.
        facade_->setPassageTable([](std::int64_t index) -> std::optional<std::string> {
            return std::string(SplitFlapCorpus::passage(index));
        });
    }
    static std::once_flag corpusInstalled;
    // The corpus is shared by the process, so the flag keeps a second editor from installing it
    // again.
    std::call_once(corpusInstalled,
                   [] { installDefaultPassageCorpus(std::make_shared<SplitFlapPassageCorpus>()); });

    // 3. The root view, reading the facade's snapshot through a provider that outlives nothing.
    QvEditorRootView::Inputs inputs;
    inputs.engine = vizEngine_;
    inputs.analysisBuffer = analysisBuffer_;
    inputs.recordingBuffer = recordingBuffer_;
    inputs.facade = facade_;
    // Each call locks the controller afresh and yields the neutral patch when it or the facade is
    // absent.
    inputs.patchProvider = [weak] {
        const auto self = weak.lock();
        return self && self->facade_ ? self->facade_->snapshot()->read() : VizPatchState::neutral;
    };
    QvEditorRootView::Setup rootSetup = services_.root;
    // A suite set in the root's own setup wins, then the services' one; if both are null, the root
    // view takes the default editor suite.
    if (!rootSetup.editorSuite) rootSetup.editorSuite = services_.editorPrefs;
    root_ = new QvEditorRootView(std::move(inputs), std::move(rootSetup));
    root_->setGeometry(0, 0, kWidth, kHeight);
}

void QvEditorViewController::open(QWidget* parent) {
    QWidget* root = view();
    if (parent) {
        // Giving a widget a new parent hides it, hence the `show` below, which comes after the
        // layout pass so the view first appears with its geometry settled.
        root->setParent(parent);
        root->move(0, 0);
        parentWatch_ = new ParentWatch(parent, weak_from_this());
        layoutToParent();
        root->show();
    }
    // Without a parent the caller places the view itself; the editor is open all the same.
    root_->appear();
}

void QvEditorViewController::close() {
    // Comes before the detach because it ends the host's gesture bracket and stores the editor
    // document through the facade. If the editor has already disappeared, it does nothing.
    if (root_) root_->disappear();
    detachPlugin();
    // Preferences a drag left for the write behind reach their files before the editor goes.
    foundation::PreferenceSuite::flushAll();
    // The watch is a child of the host's widget, which may live on, so it is removed here to end
    // the layout passes.
    delete parentWatch_.data();
    if (root_) {
        root_->hide();
        // A Qt parent deletes its children, so the view leaves the host's widget before that can
        // be destroyed.
        root_->setParent(nullptr);
    }
}

void QvEditorViewController::layoutToParent() {
    if (!root_) return;
    QWidget* parent = root_->parentWidget();
    if (!parent) return;
    if (QAbstractScrollArea* area = scrollAreaOfViewport(parent)) {
        if (!loggedClipViewSkip_) {
            // Set whether or not the log is on, so only the first skipped pass can write the line.
            loggedClipViewSkip_ = true;
            if (QvRouteLog::enabled()) {
                // The visible part in document coordinates: scrolled 120 down in an 800 by 600
                // viewport, it reads (0.0, 120.0, 800.0, 600.0).
                const QRectF clip(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value(),
                                  parent->width(), parent->height());
                QvRouteLog::line(
                    "VIEWFRAME clip-view superview \u2014 frame sync SKIPPED for this editor (scroll host "
                    "owns document-view geometry); view=" +
                    rectText(root_->geometry()) + " clipBounds=" + rectText(clip));
            }
        }
    } else if (root_->geometry() != parent->rect()) {
        // Position counts as well as size, so a shifted view returns to the parent's origin. The
        // root's minimum size still holds: in a 600 by 400 parent it stays 700 by 480 and
        // overhangs.
        root_->setGeometry(parent->rect());
    }
    viewDidLayout();
}

void QvEditorViewController::viewDidLayout() {
    if (!QvRouteLog::enabled() || !root_) return;
    QWidget* parent = root_->parentWidget();
    QWidget* window = root_->window();
    // A widget without a parent is its own window, so an unplaced root logs "nil" for both content
    // and window.
    const std::string content = window && window != root_ ? rectText(QRectF(window->rect())) : "nil";
    QvRouteLog::line("VIEWFRAME view=" + rectText(root_->geometry()) + " super=" + optionalRect(parent) +
                     " content=" + content +
                     " win=" + optionalRect(window && window != root_ ? window : nullptr, true));
}

std::string QvEditorViewController::rectText(const QRectF& r) {
    char text[128];
    std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f, %.1f)", r.x(), r.y(), r.width(), r.height());
    return text;
}

// ---- the plug-in's calls ----

void QvEditorViewController::detachPlugin() {
    if (facade_) facade_->detachPlugin();
}

void QvEditorViewController::reseedFromRestoredState() {
    if (facade_) facade_->reseedFromHostRestoredState();
}

void QvEditorViewController::midiCcEngineTarget(std::int32_t target, float value) {
    if (facade_) facade_->applyMidiCcEngineTarget(target, value);
}

int QvEditorViewController::pullLiveEditorStateInto(std::uint8_t* dst, std::int32_t capacity) {
    // Refused input and the facade's 0 both become -1, so a caller has only to test for a positive
    // result.
    if (!facade_ || !dst || capacity <= 0) return -1;
    // The facade answers 0 for a document that does not fit (and leaves dst alone).
    const int n = facade_->pullLiveEditorStateInto(dst, capacity);
    return n > 0 ? n : -1;
}

void QvEditorViewController::onParamChangeUI(int index, double normalized) {
    // The store is changed on the main queue, not in the caller's call. If the controller goes
    // before the queue runs, the change is dropped.
    foundation::MainQueue::main().post([weak = weak_from_this(), index, normalized] {
        if (const auto self = weak.lock()) self->store_->hostDidChange(index, normalized);
    });
}

float QvEditorViewController::debugDroneLevel() const {
    // -1 tells a missing facade apart from a drone level of 0.
    return facade_ ? facade_->patch().params.get().droneLevel : -1.0f;
}

void QvEditorViewController::debugSetDroneLevel(float level) {
    if (facade_) facade_->patch().edit([level](OrvaneKit::OrvanePresetParams& p) { p.droneLevel = level; });
}

} // namespace MirelumeApp
