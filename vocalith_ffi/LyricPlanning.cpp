// Plans the built-in syllables and the lyric syllables into ready gesture lists.
#include "LyricTable.h"

#include "phonetics/english/English.h"
#include "phonetics/korean/Korean.h"
#include "phonetics/planner/Expand.h"
#include "phonetics/planner/IsVowel.h"
#include "phonetics/sing/SyllablePlans.h"
#include "phonetics/syllables/ReadLyrics.h"

#include <algorithm>
#include <cmath>

namespace vocalith_ffi {
namespace {
using vocalith::Gesture;
using vocalith::Segment;
using vocalith::Syllable;

constexpr double kResumeAttack = 0.02; // s
constexpr double kLyricVot = 0.02;     // s

Segment plain_nucleus(const std::string& vowel) { return vocalith::plain_segment(vowel, std::nullopt); }

Syllable make_syllable(Segment nucleus, std::vector<Segment> onset, std::vector<Segment> coda, bool wordEnd) {
    Syllable s;
    s.nucleus = std::move(nucleus);
    s.onset = std::move(onset);
    s.coda = std::move(coda);
    s.word_end = wordEnd;
    s.extension = Syllable::kOrdinary;
    return s;
}

// A note with nothing before it: the fields for a previous syllable keep their defaults, and only
// the legato plan of a lyric fills them in.
vocalith::sing::NoteOnContext fresh_context(double female, double child) {
    vocalith::sing::NoteOnContext c;
    c.female = female;
    c.child = child;
    c.vibrato_depth = 0.0;
    c.group = kNoteGroup;
    return c;
}

void set_group(GestureList& list, double group) {
    for (Gesture& g : list) g.group = group;
}

GestureList filtered_off(const Syllable& s, double female, double child) {
    GestureList list = vocalith::sing::plan_note_off(s, female, child);
    tail_filter(list);
    return list;
}

GestureList planned_on(const Syllable& s, const vocalith::sing::NoteOnContext& context, const Retiming& p,
                       const GestureList& tail) {
    // Retiming runs first, so the glide is placed from the vowel's final onset and its own delay
    // and rise are not scaled. The tail lends the glide its target and is not itself added to the
    // list.
    return with_glide(retime(vocalith::sing::plan_note_on(s, context), p), tail);
}

// Retiming class of a lyric syllable, from its first onset consonant.
struct OnsetClass {
    Retiming retiming;
    float lead_ms;
    // When set, k, p and t segments anywhere in the onset get kLyricVot.
    bool stop_vot;
};

// Only the first consonant decides, and its whole symbol is compared: an onset of s then t falls
// in the first group below, and its t keeps the vot it was read with.
OnsetClass onset_class(const std::vector<Segment>& onset) {
    const std::string_view first =
        onset.empty() ? std::string_view{} : std::string_view(onset.front().symbol);
    // A syllable that starts with its vowel needs no breath delay and gets the shortest lead.
    if (first.empty()) return {{1.0, 0.0, 0.0, 0.0, 1.0}, 50.0f, false};
    if (first == "f" || first == "h" || first == "s" || first == "ʃ" || first == "θ")
        return {{0.6, 0.0, 0.0, 0.0, 1.0}, 95.0f, false};
    if (first == "k" || first == "p" || first == "t" || first == "tʃ")
        return {{0.8, 0.03, 0.01, 0.02, 0.8}, 95.0f, true};
    return {{1.0, 0.04, 0.02, 0.0, 1.0}, 75.0f, false};
}
} // namespace

bool sung_as_written(std::string_view nucleus, double female, double child) {
    if (vocalith::planner::is_vowel(nucleus, female, child)) return true;
    const auto parts = vocalith::planner::expand(nucleus);
    return parts && parts->size() == 2;
}

std::array<BuiltinLists, kBuiltinCount> plan_builtin_syllables(double female, double child) {
    std::array<BuiltinLists, kBuiltinCount> rows;
    for (std::size_t i = 0; i < kBuiltinCount; ++i) {
        const BuiltinSyllable& row = BUILTIN_SYLLABLES[i];
        const std::string vowel(sung_as_written(row.nucleus, female, child) ? row.nucleus : row.held);
        // An onset that cannot be read leaves the syllable without consonants instead of failing
        // the table; syllable_info reports this through bit 0.
        std::vector<Segment> onset = segs(row.onset, female, child).value_or(std::vector<Segment>{});
        if (row.retiming.vot > 0.0)
            for (Segment& s : onset)
                if (s.symbol == "p" || s.symbol == "t") s.vot = row.retiming.vot;

        // A syllable with the bare vowel and no coda, so its note-off plan shows where the vowel
        // itself heads at the end. It serves both as the glide's target and as the off list.
        const GestureList tail =
            filtered_off(make_syllable(plain_nucleus(vowel), {}, {}, true), female, child);
        BuiltinLists& lists = rows[i];
        lists.on = planned_on(make_syllable(plain_nucleus(vowel), std::move(onset), {}, false),
                              fresh_context(female, child), row.retiming, tail);
        lists.off = tail;
        set_group(lists.off, kOffGroup);
        lists.legato = lungdrive_transform(lists.on);
        for (const Gesture& g : lists.on) {
            // Resuming skips the consonant and keeps what is still sounding after 1 s. The glide
            // shares the vowel's release time, so it is copied too, and both then start at 0
            // instead of 0.34 s apart.
            if (!(g.releaseAt > 1.0)) continue;
            Gesture resumed = g;
            resumed.onset = 0.0;
            resumed.attack = kResumeAttack;
            lists.resume.push_back(std::move(resumed));
        }
    }
    return rows;
}

uint32_t syllable_info(std::size_t row, const std::array<BuiltinLists, kBuiltinCount>& lists, double female,
                       double child) {
    const BuiltinSyllable& r = BUILTIN_SYLLABLES[row];
    uint32_t info = 0;
    if (segs(r.onset, female, child)) info |= 1u;
    if (sung_as_written(r.nucleus, female, child)) info |= 2u;
    // A row with 7 gestures and both flags set gives 7 * 4 + 3 = 31.
    return info | static_cast<uint32_t>(lists[row].on.size() << 2);
}

const vocalith::English& shared_english() {
    // Loading the pronunciation dictionary costs about a quarter of planning a voice, and a
    // words change plans four; every voice reads the same one, safely from several threads.
    static const vocalith::English english;
    return english;
}

std::vector<Lyric> build_lyric_table(std::string_view words, double female, double child) {
    const vocalith::Korean korean;
    const std::vector<Syllable> syllables = vocalith::syllables::read_lyrics(words, shared_english(), korean);

    // Collected before planning starts because the first syllable needs the last one as its
    // predecessor. The pointers stay valid since syllables is const and outlives them. The filter
    // must match the loop below, so that sung[k] is the syllable of table[k].
    std::vector<const Syllable*> sung;
    for (const Syllable& s : syllables)
        if (s.extension != Syllable::kExtension && sung.size() < kMaxLyrics) sung.push_back(&s);
    const std::size_t n = sung.size();

    std::vector<Lyric> table;
    table.reserve(n);
    uint32_t word = 0;
    for (const Syllable& y : syllables) {
        if (table.size() >= kMaxLyrics) break;
        if (y.extension == Syllable::kExtension) {
            // An extension gets no record, but it can still be the end of a word, so the count has
            // to advance or later syllables would carry too low a word number.
            if (y.word_end) ++word;
            continue;
        }
        const std::size_t k = table.size();
        Lyric record;
        // Taken before the increment, so a syllable that closes a word still belongs to it: a
        // two-syllable word followed by another gives 0, 0, 1.
        record.word = word;
        if (y.word_end) ++word;

        std::vector<Segment> onset = y.onset;
        const OnsetClass cls = onset_class(onset);
        if (cls.stop_vot)
            for (Segment& s : onset)
                if (s.symbol == "k" || s.symbol == "p" || s.symbol == "t") s.vot = kLyricVot;
        record.lead_ms = cls.lead_ms;

        const GestureList tail = filtered_off(make_syllable(y.nucleus, {}, {}, true), female, child);
        const Syllable toSing = make_syllable(y.nucleus, onset, {}, false);
        record.on = planned_on(toSing, fresh_context(female, child), cls.retiming, tail);

        // The lyric wraps round: with three syllables, k = 0 looks at index 2, and a single
        // syllable follows itself. Here n is at least 1, because this syllable was collected
        // above.
        const Syllable& previous = *sung[(k + n - 1) % n];
        if (!previous.coda.empty()) {
            auto context = fresh_context(female, child);
            context.previous = make_syllable(previous.nucleus, {}, previous.coda, true);
            context.previous_note = 60.0;
            // Planned with the same syllable, retiming and tail as record.on, so any shift of the
            // vowel comes from the previous coda alone.
            const GestureList afterCoda = planned_on(toSing, context, cls.retiming, tail);
            record.legato = lungdrive_transform(afterCoda);
            // Extra lead for the coda sung before the onset, kept between 0 and 0.25 s. If the
            // vowel starts at 0.12 s instead of 0.05 s, 70 ms are added, and a lead of 75 ms
            // becomes 145 ms. The cap also covers a list with no held vowel, whose start is the
            // largest double.
            const double extra =
                std::min(0.25, std::max(0.0, vowel_start(afterCoda) - vowel_start(record.on)));
            record.lead_legato_ms = record.lead_ms + static_cast<float>(1000.0 * extra);
        } else {
            record.legato = lungdrive_transform(record.on);
            record.lead_legato_ms = record.lead_ms;
        }

        // Unlike the tail above, this one includes the syllable's own coda, which is therefore
        // sung when the note is released.
        record.off = filtered_off(make_syllable(y.nucleus, {}, y.coda, true), female, child);
        set_group(record.off, kOffGroup);
        table.push_back(std::move(record));
    }
    return table;
}

} // namespace vocalith_ffi
