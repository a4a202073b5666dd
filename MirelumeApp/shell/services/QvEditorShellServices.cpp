// The view controller behind the flat editor calls. The opaque controller the plug-in holds is an
// `OpenEditor` that owns the controller, so closing it releases the controller with its facade,
// store and view.
#include "shell/services/QvEditorShellServices.h"

#include "bridge/QvEditorBridgeServices.h"
#include "model/plugin_port/FlatPluginPort.h"
#include "shell/QvAboutLicense.h"
#include "shell/QvEditorViewController.h"
#include "shell/services/IPlugEditorDelegate.h"

#include "qv_bridge.h"

#include <QWidget>

#include <memory>

namespace MirelumeApp {

namespace {

struct OpenEditor {
    std::shared_ptr<QvEditorViewController> controller;
};

// The handle must come from open() and not yet have gone through close(): it is cast and
// dereferenced without a check.
QvEditorViewController& controllerOf(void* handle) { return *static_cast<OpenEditor*>(handle)->controller; }

// The About window's texts: the plug-in's own answers, read each time they are shown.
QvProductTexts productTexts() {
    return {QString::fromUtf8(qv_product_name()), QString::fromUtf8(qv_product_version()),
            QString::fromUtf8(qv_product_copyright()), QString::fromUtf8(qv_product_website_url()),
            QString::fromUtf8(qv_product_credits())};
}

void* open(void* parent, void* plugin, OrvaneEngine* engine, void* analysisRing, void* recordingRing) {
    QvProductTexts::setProvider(&productTexts);
    iplug::IPluginBase* delegate = qv::editorDelegateOf(plugin);
    // Without a delegate there is nothing to edit: null goes back before an editor is allocated,
    // though the text provider stays set.
    if (!delegate) return nullptr;
    QvEditorViewController::Services services;
    services.port = &FlatPluginPort::shared();
    services.delegate = std::make_shared<IPlugEditorDelegate>(*delegate);
    // Held by a unique_ptr during the set-up, so an exception on the way frees it. The release()
    // at the end hands ownership to the caller, who gives it back through close().
    auto editor = std::make_unique<OpenEditor>();
    editor->controller = QvEditorViewController::make(std::move(services));
    QvEditorViewController& controller = *editor->controller;
    // The engine, both buffers and the plug-in are attached, and the view is sized, before the
    // controller opens in the parent.
    controller.attachVizEngine(engine);
    controller.attachAnalysisBuffer(analysisRing);
    controller.attachRecordingBuffer(recordingRing);
    controller.attachPlugin(plugin);
    controller.view()->setGeometry(0, 0, QvEditorViewController::kWidth, QvEditorViewController::kHeight);
    controller.open(static_cast<QWidget*>(parent));
    return editor.release();
}

void* view(void* handle) { return controllerOf(handle).view(); }

void close(void* handle) {
    // Takes ownership back from the handle. The controller's own close() runs first, then the
    // editor is deleted as this returns, so the handle must not be used afterwards.
    std::unique_ptr<OpenEditor> editor(static_cast<OpenEditor*>(handle));
    editor->controller->close();
}

int pullState(void* handle, std::uint8_t* dst, int capacity) {
    return controllerOf(handle).pullLiveEditorStateInto(dst, capacity);
}

void reseed(void* handle) { controllerOf(handle).reseedFromRestoredState(); }

void midiCcEngineTarget(void* handle, std::uint16_t target, float value) {
    controllerOf(handle).midiCcEngineTarget(target, value);
}

float debugDroneLevel(void* handle) { return controllerOf(handle).debugDroneLevel(); }

void debugSetDroneLevel(void* handle, float level) { controllerOf(handle).debugSetDroneLevel(level); }

} // namespace

qv::EditorServices editorShellServices() noexcept {
    // Starts from the state-restore bridge's table and sets the eight entries served here; the
    // entries not named below keep what the bridge put there.
    qv::EditorServices services = stateRestoreBridgeServices();
    services.open = &open;
    services.view = &view;
    services.close = &close;
    services.pullState = &pullState;
    services.reseed = &reseed;
    services.midiCcEngineTarget = &midiCcEngineTarget;
    services.debugDroneLevel = &debugDroneLevel;
    services.debugSetDroneLevel = &debugSetDroneLevel;
    return services;
}

void registerEditorShellServices() noexcept { registerEditorBridge(editorShellServices()); }

} // namespace MirelumeApp
