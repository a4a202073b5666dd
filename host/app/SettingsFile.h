#pragma once
// The settings file "settings.ini": an [audio] and a [midi] section of key=value lines.
//
// Reading is tolerant: section and key names in any case, white space around keys and values,
// one pair of surrounding double quotes, ';' and '#' comment lines, CRLF endings; the last of
// duplicate keys wins; a missing key or a number that does not parse takes the key's default for
// an existing file. Writing quotes any value that would otherwise not read back unchanged.
#include "AppState.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace iplug {

// The longest settings path accepted; a longer one is refused rather than cut.
inline constexpr size_t kMaxSettingsPathLength = 2048;

// Reads a whole settings text into `state`; every key not present takes its "missing" default
// ("no input"/"no output" for the MIDI devices, the fresh values otherwise).
void ReadSettingsText(std::string_view text, AppState& state);

// The full settings text: [audio] with driver, indev, outdev, in1, in2, out1, out2, buffer, sr, a
// blank line, then [midi] with indev, outdev, inchan, outchan; LF line ends.
std::string WriteSettingsText(const AppState& state);

// Writes the file through a temporary file in the same folder and a rename, so a crash leaves
// either the old or the new file. False when any step fails.
bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view contents);

// Reads the whole file; nullopt when it cannot be opened.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

} // namespace iplug
