#pragma once
// What the application's command line asks for.
#include <string>

namespace mirelume::app {

struct AppCommandLine {
    std::string screenshotPath; // non-empty: save the window to this PNG and quit
    bool noIO = false;          // run without opening any audio or MIDI device
};

// Every argument after the program name is examined in order: "--screenshot" takes the next
// argument as the path (and is ignored when it is the last one), "--no-io" sets no-I/O, anything
// else is ignored.
AppCommandLine ParseCommandLine(int argc, const char* const* argv);

} // namespace mirelume::app
