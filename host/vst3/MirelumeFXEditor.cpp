// The effect's editor: the same view controller and root view as the application's, behind the
// plug-in's editor hook.
#include "MirelumeFXView.h"

#include "shell/services/QvEditorShellServices.h"

namespace mirelume::vst3fx {

void registerEditor() noexcept { MirelumeApp::registerEditorShellServices(); }

} // namespace mirelume::vst3fx
