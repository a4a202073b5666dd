#pragma once
// The settings file "settings.ini": an [audio] and a [midi] section of key=value lines.
//
// Reading is tolerant: section and key names in any case, white space around keys and values,
// one pair of surrounding double quotes, ';' and '#' comment lines, CRLF endings, a leading UTF-8
// byte order mark; the last of duplicate keys wins; a missing key or a number that does not parse
// takes the key's default for an existing file. Text that is not of that form at all (control
// bytes, a line that is neither blank, a comment, a section nor a key=value pair) is not a settings
// file. Writing quotes any value that would otherwise not read back unchanged.
//
// The file itself is the user's: whatever stands at its path (a folder, a named pipe, a link to a
// device, a huge, unreadable or damaged file) never stops the start or gets lost.
#include "AppState.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace iplug {

// The longest settings path accepted; a longer one is refused rather than cut.
inline constexpr size_t kMaxSettingsPathLength = 2048;

// The largest settings file read; a hand-edited one is a few hundred bytes.
inline constexpr size_t kMaxSettingsFileBytes = 1024 * 1024;

// Reads a whole settings text into `state`; every key not present takes its "missing" default
// ("no input"/"no output" for the MIDI devices, the fresh values otherwise). False, with `state`
// unchanged, when the text is not a settings file.
bool ReadSettingsText(std::string_view text, AppState& state);

// The full settings text: [audio] with driver, indev, outdev, in1, in2, out1, out2, buffer, sr, a
// blank line, then [midi] with indev, outdev, inchan, outchan; LF line ends.
std::string WriteSettingsText(const AppState& state);

// What reading the settings file at start found.
struct SettingsLoad {
    // Whether the file may be written: false while something stands at its path that can be
    // neither read nor kept aside (a folder, a named pipe, a device, a file without read access).
    bool save = true;
    // For the user, once: what was wrong and what became of the file; empty when all was well
    // (the file was read, or there was none).
    std::string problem;
};

// Reads the settings file at `path` (through links) into `state`. A missing file leaves `state`
// as it is. A regular file that is too large or not a settings file is kept as a byte-identical
// copy beside it ("settings.ini.bad") and `state` keeps its values; when no copy can be made the
// file is left alone and must not be written.
SettingsLoad LoadSettingsFile(const std::filesystem::path& path, AppState& state);

// Writes the file through a temporary file beside it and a rename, so a crash leaves either the
// old or the new file; through a symbolic link the target is written and the link stays. False
// when any step fails or something other than a regular file stands at the path.
bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view contents);

// The whole regular file (through links) of at most kMaxSettingsFileBytes; nullopt otherwise.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

} // namespace iplug
