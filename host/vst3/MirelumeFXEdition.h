#pragma once
// The plug-in object as the effect module makes it: the hosted-effect edition of the shared
// object with what only the effect does differently.
#include "iplug/IPlugAPP.h"

namespace mirelume::vst3fx {

// One new instance (null when it cannot be made). Selects the effect factory bank first, so the
// object's configuration counts the effect presets, then gives the object the effect's input
// stage and its starting exciter mode and sends.
iplug::IPlugAPP* makeEffectEdition();

} // namespace mirelume::vst3fx
