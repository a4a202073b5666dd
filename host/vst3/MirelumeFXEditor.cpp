// The effect's editor: the same view controller and root view as the application's, behind the
// plug-in's editor hook, with what only the effect edition shows and does registered beside it.
#include "MirelumeFXView.h"

#include "FXEditorEdition.h"
#include "shell/services/QvEditorShellServices.h"

namespace mirelume::vst3fx {

void registerEditor() noexcept {
    MirelumeApp::registerEditorShellServices();
    MirelumeFX::registerFXEditorEdition();
}

} // namespace mirelume::vst3fx
