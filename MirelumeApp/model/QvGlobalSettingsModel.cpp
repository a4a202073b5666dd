/*
 * Takes two flags from the facade; the panel's height and changing texts follow from them.
 */
#include "model/QvGlobalSettingsModel.h"

#include "model/QvEngineFacade.h"

namespace MirelumeApp {

QvGlobalSettingsModel::State QvGlobalSettingsModel::state(QvEngineFacade& facade) {
    return {facade.isHostedFormat(), facade.pluginMidiCcEnabled()};
}

} // namespace MirelumeApp
