// The facade's MIDI controller switch of the hosted edition.
#include "model/QvEngineFacade.h"

namespace MirelumeApp {

bool QvEngineFacade::pluginMidiCcEnabled() { return port_.getMidiCcEnabled(plugin()) != 0; }

void QvEngineFacade::setPluginMidiCcEnabled(bool on) {
    if (!isHostedFormat_ || on == pluginMidiCcEnabled()) return;
    // Observers rebuild after the whole change (on a later turn), so the announcement goes first.
    objectWillChange();
    port_.setMidiCcEnabled(plugin(), on ? 1 : 0);
    QvEditorPrefs::setPluginMidiCc(on, *editorPrefs_);
}

} // namespace MirelumeApp
