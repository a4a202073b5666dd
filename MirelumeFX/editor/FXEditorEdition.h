#pragma once
// Hands the shared editor what only the effect edition does: the chrome bar's input block, the
// sound browser's effect rows and input hooks, the effect way of loading a factory preset and the
// starting patch's layer mode. Called once by the effect module before its first editor opens;
// the application never calls it. Main thread only.
namespace MirelumeFX {

void registerFXEditorEdition();
// Takes the tables back (tests that make both editions in one process).
void unregisterFXEditorEdition();

} // namespace MirelumeFX
