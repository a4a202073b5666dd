#pragma once
// The default shader library's text, embedded at build time from resources/shaders, for
// Device::makeLibrary. The plug-in and the application need no file lookup for it.

#include <string_view>

namespace gpu {

std::string_view defaultLibrarySource();

} // namespace gpu
