/*
 * Keeps one process-wide pointer to the registered table, neither copied nor owned; the latest
 * registration wins.
 */
#include "model/QvFacadeEdition.h"

namespace MirelumeApp {

namespace {
const QvFacadeEditionHooks* gHooks = nullptr;
}

void registerFacadeEditionHooks(const QvFacadeEditionHooks* hooks) { gHooks = hooks; }

const QvFacadeEditionHooks* facadeEditionHooks() { return gHooks; }

} // namespace MirelumeApp
