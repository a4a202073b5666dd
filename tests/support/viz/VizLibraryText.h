#pragma once
// The program's shader library with one skin's functions taken out: a library the way it would be
// if that skin's shaders had never been written, for the paths that report a missing function.
#include <string>

#include <gpu/DefaultLibrary.h>

namespace viz_test {

// Every function whose name starts with `prefix` is renamed so that no lookup finds it.
inline std::string libraryWithout(const std::string& prefix) {
    std::string source(gpu::defaultLibrarySource());
    const std::string marker = "// @function " + prefix;
    for (auto at = source.find(marker); at != std::string::npos; at = source.find(marker, at))
        source.replace(at, marker.size(), "// @function gone_" + prefix);
    return source;
}

} // namespace viz_test
