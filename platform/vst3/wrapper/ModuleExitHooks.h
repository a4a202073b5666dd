#pragma once
// Work for the moment a host leaves the module for the last time (its last ModuleExit), such as
// letting go of a toolkit the module started. The module itself stays loaded (it is linked
// "nodelete"), so a later ModuleEntry may start such things again.
namespace vst3 {

// Registers `hook` once (a second registration of the same function is ignored). Main thread.
void addModuleExitHook(void (*hook)());
// Runs the hooks, newest first; called by the module's ModuleExit when the last entry ends.
void runModuleExitHooks();

} // namespace vst3
