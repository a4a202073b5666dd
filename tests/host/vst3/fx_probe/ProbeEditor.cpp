// The probe module's stand-in plug-in object opens no editor of its own: nothing to register.
#include "MirelumeFXView.h"

namespace mirelume::vst3fx {

void registerEditor() noexcept {}

} // namespace mirelume::vst3fx
