#pragma once
// The curated library's patch documents (OrvaneKit/library/NN.json), compiled into the kit, in
// the order of their file names.
#include <span>

namespace OrvaneKit::curated_library {

std::span<const char* const> documents();

} // namespace OrvaneKit::curated_library
