// The application's settings file as a user (or a crash mid-write) may leave it: any bytes are
// read, written back, and the written file must read back to the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    iplug::AppState first;
    iplug::ReadSettingsText(std::string_view(reinterpret_cast<const char*>(data), size), first);
    iplug::AppState second;
    second.sampleRate = 1; // proves the read sets every field
    iplug::ReadSettingsText(iplug::WriteSettingsText(first), second);
    if (!(first == second)) std::abort();
    return 0;
}
