/*
 * Turns scale degrees into fractional MIDI notes through one C tuning handle, which the object
 * creates and destroys, and hands tables of them to the engine. The setters for temperament, Scala
 * text, key and degree count each change the handle or a field first and then call push(), which
 * rebuilds the consecutive table from the new state. noteTable() and degreeLadder() build other
 * tables on request and send nothing. The two static Scala functions touch no instance: sclText()
 * makes file bytes into UTF-8 and sclDegreeCount() reads the note count out of such text.
 */
#include "OrvaneKit/OrvaneTuning.h"

#include "UnicodeText.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace OrvaneKit {

namespace {

// Beyond this many degrees either side the tuning's 128-note table only repeats its end notes,
// so a ladder or table never needs to look further (and a huge scale cannot freeze the editor).
constexpr std::int64_t kDegreeReach = 256;
// The longest note table handed out; the engine keeps 64 of it.
constexpr std::int64_t kMaxTableEntries = 128;

std::int32_t narrow(std::int64_t v) { return static_cast<std::int32_t>(v); }

// a × b limited to `limit`, for positive factors, without overflow.
std::int64_t productAtMost(std::int64_t a, std::int64_t b, std::int64_t limit) {
    if (a <= 0 || b <= 0) {
        return std::min<std::int64_t>(0, limit);
    }
    // Dividing the limit first avoids forming a product that might overflow. With b = 53 and limit
    // = 127 the quotient is 2, so a = 3 gives 127 at once and a = 2 gives 106.
    return a > limit / b ? limit : std::min(a * b, limit);
}

// Line breaks of Scala text: LF, VT, FF, CR (CR LF counts once), NEL, LS and PS. Returns the
// length of the break at `i`, 0 when none starts there.
std::size_t breakLength(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '\r') {
        return i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1;
    }
    if (c == '\n' || c == '\v' || c == '\f') {
        return 1;
    }
    if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85) {
        return 2;
    }
    if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80) {
        const auto d = static_cast<unsigned char>(s[i + 2]);
        return d == 0xA8 || d == 0xA9 ? 3 : 0;
    }
    return 0;
}

// Collects up to `wanted` lines that are neither blank after trimming nor start with '!'. The
// views point into `text`, so the caller must keep that text alive while using them.
std::vector<std::string_view> meaningfulLines(std::string_view text, std::size_t wanted) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    const auto take = [&](std::size_t end) {
        const std::string_view line = unicode_text::trimWhiteSpace(text.substr(start, end - start));
        if (!line.empty() && line.front() != '!') {
            lines.push_back(line);
        }
    };
    for (std::size_t i = 0; i < text.size() && lines.size() < wanted;) {
        const std::size_t n = breakLength(text, i);
        if (n == 0) {
            ++i;
            continue;
        }
        take(i);
        i += n;
        start = i;
    }
    // The last line may have no break after it. When the text ends in a break, this takes an empty
    // line, which is dropped.
    if (lines.size() < wanted && start <= text.size()) {
        take(text.size());
    }
    return lines;
}

// A decimal integer with an optional sign, digits only, in the 64-bit range.
std::optional<std::int64_t> wholeNumber(std::string_view piece) {
    if (!piece.empty() && piece.front() == '+') {
        piece.remove_prefix(1);
        // from_chars accepts a minus but no plus. Once the plus is stripped, "+-5" would pass as
        // -5 without this check.
        if (!piece.empty() && piece.front() == '-') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // The end test refuses trailing characters, as in "12.5" or "12a"; the error test covers an
    // empty piece and values beyond 64 bits.
    if (error != std::errc{} || end != piece.data() + piece.size()) {
        return std::nullopt;
    }
    return value;
}

// The count line's first piece: up to the first white space (Unicode's, as the trimming uses).
std::string_view firstPiece(std::string_view line) {
    // Starts at 1 because the line is already trimmed and begins with something other than white
    // space. The first position where trimming would move the start ends the piece, so "12 notes"
    // gives "12".
    for (std::size_t i = 1; i < line.size(); ++i) {
        const std::string_view rest = line.substr(i);
        if (unicode_text::trimWhiteSpace(rest).data() != rest.data()) {
            return line.substr(0, i);
        }
    }
    return line;
}

} // namespace

OrvaneTuning::OrvaneTuning(std::shared_ptr<OrvaneEngine> engine, std::int64_t degreeCount,
                           bool pushesConsecutiveTables)
    : engine_(std::move(engine)), degreeCount_(std::clamp<std::int64_t>(degreeCount, 1, maxDegreeCount)),
      pushesConsecutiveTables_(pushesConsecutiveTables) {
    handle_ = orvt_tuning_create();
    if (handle_ == nullptr) {
        std::abort(); // out of memory: nothing to fall back on
    }
    push();
}

OrvaneTuning::~OrvaneTuning() { orvt_tuning_destroy(handle_); }

// Rebuilds the table for degrees 0 to degreeCount_ inclusive, so a count of 12 gives 13 entries
// and includes the closing note. Without an engine the table is still kept in lastPushed_; with
// the flag off, neither is touched.
void OrvaneTuning::push() {
    if (!pushesConsecutiveTables_) {
        return;
    }
    lastPushed_.clear();
    for (std::int64_t d = 0; d <= degreeCount_; ++d) {
        lastPushed_.push_back(fractionalMidi(d));
    }
    if (engine_) {
        engine_->autoSetFreqTable(lastPushed_);
    }
}

void OrvaneTuning::selectEqualTemperament(std::int64_t n) {
    orvt_tuning_set_equal_temperament(handle_, narrow(n));
    // Kept at 1 or more because noteTable() and degreeLadder() multiply the span by it, and a zero
    // would leave them no range.
    degreesPerPeriod_ = n < 2 ? 1 : n;
    push();
}

void OrvaneTuning::loadScala(std::string_view text) {
    const std::string terminated(text); // the interface reads up to the first NUL
    // The period size changes on success alone, so a failed load keeps the previous one. The push
    // follows either way.
    if (orvt_tuning_load_scala(handle_, terminated.c_str()) == ORVT_SCALA_LOADED) {
        degreesPerPeriod_ = std::max(1, orvt_tuning_degree_count(handle_));
    }
    push();
}

void OrvaneTuning::setKey(std::int64_t rootMidi, double referenceHz) {
    orvt_tuning_set_key(handle_, narrow(rootMidi), referenceHz);
    push();
}

void OrvaneTuning::setDegreeCount(std::int64_t n) {
    degreeCount_ = std::clamp<std::int64_t>(n, 1, maxDegreeCount);
    push();
}

void OrvaneTuning::connectMTS() { orvt_tuning_connect_mts(handle_); }
void OrvaneTuning::disconnectMTS() { orvt_tuning_disconnect_mts(handle_); }

float OrvaneTuning::fractionalMidi(std::int64_t degree) const {
    return orvt_tuning_fractional_midi_for_degree(handle_, narrow(degree));
}

// A tuning with 12 degrees per period, a loaded Scala one included, follows the steps of `scale`;
// any other count ignores the scale and lists consecutive degrees. A span below 1 counts as 1.
std::vector<float> OrvaneTuning::noteTable(std::int64_t, GlissScale scale, std::int64_t spanOctaves) const {
    const std::int64_t span = std::max<std::int64_t>(spanOctaves, 1);
    std::vector<float> table;
    if (degreesPerPeriod_ == 12) {
        const std::vector<std::int64_t>& steps = intervals(scale);
        const auto k = static_cast<std::int64_t>(steps.size());
        if (k == 0) {
            return table;
        }
        // The extra entry closes the last octave. Seven steps over two octaves give 15 entries: i
        // = 7 is the first step plus 12 and i = 14 the first step plus 24. Capping the product at
        // 127 leaves room for it within 128.
        const std::int64_t entries = productAtMost(span, k, kMaxTableEntries - 1) + 1;
        for (std::int64_t i = 0; i < entries; ++i) {
            table.push_back(fractionalMidi(steps[static_cast<std::size_t>(i % k)] + 12 * (i / k)));
        }
        return table;
    }
    const std::int64_t c = std::max<std::int64_t>(productAtMost(span, degreesPerPeriod_, maxDegreeCount), 1);
    for (std::int64_t d = 0; d <= c; ++d) {
        table.push_back(fractionalMidi(d));
    }
    return table;
}

// Lists the distances in semitones from degree 0 to its neighbours on both sides, in ascending
// order. A span of 1 with 12 degrees per period looks at degrees -12 to 12, which is 25 offsets.
std::vector<float> OrvaneTuning::degreeLadder(std::int64_t spanOctaves) const {
    const float root = fractionalMidi(0);
    const std::int64_t reach =
        productAtMost(std::max<std::int64_t>(spanOctaves, 1), degreesPerPeriod_, kDegreeReach);
    std::vector<float> offsets;
    offsets.reserve(static_cast<std::size_t>(2 * reach + 1));
    for (std::int64_t d = -reach; d <= reach; ++d) {
        offsets.push_back(fractionalMidi(d) - root);
    }
    // Sorting by distance first makes the cut below drop the offsets farthest from the root. On a
    // tie the stable sort keeps the lower degree ahead, so that one survives the cut.
    std::stable_sort(offsets.begin(), offsets.end(),
                     [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    if (offsets.size() > static_cast<std::size_t>(maxLadderEntries)) {
        offsets.resize(static_cast<std::size_t>(maxLadderEntries));
    }
    // Back to ascending order, which the distance sort had broken.
    std::sort(offsets.begin(), offsets.end());
    return offsets;
}

std::optional<std::int64_t> OrvaneTuning::sclDegreeCount(std::string_view text) {
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    // Without this a leading '!' would sit behind the mark, and the comment line would be counted
    // as the description.
    if (text.starts_with(byteOrderMark)) {
        text.remove_prefix(byteOrderMark.size());
    }
    const std::vector<std::string_view> lines = meaningfulLines(text, 2);
    if (lines.size() < 2) {
        return std::nullopt;
    }
    // The first meaningful line is the description and the second holds the count. The number is
    // returned as read, with no range check.
    return wholeNumber(firstPiece(lines[1]));
}

std::optional<std::string> OrvaneTuning::sclText(std::span<const std::uint8_t> data) {
    if (data.empty()) {
        return std::string();
    }
    const auto* bytes = reinterpret_cast<const char*>(data.data());
    // ICU takes the length as a 32-bit integer, so larger data skips the check and is converted as
    // Latin-1.
    if (data.size() <= static_cast<std::size_t>(INT32_MAX)) {
        UErrorCode status = U_ZERO_ERROR;
        std::int32_t units = 0;
        // A null buffer of size 0 makes ICU measure without writing. For valid UTF-8 it then
        // reports an overflow, which counts as success here; malformed bytes give another error
        // and lead to the Latin-1 branch.
        u_strFromUTF8(nullptr, 0, &units, bytes, static_cast<std::int32_t>(data.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status)) {
            return std::string(bytes, data.size());
        }
    }
    // Latin-1: each byte is the code point of the same number.
    std::string text;
    text.reserve(data.size() * 2);
    for (std::uint8_t b : data) {
        if (b < 0x80) {
            text.push_back(static_cast<char>(b));
        } else {
            // Splits the byte into a two-byte UTF-8 sequence: 0xE9 becomes 0xC3 0xA9.
            text.push_back(static_cast<char>(0xC0 | (b >> 6)));
            text.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return text;
}

} // namespace OrvaneKit
