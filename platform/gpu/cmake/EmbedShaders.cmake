# Writes OUT, a C++ source defining gpu::defaultLibrarySource() as the text of every file in
# INPUTS (a ;-separated list) joined in order. Run at build time by the gpu library.
set(_text "")
foreach(_file IN LISTS INPUTS)
  file(READ ${_file} _content)
  string(APPEND _text "${_content}\n")
endforeach()
file(WRITE ${OUT}.tmp
  "// Generated from resources/shaders by platform/gpu/cmake/EmbedShaders.cmake; do not edit.\n"
  "#include \"gpu/DefaultLibrary.h\"\n\n"
  "namespace gpu {\n"
  "std::string_view defaultLibrarySource() {\n"
  "    static constexpr char text[] = R\"glsl_embedded(${_text})glsl_embedded\";\n"
  "    return {text, sizeof text - 1};\n"
  "}\n"
  "} // namespace gpu\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
