#pragma once
// The editor's fonts, built into the program: the renderers rasterise their captions from these
// bytes, so neither the plug-in nor an export thread looks for a file, and every machine draws the
// same atlas. Inter SemiBold is the captions' face; JetBrains Mono Bold the monospaced one.
#include <cstdint>
#include <span>

namespace MirelumeApp {

enum class VizFontFace { interSemiBold, monoBold };

// The whole font file of a face; the storage lives as long as the program.
std::span<const std::uint8_t> vizEmbeddedFont(VizFontFace face);

} // namespace MirelumeApp
