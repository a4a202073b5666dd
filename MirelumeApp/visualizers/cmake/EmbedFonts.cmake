# Writes OUT, a C++ source defining MirelumeApp::vizEmbeddedFont, which answers the bytes of the
# font files INTER_SEMIBOLD and MONO_BOLD. Run at build time by the editor model.
function(_mirelume_font_literal file var)
  file(READ ${file} _hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" _escaped "${_hex}")
  # 32 bytes to a line of the literal.
  set(_b "\\\\x..")
  string(REGEX REPLACE "(${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b})"
         "\\1\"\n    \"" _lines "${_escaped}")
  set(${var} "    \"${_lines}\"" PARENT_SCOPE)
endfunction()

_mirelume_font_literal(${INTER_SEMIBOLD} _inter)
_mirelume_font_literal(${MONO_BOLD} _mono)
file(WRITE ${OUT}.tmp
  "// Generated from the editor's font files by MirelumeApp/visualizers/cmake/EmbedFonts.cmake; do not edit.\n"
  "#include \"visualizers/VizEmbeddedFonts.h\"\n\n"
  "namespace MirelumeApp {\n"
  "namespace {\n"
  "constexpr char interSemiBold[] =\n${_inter};\n"
  "constexpr char monoBold[] =\n${_mono};\n"
  "} // namespace\n\n"
  "std::span<const std::uint8_t> vizEmbeddedFont(VizFontFace face) {\n"
  "    const char* bytes = face == VizFontFace::monoBold ? monoBold : interSemiBold;\n"
  "    const std::size_t size = face == VizFontFace::monoBold ? sizeof monoBold - 1 : sizeof interSemiBold - 1;\n"
  "    return {reinterpret_cast<const std::uint8_t*>(bytes), size};\n"
  "}\n"
  "} // namespace MirelumeApp\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
