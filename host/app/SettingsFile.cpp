/*
 * Turns the settings text into an AppState and back, and decides at start whether the file on disk
 * may be overwritten later. Reading first checks the whole text, then fills in defaults, then lets
 * the lines override them, so a rejected text leaves the state untouched. LoadSettingsFile builds
 * on that: a damaged or oversized file is copied aside, and saving is allowed only if the copy
 * succeeded. Two key tables drive the reading, while WriteSettingsText spells out the same keys
 * itself, so a new key has to be added in both places.
 */
#include "SettingsFile.h"

#include "foundation/UserFile.h"

#include <charconv>
#include <limits>

namespace iplug {
namespace {

// Compares plain characters instead of calling std::isspace, which depends on the locale and is
// undefined for negative char values such as UTF-8 bytes where char is signed.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Folds ASCII letters only; other bytes, including those of UTF-8 text, must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string_view Unquote(std::string_view v) {
    // The size test keeps a lone quote from counting as both ends. One pair comes off and inner
    // quotes stay, which AppendValue relies on.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
    return v;
}

// Decimal digits only, within 32 bits; anything else leaves the default.
std::optional<uint32_t> ParseUnsigned(std::string_view v) {
    v = Trim(v);
    if (v.empty()) return std::nullopt;
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), value, 10);
    // from_chars stops at the first character that is no digit, so the end must be checked too:
    // "48k" parses as 48 but ends early and is refused, and 4294967296 fails as out of range. A
    // sign is refused as well, since the target is unsigned.
    if (error != std::errc() || end != v.data() + v.size()) return std::nullopt;
    return value;
}

enum class Section { None, Audio, Midi };

// Ties a key in one section to the AppState member it fills; missing is the value for a file that
// lacks the key.
struct TextKey {
    Section section;
    const char* name;
    std::string AppState::*field;
    const char* missing;
};
struct NumberKey {
    Section section;
    const char* name;
    uint32_t AppState::*field;
    uint32_t missing;
};

// The section is part of the match, since "indev" and "outdev" occur under both headings with
// different fields and defaults.
constexpr TextKey kTextKeys[] = {
    {Section::Audio, "indev", &AppState::audioInputDevice, "Built-in Input"},
    {Section::Audio, "outdev", &AppState::audioOutputDevice, "Built-in Output"},
    {Section::Midi, "indev", &AppState::midiInputDevice, "no input"},
    {Section::Midi, "outdev", &AppState::midiOutputDevice, "no output"},
};
constexpr NumberKey kNumberKeys[] = {
    {Section::Audio, "driver", &AppState::audioDriverType, 0},
    {Section::Audio, "in1", &AppState::audioInputChannelLeft, 1},
    {Section::Audio, "in2", &AppState::audioInputChannelRight, 2},
    {Section::Audio, "out1", &AppState::audioOutputChannelLeft, 1},
    {Section::Audio, "out2", &AppState::audioOutputChannelRight, 2},
    {Section::Audio, "buffer", &AppState::bufferSize, 512},
    {Section::Audio, "sr", &AppState::sampleRate, 44100},
    {Section::Midi, "inchan", &AppState::midiInputChannel, 0},
    {Section::Midi, "outchan", &AppState::midiOutputChannel, 0},
};

// Bytes no text editor leaves in a settings file: every control character but the white space
// the reader trims.
bool IsForeignByte(char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and fall below
    // 0x20, so a device name with accented letters would make the whole file foreign.
    const auto b = static_cast<unsigned char>(c);
    return (b < 0x20 && !IsSpace(c)) || b == 0x7f;
}

// Every line blank, a comment, a section or a key=value pair, and no foreign byte.
bool IsSettingsText(std::string_view text) {
    for (char c : text)
        if (IsForeignByte(c)) return false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        // The last line may lack a line end; the remainder is then set empty, which ends the loop.
        // An empty text passes as settings and yields all defaults.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#' || line.front() == '[') continue;
        if (line.find('=') == std::string_view::npos) return false;
    }
    return true;
}

// A value that starts or ends with white space or a quote would come back changed unless quoted.
void AppendValue(std::string& out, const std::string& value) {
    // The reader trims and then removes one pair of quotes. A value "a" that has its own quotes is
    // therefore written as ""a"" and comes back as "a"; unquoted it would return as a bare a.
    const bool quote = !value.empty() && (IsSpace(value.front()) || IsSpace(value.back()) ||
                                          value.front() == '"' || value.back() == '"');
    if (quote) out += '"';
    out += value;
    if (quote) out += '"';
}

} // namespace

bool ReadSettingsText(std::string_view text, AppState& state) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    // Must stay ahead of the first assignment below: this is what leaves state unchanged when the
    // result is false.
    if (!IsSettingsText(text)) return false;

    for (const TextKey& k : kTextKeys) state.*k.field = k.missing;
    for (const NumberKey& k : kNumberKeys) state.*k.field = k.missing;

    Section section = Section::None;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            // For "[audio]" the bracket closes at index 6, so 5 characters from index 1 give
            // "audio". Without a closing bracket the rest of the line is the name, and text after
            // the bracket is ignored.
            const std::string_view name =
                Trim(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
            // An unknown heading selects None, so its keys are skipped until a known section
            // starts rather than landing in the previous one.
            section = EqualsIgnoringCase(name, "audio")  ? Section::Audio
                      : EqualsIgnoringCase(name, "midi") ? Section::Midi
                                                         : Section::None;
            continue;
        }
        // The first '=' splits the line, so a value may contain more of them: "indev=a=b" gives
        // "a=b".
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || section == Section::None) continue;
        const std::string_view key = Trim(line.substr(0, eq));
        const std::string_view value = Unquote(Trim(line.substr(eq + 1)));
        for (const TextKey& k : kTextKeys)
            if (k.section == section && EqualsIgnoringCase(key, k.name)) state.*k.field = std::string(value);
        // A later duplicate overwrites an earlier one even if it does not parse: "sr=48000"
        // followed by "sr=x" ends at 44100.
        for (const NumberKey& k : kNumberKeys)
            if (k.section == section && EqualsIgnoringCase(key, k.name))
                state.*k.field = ParseUnsigned(value).value_or(k.missing);
    }
    return true;
}

std::string WriteSettingsText(const AppState& s) {
    std::string out;
    const auto number = [&](const char* key, uint32_t v) {
        out += key;
        out += '=';
        out += std::to_string(v);
        out += '\n';
    };
    const auto text = [&](const char* key, const std::string& v) {
        out += key;
        out += '=';
        AppendValue(out, v);
        out += '\n';
    };
    out += "[audio]\n";
    number("driver", s.audioDriverType);
    text("indev", s.audioInputDevice);
    text("outdev", s.audioOutputDevice);
    number("in1", s.audioInputChannelLeft);
    number("in2", s.audioInputChannelRight);
    number("out1", s.audioOutputChannelLeft);
    number("out2", s.audioOutputChannelRight);
    number("buffer", s.bufferSize);
    number("sr", s.sampleRate);
    out += "\n[midi]\n";
    text("indev", s.midiInputDevice);
    text("outdev", s.midiOutputDevice);
    number("inchan", s.midiInputChannel);
    number("outchan", s.midiOutputChannel);
    return out;
}

SettingsLoad LoadSettingsFile(const std::filesystem::path& path, AppState& state) {
    using State = foundation::UserFileRead::State;
    const foundation::UserFileRead file = foundation::UserFile::read(path, kMaxSettingsFileBytes);
    const std::string opening = "The settings file " + path.string() + " cannot be used: ";
    switch (file.state) {
        case State::missing:
            // An empty result means saving is allowed and there is nothing to tell the user.
            return {};
        case State::notRegular:
            return {false, opening + file.problem +
                               ".\nThe default settings are used and are not saved until it is moved away."};
        case State::unreadable:
            return {false, opening + file.problem +
                               ".\nThe default settings are used and are not saved until it can be read."};
        case State::read:
            // On failure state still holds its earlier values, and control goes on to the copy
            // step shared with files that are too large.
            if (ReadSettingsText(file.bytes, state)) return {};
            break;
        case State::tooLarge:
            break;
    }
    // State::read can get here only after the text was rejected, since an accepted one has already
    // returned.
    const std::string problem = file.state == State::read ? "it is not a settings file" : file.problem;
    std::string error;
    if (const std::optional<std::filesystem::path> copy = foundation::UserFile::keepCopy(path, &error))
        return {true, opening + problem + ".\nIt is kept as " + copy->string() +
                          " and the default settings are used."};
    return {false, opening + problem + ", and no copy of it could be kept (" + error +
                       ").\nIt is left as it is; the default settings are used and are not saved."};
}

bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view contents) {
    return foundation::UserFile::replace(path, contents);
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    foundation::UserFileRead file = foundation::UserFile::read(path, kMaxSettingsFileBytes);
    if (file.state != foundation::UserFileRead::State::read) return std::nullopt;
    // A member of a local is not moved implicitly on return; the explicit move avoids copying the
    // whole text.
    return std::move(file.bytes);
}

} // namespace iplug
