#pragma once
// The user preset store's own error cases; the code of each is its position. Only notFound is
// ever raised: unreadable files and broken documents arrive as the system's or the reader's error.
#include "OrvaneKit/EnumSupport.h"

#include <array>

namespace OrvaneKit {

enum class OrvanePresetError : int { badFormat = 0, ioFailure = 1, notFound = 2 };

template <> struct EnumCases<OrvanePresetError> {
    using E = OrvanePresetError;
    static constexpr std::array<E, 3> values{E::badFormat, E::ioFailure, E::notFound};
};

} // namespace OrvaneKit
