#pragma once
// The editor side's answers to the plug-in, behind the plug-in's one registration hook
// (qv::registerEditorServices): the state-restore bridge's five operations. The application's
// main and the VST3 module's entry register them before any plug-in object exists; the view
// controller's calls join the table when the editor shell provides them.
#include "qv_editor.h"

namespace MirelumeApp {

// The services table with the five bridge operations filled and the controller calls left null.
qv::EditorServices stateRestoreBridgeServices() noexcept;

// Registers a process-wide table holding the bridge operations. Call once, before the first
// plug-in object is made.
void registerEditorBridge() noexcept;
// The same with the view controller's calls of `controllerCalls` (its bridge entries are replaced
// by the five operations here).
void registerEditorBridge(const qv::EditorServices& controllerCalls) noexcept;

} // namespace MirelumeApp
