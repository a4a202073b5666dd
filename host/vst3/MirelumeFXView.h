#pragma once
// The effect's editor view for hosts: the Qt view embedded in the host's window, showing the
// editor, or the editor's placeholder while the plug-in has none.
#include "vst3/PlugView.h"
#include "wrapper/EditorClient.h"

namespace mirelume::vst3fx {

vst3::IPlugView* makeEditorView(vst3::EditorClient& client, vst3::FUnknown* owner);

// Registers the editor with the plug-in's editor hook; the module's entry calls it before any
// plug-in object exists. Any number of calls.
void registerEditor() noexcept;

} // namespace mirelume::vst3fx
