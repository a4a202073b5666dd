/*
 * Turns parts of a syllable into new segments ready for planning. Consonant runs are rebuilt one
 * by one with a shortened inventory duration, and a tail joins an optional off-glide to a coda run
 * made the same way. Nothing is kept between calls, and the input is only read.
 */
#include "phonetics/sing/SungSegments.h"

#include "phonetics/inventory/Inventory.h"
#include "phonetics/planner/Expand.h"

namespace vocalith::sing {

namespace {

constexpr double kConsonantScale = 0.7;
constexpr double kUnknownConsonantSeconds = 0.049;
constexpr double kOffGlideSeconds = 0.07;

} // namespace

std::vector<Segment> consonants(std::span<const Segment> segments, double female, double child) {
    std::vector<Segment> out;
    out.reserve(segments.size());
    for (const Segment& in : segments) {
        Segment s;
        s.symbol = in.symbol;
        const auto record = inventory::phoneme(in.symbol, female, child);
        // Any duration set on the input segment is ignored; an inventory value of 0.1 s is sung as
        // 0.07 s.
        s.duration = record ? kConsonantScale * record->duration : kUnknownConsonantSeconds;
        s.stress.reset();
        s.vot = in.vot;
        s.aspirated = in.aspirated;
        s.palatalised = in.palatalised;
        s.breathy = in.breathy;
        s.boundary = Segment::kUnmarked;
        s.nasalised = Segment::kUnmarked;
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<Segment> tail(const Syllable& syllable, double female, double child, double f0) {
    std::vector<Segment> out;
    const auto parts = planner::expand(syllable.nucleus.symbol);
    // Only an expansion into exactly two parts leaves an off-glide to sing; any other result gives
    // the coda alone.
    if (parts && parts->size() == 2) {
        Segment glide;
        glide.symbol = std::string((*parts)[1]);
        glide.duration = kOffGlideSeconds;
        glide.f0 = f0;
        glide.stress = 1;
        glide.nasalised = syllable.nucleus.nasalised;
        glide.breathy = syllable.nucleus.breathy;
        out.push_back(std::move(glide));
    }
    std::vector<Segment> coda = consonants(syllable.coda, female, child);
    out.insert(out.end(), std::make_move_iterator(coda.begin()), std::make_move_iterator(coda.end()));
    return out;
}

} // namespace vocalith::sing
