# Writes OUT, a C++ source defining MirelumeApp::SplitFlapWordFilter::embeddedBlocklist, which
# answers the bytes of the word board's block list IN. Run at build time by the editor model, so
# neither the application nor the plug-in looks for the file.
file(READ ${IN} _hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" _escaped "${_hex}")
set(_b "\\\\x..")
string(REGEX REPLACE "(${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b}${_b})"
       "\\1\"\n    \"" _lines "${_escaped}")
file(WRITE ${OUT}.tmp
  "// Generated from resources/ProfanityBlocklist.txt by MirelumeApp/visualizers/cmake/EmbedBlocklist.cmake; do not edit.\n"
  "#include <string_view>\n\n"
  "namespace MirelumeApp::SplitFlapWordFilter {\n"
  "namespace {\n"
  "constexpr char text[] =\n    \"${_lines}\";\n"
  "} // namespace\n\n"
  "std::string_view embeddedBlocklist() { return {text, sizeof text - 1}; }\n"
  "} // namespace MirelumeApp::SplitFlapWordFilter\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
