#pragma once
// The scale bank that ships beside each deliverable: the folder "scales" with "manifest.txt"
// (one "category|name|file" line per entry) and the Scala files it names. The folder is looked up
// beside the module that holds this code (the application's program, or the plug-in's shared
// object inside its bundle), never beside whichever program loaded the plug-in.
//
// The manifest and the bank files are outside input: they are read only as regular files of at
// most `maxFileBytes` bytes, and the manifest reader takes any bytes.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace OrvaneKit {

struct ScaleBankLine {
    std::string category;
    std::string name;
    std::string fileName;

    bool operator==(const ScaleBankLine&) const = default;
};

namespace ScaleBank {

inline constexpr std::size_t maxFileBytes = 262144;
inline constexpr std::string_view folderName = "scales";
inline constexpr std::string_view manifestName = "manifest.txt";

// The entries of a manifest text, in file order: lines split at line feeds (empty lines dropped),
// fields split at "|" (empty fields dropped, so "||" is one separator), exactly three fields, the
// first not starting with "#". Fields are kept exactly as written, blanks included.
std::vector<ScaleBankLine> parseManifest(std::string_view text);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isUtf8(std::string_view bytes);

// The whole file when it is a regular file (links followed) of at most `maxFileBytes` bytes; a
// folder, pipe, device, missing, unreadable or larger file gives none without blocking.
std::optional<std::string> readBounded(const std::filesystem::path& file);

// The folder "scales" for code living in `moduleFile`: inside a bundle
// (`<bundle>/Contents/<arch>/<module>`) only `<bundle>/Contents/Resources/scales`; otherwise
// `<module dir>/resources/scales`, then `<module dir>/../resources/scales` (the build tree), then
// `<module dir>/../share/mirelume/scales` (an installed program under any prefix). None when no
// candidate is a folder.
std::optional<std::filesystem::path> folderForModule(const std::filesystem::path& moduleFile);

// The file of the program or shared object that holds this code.
std::optional<std::filesystem::path> thisModuleFile();

// `folderForModule(thisModuleFile())`.
std::optional<std::filesystem::path> folderOfThisModule();

} // namespace ScaleBank

} // namespace OrvaneKit
