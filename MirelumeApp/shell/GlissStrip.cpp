/*
 * Looks the tuning model up on each call, keeping no pointer.
 */
#include "shell/GlissStrip.h"

#include "kit/ViewEnvironment.h"

namespace MirelumeApp {

TuningModel* GlissStrip::tuningModel() const { return ViewEnvironment::get(this, Env::tuningModel); }

} // namespace MirelumeApp
