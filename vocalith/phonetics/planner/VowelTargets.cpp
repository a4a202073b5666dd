/*
 * Loads the built-in vowel document into a table keyed by body and symbol, and answers lookups
 * from it. The text is parsed once, with a callback that rejects repeated data keys, and a failure
 * ends the program instead of leaving a partial table. Lookups by body return a reduced copy of
 * the stored patch and fall back to the male entry. The lookup by female and child amounts builds
 * on them: a pure body returns its patch directly, and a mixture blends the patches of the bodies
 * that have weight.
 */
#include "phonetics/planner/VowelTargets.h"

#include <algorithm>
#include <array>
#include <exception>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "phonetics/inventory/ArticPatchJson.h"
#include "phonetics/inventory/Calibration.h"
#include "phonetics/inventory/EmbeddedDocument.h"

namespace vocalith::planner {

// Defined in another source file; this declaration must match that one in type and namespace.
extern const std::string_view kVowelTargetsDocument;

namespace {

constexpr std::string_view kDocumentName = "vowelTargets.generated.json";

// Below this curl the tongue tip follows its jaw-coupled rest target instead of the entry's.
constexpr double kRhoticCurl = 0.05;

// The DOM parser keeps the last of repeated keys; an entry must not repeat its two data keys,
// so those are caught while parsing. Depth 3 is a vowel entry (document, body, entry).
class RepeatedKeyGuard {
public:
    // Returning true keeps each parsed value. The parser's own depth goes unused because the check
    // also needs to know whether each enclosing level is an object or an array, which the frames
    // record.
    bool operator()(int /*depth*/, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using Event = nlohmann::json::parse_event_t;
        switch (event) {
            case Event::object_start:
                frames_.push_back({true, {}});
                break;
            case Event::array_start:
                frames_.push_back({false, {}});
                break;
            case Event::object_end:
            case Event::array_end:
                // One frame is pushed per opening and popped per closing, so the stack always
                // mirrors the containers open at this point.
                if (!frames_.empty()) frames_.pop_back();
                break;
            case Event::key:
                // At a key event the parser hands over the key itself as a JSON string.
                check_key(parsed.get<std::string>());
                break;
            case Event::value:
                break;
        }
        return true;
    }

private:
    // `seen` is per container, so two different vowels may each have an "artic"; it is filled only
    // at vowel-entry level.
    struct Frame {
        bool object;
        std::vector<std::string> seen;
    };

    void check_key(const std::string& key) {
        // Exactly three open objects means the key belongs directly to a vowel entry. Keys inside
        // "artic" sit one level deeper, and body names and symbols sit higher, so none of them are
        // checked.
        if (frames_.size() != 3 ||
            !std::all_of(frames_.begin(), frames_.end(), [](const Frame& f) { return f.object; }))
            return;
        if (key != "artic" && key != "formants") return;
        std::vector<std::string>& seen = frames_.back().seen;
        // The exception leaves through the parser and ends the whole parse.
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            throw std::runtime_error("vowel entry repeats \"" + key + "\"");
        seen.push_back(key);
    }

    std::vector<Frame> frames_;
};

// "artic" is required and "formants" is optional. Other keys in an entry are ignored, so extra
// data in the document does no harm here.
VowelTarget parse_entry(const std::string& symbol, const nlohmann::json& entry) {
    if (!entry.is_object()) throw std::runtime_error("vowel \"" + symbol + "\" is not an object");
    const auto artic = entry.find("artic");
    if (artic == entry.end()) throw std::runtime_error("vowel \"" + symbol + "\" has no \"artic\"");
    VowelTarget target;
    target.artic = artic_patch_from_json(*artic);
    if (const auto formants = entry.find("formants"); formants != entry.end()) {
        if (!formants->is_array()) throw std::runtime_error("formants of \"" + symbol + "\" are not a list");
        for (const nlohmann::json& f : *formants) {
            if (!f.is_number()) throw std::runtime_error("formant of \"" + symbol + "\" is not a number");
            target.formants.push_back(f.get<double>());
        }
    }
    return target;
}

// JSON parse errors and the runtime errors thrown here both derive from std::exception, so this
// handler receives them. It must not return, as there is no table to give back.
VowelTable load_shipped_table() noexcept {
    try {
        return parse_vowel_targets(kVowelTargetsDocument);
    } catch (const std::exception& e) {
        stop_on_bad_document(kDocumentName, e.what());
    }
}

// The pointer refers into the shared static table, which is not changed after loading, so it stays
// valid between calls. An unknown body name gives null.
const VowelMap* body_map(std::string_view name) noexcept {
    const VowelTable& table = vowel_table();
    const auto it = table.find(name);
    return it == table.end() ? nullptr : &it->second;
}

// Accepts a null map so that a missing body and a missing symbol lead to the same result, and
// callers can chain the two lookups.
const VowelTarget* find_target(const VowelMap* map, std::string_view symbol) noexcept {
    if (map == nullptr) return nullptr;
    const auto it = map->find(symbol);
    return it == map->end() ? nullptr : &it->second;
}

} // namespace

VowelTable parse_vowel_targets(std::string_view json_text) {
    const nlohmann::json doc = nlohmann::json::parse(json_text, RepeatedKeyGuard{});
    if (!doc.is_object()) throw std::runtime_error("vowel document is not an object");
    VowelTable table;
    for (const auto& [body, vowels] : doc.items()) {
        if (!vowels.is_object()) throw std::runtime_error("body \"" + body + "\" is not an object");
        // The body gets its map even when it lists no vowels, so an empty body is present in the
        // table but matches no symbol.
        VowelMap& map = table[body];
        for (const auto& [symbol, entry] : vowels.items()) map[symbol] = parse_entry(symbol, entry);
    }
    return table;
}

const VowelTable& vowel_table() {
    static const VowelTable table = load_shipped_table();
    return table;
}

// Reports only the body's own entries, with no fallback to male, so preset_vowel_artic can return
// a patch for a symbol where this returns false.
bool has_vowel_target(std::string_view symbol, int body) noexcept {
    const std::string_view name = inventory::body_name(body);
    return !name.empty() && find_target(body_map(name), symbol) != nullptr;
}

std::optional<ArticPatch> preset_vowel_artic(std::string_view symbol, int body) {
    const VowelTarget* target = find_target(body_map(inventory::body_name(body)), symbol);
    if (target == nullptr) target = find_target(body_map("male"), symbol);
    if (target == nullptr) return std::nullopt;

    const ArticPatch& a = target->artic;
    // Starts with every field absent and copies the chosen ones, so the tongue-tip position stays
    // absent unless the curl test below adds it.
    ArticPatch out;
    out.jaw = a.jaw;
    out.tbX = a.tbX;
    out.tbY = a.tbY;
    out.root = a.root;
    out.lipAp = a.lipAp;
    out.lipProt = a.lipProt;
    out.lipWidth = a.lipWidth;
    out.larynx = a.larynx;
    out.ttCurl = a.ttCurl;
    // In the male table "ɝ" has a curl of 1 and keeps its tip position, while "æ" with 0.002 loses
    // it. An absent curl, or one of exactly 0.05, also leaves the position out.
    if (a.ttCurl && *a.ttCurl > kRhoticCurl) {
        out.ttX = a.ttX;
        out.ttY = a.ttY;
    }
    return out;
}

std::optional<ArticPatch> vowel_artic(std::string_view symbol, double female, double child) {
    const BodyWeights w = BodyMix{female, child}.blend_weights();
    // A weight of exactly 1 means a single body, whose preset can be returned without blending.
    if (w.male == 1.0) return preset_vowel_artic(symbol, 0);
    if (w.female == 1.0) return preset_vowel_artic(symbol, 1);
    if (w.child == 1.0) return preset_vowel_artic(symbol, 2);

    const std::array<double, 3> weights = {w.male, w.female, w.child};
    std::array<std::optional<ArticPatch>, 3> bodies;
    std::array<const ArticPatch*, 3> used = {nullptr, nullptr, nullptr};
    for (int b = 0; b < 3; ++b) {
        const auto i = static_cast<std::size_t>(b);
        // Bodies without weight are not looked up and keep a null pointer in `used`.
        if (!(weights[i] > 0.0)) continue;
        bodies[i] = preset_vowel_artic(symbol, b);
        // Each lookup already falls back to male, so this happens only when neither the weighted
        // body nor male has the symbol. The result is then absent as a whole, not a blend of the
        // remaining bodies.
        if (!bodies[i]) return std::nullopt;
        // Points into the local `bodies` array, which outlives the blend call below.
        used[i] = &*bodies[i];
    }
    return blend_patches(used, w);
}

} // namespace vocalith::planner
