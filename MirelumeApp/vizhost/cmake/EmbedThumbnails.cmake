# Writes OUT, a C++ source defining MirelumeApp::skinThumbnailBytes, which answers the bytes of
# each picture DIR/<name>.png by its name. Run at build time by the visualizer host.
file(GLOB _pictures ${DIR}/*.png)
list(SORT _pictures)
set(_arrays "")
set(_rows "")
set(_n 0)
foreach(_picture ${_pictures})
  get_filename_component(_name ${_picture} NAME_WE)
  file(READ ${_picture} _hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n    " _bytes "${_bytes}")
  string(APPEND _arrays "constexpr std::uint8_t picture${_n}[] = {\n    ${_bytes}};\n")
  string(APPEND _rows "    {\"${_name}\", picture${_n}, sizeof picture${_n}},\n")
  math(EXPR _n "${_n} + 1")
endforeach()
file(WRITE ${OUT}.tmp
  "// Generated from resources/thumbnails by MirelumeApp/vizhost/cmake/EmbedThumbnails.cmake; do not edit.\n"
  "#include \"vizhost/SkinThumbnailBytes.h\"\n\n"
  "namespace MirelumeApp {\n"
  "namespace {\n"
  "${_arrays}"
  "struct Row {\n    std::string_view name;\n    const std::uint8_t* bytes;\n    std::size_t size;\n};\n"
  "constexpr Row kRows[] = {\n${_rows}    {\"\", nullptr, 0},\n};\n"
  "} // namespace\n\n"
  "std::span<const std::uint8_t> skinThumbnailBytes(std::string_view name) {\n"
  "    for (const Row& row : kRows)\n"
  "        if (row.bytes != nullptr && row.name == name) return {row.bytes, row.size};\n"
  "    return {};\n"
  "}\n"
  "} // namespace MirelumeApp\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
