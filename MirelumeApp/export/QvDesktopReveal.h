#pragma once
// Shows a file in the desktop's file manager: the FileManager1 D-Bus call that selects it, or, when
// no file manager answers on the session bus, the folder that holds it opened by the desktop.
// Main thread.
#include <filesystem>

namespace MirelumeApp {

void revealInFileManager(const std::filesystem::path& file);

} // namespace MirelumeApp
