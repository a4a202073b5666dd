// Loading a built-in factory preset in the application: the engine's factory table gives the
// host parameters, the rest of the sound stays. Kept apart so that users of the facade without
// the engine's factory table (tests on the recording engine) need not link it.
#include "model/QvEngineFacade.h"

#include "model/QvFacadeEdition.h"
#include "model/QvModStateRestoreShim.h"

#include <qv_factory_presets.h>

#include <cmath>

namespace MirelumeApp {

using OrvaneKit::OrvanePresetParams;

void QvEngineFacade::loadFactoryPreset(int index) {
    // The table answers an unknown index with its fallback sound; a stale index (a menu built
    // for another bank, a script) must not replace the user's sound with that.
    if (index < 0 || index >= qv_factory_preset_count()) return;
    if (const QvFacadeEditionHooks* edition = facadeEditionHooks(); edition && edition->loadFactoryPreset) {
        edition->loadFactoryPreset(*this, index);
        return;
    }
    OrvanePresetParams params = lastParams_;
    for (const QvParamField field : automatableFields()) {
        const auto host = paramIndex(field);
        if (!host) continue;
        const float value = qv_factory_preset_param(index, *host);
        if (isIntegerHostField(field))
            write(field, QvRoutedValue::ofInt(roundHalfAway(value)), params);
        else
            write(field, QvRoutedValue::ofFloat(value), params);
    }
    QvModStateRestoreShim::applyFactoryBaseline(params);
    if (!standardPrefs_->boolean("preset.holdKey").value_or(false)) {
        params.rootNote = qv_factory_preset_base_note(index);
        params.scaleID = qv_factory_preset_scale(index);
    }
    loadPreset(std::move(params));
}

} // namespace MirelumeApp
