#pragma once
// The test program's one QApplication (offscreen). It is made before the first test and deleted
// after the last one, before the program's exit handlers run: a function-local static application
// would be destroyed after Qt's own globals (the input devices QTest's key clicks register) and
// crash the program's exit.
namespace app_testing {

// Makes the application if there is none yet (for code that runs before the first test).
void EnsureQtApp();

} // namespace app_testing
