/*
 * Keeps one process-wide pointer to the caller's hook table, without copying or owning it.
 */
#include "shell/QvChromeEdition.h"

namespace MirelumeApp {

namespace {
const QvChromeEditionHooks* gHooks = nullptr;
}

void registerChromeEditionHooks(const QvChromeEditionHooks* hooks) { gHooks = hooks; }

const QvChromeEditionHooks* chromeEditionHooks() { return gHooks; }

} // namespace MirelumeApp
