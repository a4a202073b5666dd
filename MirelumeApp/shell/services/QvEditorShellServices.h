#pragma once
// The editor's whole answer to the plug-in behind its registration hook: the view controller's
// calls (open, view, close, pull state, reseed, MIDI engine target, debug drone level) and the
// state-restore bridge. The application's main and the VST3 module's entry register it before any
// plug-in object exists.
#include "qv_editor.h"

namespace MirelumeApp {

// The table with every entry filled.
qv::EditorServices editorShellServices() noexcept;

// Registers a process-wide copy of that table; any number of calls.
void registerEditorShellServices() noexcept;

} // namespace MirelumeApp
