#pragma once
// Where the editor takes the auto-player's starting configuration from: the plug-in instance
// (its shadows and the eight auto-player host parameters) before the standalone suite. A hosted
// plug-in always seeds from its instance; the application seeds from the suite until its plug-in
// object holds an auto-player shadow.
#include "OrvaneKit/AutoConfig.h"

#include "model/QvEditorPrefs.h"
#include "model/QvPluginPort.h"

namespace MirelumeApp {

struct QvInstanceAutoSeed {
    OrvaneKit::AutoConfig config;
    float movementDepth = 0.25f;
    bool fromSuite = false;

    bool operator==(const QvInstanceAutoSeed&) const = default;
};

// `port` and `plugin` may be null (no plug-in: the suite).
QvInstanceAutoSeed instanceAutoSeed(QvPluginPort* port, void* plugin,
                                    const PrefSuite& suite = *QvAutoPrefs::defaults());

} // namespace MirelumeApp
