#pragma once
// What an edition adds to the chrome bar, registered once per process before the first editor
// opens: the effect edition's input block (placed right after the bar's spacer) and the sound
// browser's effect rows and hooks. The application registers nothing, so the editor never links
// the effect edition's code; with nothing registered the chrome has neither. Main thread only.
#include <QWidget>

#include <functional>
#include <memory>

namespace MirelumeApp {

class QvEngineFacade;
struct PresetBrowserInputs;

struct QvChromeEditionHooks {
    // A new input block for the bar; none (or a null result): no block.
    std::function<QWidget*(const std::shared_ptr<QvEngineFacade>&)> makeInputBlock;
    // Adds the effect bank's rows and the effect-input hooks to a browser being built.
    std::function<void(QvEngineFacade&, PresetBrowserInputs&)> addBrowserEffectInputs;
};

// The table must outlive every editor; null unregisters.
void registerChromeEditionHooks(const QvChromeEditionHooks* hooks);
const QvChromeEditionHooks* chromeEditionHooks();

} // namespace MirelumeApp
