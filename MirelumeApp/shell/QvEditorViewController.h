#pragma once
// The editor behind the plug-in's editor window, in both editions. The plug-in opens it through
// its editor hook, attaches its engine, its two push rings and itself, and afterwards calls only
// the operations below. The controller owns the host parameter store, the engine facade (built
// with the view when an engine was attached) and the root widget; it wires the store to the
// plug-in's editor delegate and receives the host's parameter changes, from any thread, on the
// main queue.
//
// Made with `make`: the store's closures, the range and default functions, the patch provider and
// the queued host changes hold it weakly and do nothing once it is gone. Main thread only, except
// `onParamChangeUI`.
#include "model/QvEditorDelegate.h"
#include "model/QvEnvHooks.h"
#include "model/QvParamStore.h"
#include "model/QvPluginPort.h"
#include "shell/QvEditorRootView.h"

#include <foundation/PreferenceSuite.h>

#include <QPointer>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QObject;
class QWidget;
struct OrvaneEngine;

namespace MirelumeApp {

class QvEngineFacade;

class QvEditorViewController final : public QvHostChangeReceiver,
                                     public std::enable_shared_from_this<QvEditorViewController> {
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 760;
    // The facade's engine settings; the kit's particle clock reads the engine's real rate.
    static constexpr double kSampleRate = 48000.0;
    static constexpr std::int64_t kMaxBlockSize = 512;

    struct Services {
        QvPluginPort* port = nullptr; // required; outlives the controller
        // The plug-in's editor delegate; none: edits reach no host, ranges are 0..1, defaults 0.
        std::shared_ptr<QvEditorDelegate> delegate;
        std::shared_ptr<foundation::PreferenceSuite> editorPrefs;
        std::shared_ptr<foundation::PreferenceSuite> standardPrefs;
        // Completes the developer switches' setup after the controller's own part (the control
        // kit's probe sink and geometry dump): tests set the environment and the output.
        std::function<void(QvEnvHooksSetup& setup)> envHooks;
        // The root view's environment, suite and skin switches; the suite defaults to editorPrefs.
        QvEditorRootView::Setup root;
    };

    static std::shared_ptr<QvEditorViewController> make(Services services);
    ~QvEditorViewController() override;
    QvEditorViewController(const QvEditorViewController&) = delete;
    QvEditorViewController& operator=(const QvEditorViewController&) = delete;

    // ---- what the plug-in calls ----
    void attachVizEngine(OrvaneEngine* engine) { vizEngine_ = engine; }
    void attachAnalysisBuffer(void* ring) { analysisBuffer_ = ring; }
    void attachRecordingBuffer(void* ring) { recordingBuffer_ = ring; }
    void attachPlugin(void* plugin) { plugin_ = plugin; }
    void detachPlugin();
    void reseedFromRestoredState();
    void midiCcEngineTarget(std::int32_t target, float value);
    // The live patch document copied into dst: its length; -1 without a facade, for a null buffer,
    // a capacity of 0 or less, a document longer than the capacity (dst untouched), or a call from
    // another thread than the main one.
    int pullLiveEditorStateInto(std::uint8_t* dst, std::int32_t capacity);
    // A host change, from any thread: handed to the store on the main queue, if the controller
    // still exists then.
    void onParamChangeUI(int index, double normalized);
    // Accepted and ignored: the delegate reports every host change through onParamChangeUI too.
    void sendParameterValueFromDelegate(int, double, bool) {}
    float debugDroneLevel() const; // -1 without a facade
    void debugSetDroneLevel(float level);

    // The root widget, loading it on first use (the facade is built then). Sized 1280 × 760; it
    // follows its parent's size unless the parent is a scroll area's viewport.
    QWidget* view();
    bool isViewLoaded() const { return root_ != nullptr; }
    // Puts the view into `parent` and shows it there (none: the caller places it), and the editor
    // appears.
    void open(QWidget* parent);
    // The editor closes: the root view disappears (closing any gesture, storing the document),
    // the plug-in detaches, the view goes.
    void close();

    // QvHostChangeReceiver
    void hostParamChanged(int index, double normalized) override { onParamChangeUI(index, normalized); }

    // ---- for the shell and tests ----
    const std::shared_ptr<QvParamStore>& store() const { return store_; }
    const std::shared_ptr<QvEngineFacade>& facade() const { return facade_; }
    QvEditorRootView* rootView() const { return root_; }
    void* plugin() const { return plugin_; }
    bool loggedClipViewSkip() const { return loggedClipViewSkip_; }
    // The layout pass the parent's geometry changes run (also after a direct resize).
    void layoutToParent();

    // "(x, y, w, h)" with one decimal each, as the layout lines write rectangles.
    static std::string rectText(const QRectF& rect);

    struct Passkey {};
    QvEditorViewController(Passkey, Services services);

private:
    void viewDidLoad();
    void viewDidLayout();

    Services services_;
    std::shared_ptr<QvParamStore> store_;
    std::shared_ptr<QvEngineFacade> facade_;
    OrvaneEngine* vizEngine_ = nullptr;
    void* analysisBuffer_ = nullptr;
    void* recordingBuffer_ = nullptr;
    bool loggedClipViewSkip_ = false;
    void* plugin_ = nullptr;

    QPointer<QvEditorRootView> root_;
    QPointer<QObject> parentWatch_;
    bool receiverAttached_ = false;
};

} // namespace MirelumeApp
