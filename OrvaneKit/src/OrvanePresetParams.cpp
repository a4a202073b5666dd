/*
 * Converts a patch to and from JSON and compares patches field by field. Decoding scans the bytes,
 * checks the depth, parses, reads the known keys into a default patch, and then migrates old
 * positions. Reading, writing and equality walk the same preset_fields list, so a field added
 * there takes part in all three. An unreadable field costs only itself, while a broken document
 * fails as a whole, and the public functions turn exceptions into failure results.
 */
#include "OrvaneKit/OrvanePresetParams.h"

#include "JsonPrepass.h"
#include "OrvaneKit/JsonValues.h"
#include "PresetFields.h"
#include "UnicodeText.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <exception>
#include <new>
#include <type_traits>

namespace OrvaneKit {

namespace {

namespace jv = json_values;
using nlohmann::json;

// Deeper than any patch (its routes sit at level five); a deeper document is refused before the
// parser builds its tree.
constexpr std::size_t kMaxDocumentDepth = 64;

// Lets readField and encodeDocument recognise list fields at compile time and choose the branch
// for them.
template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};

// --- reading -----------------------------------------------------------------------------------

std::optional<std::int64_t> read(const json& v, std::int64_t*) { return jv::readInteger(v); }
// The pointer in the read overloads is only a tag that selects the target type, since functions
// cannot be overloaded on their return type. Callers pass nullptr, and it is never dereferenced.
std::optional<float> read(const json& v, float*) { return jv::readFloat(v); }
std::optional<double> read(const json& v, double*) { return jv::readDouble(v); }
std::optional<bool> read(const json& v, bool*) { return jv::readBool(v); }
std::optional<std::string> read(const json& v, std::string*) {
    return v.is_string() ? std::optional<std::string>(v.get_ref<const json::string_t&>()) : std::nullopt;
}
// Only success or failure is kept; the reason reported by fromJson is dropped, because the caller
// records just the key.
std::optional<OrvaneModSlot> read(const json& v, OrvaneModSlot*) {
    auto slot = OrvaneModSlot::fromJson(v);
    return slot.hasValue() ? std::optional<OrvaneModSlot>(std::move(*slot)) : std::nullopt;
}
// All four entries must be present and readable, otherwise the whole state counts as unreadable.
// No half-filled state is returned.
std::optional<OrvaneFXInputState> read(const json& v, OrvaneFXInputState*) {
    if (!v.is_object()) {
        return std::nullopt;
    }
    // A missing key and a value that is not a readable number give the same nullopt, so the check
    // below needs only one test per entry.
    const auto number = [&v](const char* key) {
        const auto it = v.find(key);
        return it == v.end() ? std::nullopt : jv::readFloat(*it);
    };
    const auto particles = number("toParticlesSend");
    const auto resonator = number("toResonatorSend");
    const auto particlesResonator = number("particlesResonatorSend");
    const auto freezeIt = v.find("freeze");
    const auto freeze = freezeIt == v.end() ? std::nullopt : jv::readBool(*freezeIt);
    if (!particles || !resonator || !particlesResonator || !freeze) {
        return std::nullopt;
    }
    return OrvaneFXInputState{*particles, *resonator, *particlesResonator, *freeze};
}
// A list is read whole: one unreadable element makes the whole key unreadable.
template <class T> std::optional<std::vector<T>> read(const json& v, std::vector<T>*) {
    if (!v.is_array()) {
        return std::nullopt;
    }
    std::vector<T> out;
    out.reserve(v.size());
    for (const json& element : v) {
        // Picks the overload by element type. The element overloads have to be declared above this
        // template, or the lookup from here would not find them.
        auto got = read(element, static_cast<T*>(nullptr));
        if (!got) {
            return std::nullopt;
        }
        out.push_back(std::move(*got));
    }
    return out;
}

// The length a list field is fitted to after reading; free-length lists are taken as they are.
template <class T> std::size_t fittedLength(const std::vector<T>&) { return kOrvaneHeadCount; }
// A plain function is preferred over the template above, so modulation slots are fitted to
// slotCount and other lists to the number of heads.
std::size_t fittedLength(const std::vector<OrvaneModSlot>&) { return OrvaneModSlot::slotCount; }

// False when the value was present but could not be taken (the field keeps its default). A null
// optional field is simply absent: that is no loss worth telling.
template <class T> bool readField(const json& value, T& field) {
    // Lists must be tested first: std::vector has a value_type as well and would otherwise land in
    // the branch for optionals. std::string has one too, which is why that branch excludes it by
    // name.
    if constexpr (IsVector<T>::value) {
        auto got = read(value, static_cast<T*>(nullptr));
        // Leaves before the assignment, so the field still holds its default when the value is
        // refused.
        if (!got) return false;
        field = fit(std::move(*got), fittedLength(field), field); // the field still holds its default
    } else if constexpr (requires { typename T::value_type; } && !std::is_same_v<T, std::string>) {
        // An optional field: present when readable, absent otherwise.
        field = read(value, static_cast<typename T::value_type*>(nullptr));
        // The assignment has already happened here, so an optional field ends up empty after an
        // unreadable value. False is returned only if the value was something other than null.
        return field.has_value() || value.is_null();
    } else {
        auto got = read(value, static_cast<T*>(nullptr));
        if (!got) return false;
        field = std::move(*got);
    }
    return true;
}

// Version 10 and older stored the cloud and playhead positions mirrored.
void migrateLegacy(const json& document, OrvanePresetParams& p) {
    const auto versionIt = document.find("presetVersion");
    const auto version = versionIt == document.end() ? std::nullopt : jv::readInteger(*versionIt);
    // A document with no version, or with one that cannot be read, is treated like an old one and
    // continues to the flip.
    if (version && *version > 10) {
        return;
    }
    // Flips only what the document supplied. A default for an absent key already has today's
    // direction and must stay. A stored 0.25 becomes 0.75.
    if (document.contains("cloudPosition")) {
        p.cloudPosition = 1.0f - p.cloudPosition;
    }
    if (document.contains("headPosition")) {
        for (float& position : p.headPosition) {
            position = 1.0f - position;
        }
    }
}

// Throws on problems other than parse errors, such as lack of memory, and leaves those to decode.
// If ignored is given, it collects the keys whose values were present but refused; keys that the
// patch does not know are passed over without a note.
Expected<OrvanePresetParams> decodeDocument(std::string_view bytes, std::vector<std::string>* ignored) {
    const json_prepass::Result scanned = json_prepass::scan(bytes);
    if (scanned.maxDepth > kMaxDocumentDepth) {
        return kitFailure(KitError::Layer::jsonReader, "the document nests deeper than a patch can");
    }
    // The view points either into scanned or into the caller's bytes, so both have to live until
    // parsing is done.
    const std::string_view text = scanned.rewritten ? std::string_view(scanned.text) : bytes;
    json document;
    try {
        document = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        return kitFailure(KitError::Layer::jsonReader, e.what());
    }
    if (!document.is_object()) {
        return kitFailure(KitError::Layer::jsonReader, "the document is not a JSON object");
    }
    OrvanePresetParams p;
    preset_fields::forEach([&](const char* key, auto member) {
        const auto it = document.find(key);
        // readField must stand before the test of ignored: the && chain stops at the first false,
        // so with the order swapped nothing would be read when the caller passes no list.
        if (it != document.end() && !readField(*it, p.*member) && ignored) {
            ignored->emplace_back(key);
        }
    });
    // Has to run after the fields are read, because it flips the values in place.
    migrateLegacy(document, p);
    // The positions are in the current form now, so the patch carries the current version whatever
    // the document said. Saved with the old number, it would be flipped again at the next load.
    p.presetVersion = kOrvanePresetVersion;
    return p;
}

// --- writing -----------------------------------------------------------------------------------

struct Writer {
    // Drops to false at the first NaN or infinity and stays there. JSON has no notation for such
    // numbers, so encodeDocument checks this flag before it produces any text.
    bool finite = true;

    json write(std::int64_t v) { return v; }
    json write(bool v) { return v; }
    json write(const std::string& v) { return v; }
    json write(float v) {
        finite = finite && std::isfinite(v);
        return jv::floatForJson(v);
    }
    json write(double v) {
        finite = finite && std::isfinite(v);
        return v;
    }
    json write(const OrvaneModSlot& slot) {
        // The slot writes its own JSON through toJson, past the float overload above, so its
        // floating-point members are checked by hand. A new one in the slot or its routes has to
        // be added here.
        finite = finite && std::isfinite(slot.rateHz) && std::isfinite(slot.divisionBeats) &&
                 std::isfinite(slot.euMorph);
        for (const OrvaneModRoute& route : slot.routes) {
            finite = finite && std::isfinite(route.depth);
        }
        return slot.toJson();
    }
    json write(const OrvaneFXInputState& fx) {
        return json{{"toParticlesSend", write(fx.toParticlesSend)},
                    {"toResonatorSend", write(fx.toResonatorSend)},
                    {"particlesResonatorSend", write(fx.particlesResonatorSend)},
                    {"freeze", fx.freeze}};
    }
    template <class T> json write(const std::vector<T>& list) {
        json out = json::array();
        for (const auto& element : list) {
            // Iterating a std::vector<bool> can yield a proxy instead of a bool; the cast gives
            // the real element type, so the matching overload is chosen.
            out.push_back(write(static_cast<const T&>(element)));
        }
        return out;
    }
};

Expected<std::string> encodeDocument(const OrvanePresetParams& p, OrvanePresetParams::Form form) {
    Writer writer;
    json document = json::object(); // ordered by key, in byte order, at every level
    preset_fields::forEach([&](const char* key, auto member) {
        const auto& field = p.*member;
        using T = std::remove_cvref_t<decltype(field)>;
        if constexpr (IsVector<T>::value || std::is_same_v<T, std::string>) {
            document[key] = writer.write(field);
        } else if constexpr (requires { typename T::value_type; }) {
            // An empty optional writes no key at all, rather than a null.
            if (field) {
                document[key] = writer.write(*field);
            }
        } else {
            document[key] = writer.write(field);
        }
    });
    // Tested once after the walk, so a single bad number refuses the whole document and no partial
    // text is returned.
    if (!writer.finite) {
        return kitFailure(KitError::Layer::encoder, "the patch holds a value that is not a finite number");
    }
    // Bytes that are not UTF-8 (only texts set in code can hold them) are written as U+FFFD.
    const int indent = form == OrvanePresetParams::Form::indented ? 2 : -1;
    // An indent of -1 makes dump write everything on one line without added spaces, while 2 gives
    // one entry per line.
    return document.dump(indent, ' ', false, json::error_handler_t::replace);
}

// --- equality ----------------------------------------------------------------------------------

template <class T> bool sameField(const T& a, const T& b) { return a == b; }
// Texts that differ only in how accents are encoded count as equal: a precomposed é matches an e
// followed by a combining accent. The other types use ==, so a patch holding a NaN does not even
// equal itself.
bool sameField(const std::string& a, const std::string& b) {
    return unicode_text::canonicallyEquivalent(a, b);
}

} // namespace

// The key list is cleared first, so it never mixes results of two calls. Exceptions that leave
// decodeDocument end here as a failure of the JSON reader.
Expected<OrvanePresetParams> OrvanePresetParams::decode(std::string_view bytes,
                                                        std::vector<std::string>* ignoredKeys) {
    if (ignoredKeys) ignoredKeys->clear();
    try {
        return decodeDocument(bytes, ignoredKeys);
    } catch (const std::bad_alloc&) {
        return kitFailure(KitError::Layer::jsonReader, "out of memory while reading the document");
    } catch (const std::exception& e) {
        return kitFailure(KitError::Layer::jsonReader, e.what());
    }
}

// Uses the same depth limit as a full patch. Being noexcept, it would end the program if an
// exception escaped, hence the catch around the whole body.
std::optional<OrvaneFXInputState> OrvaneFXInputState::decode(std::string_view text) noexcept {
    try {
        const json_prepass::Result scanned = json_prepass::scan(text);
        if (scanned.maxDepth > kMaxDocumentDepth) return std::nullopt;
        const std::string_view clean = scanned.rewritten ? std::string_view(scanned.text) : text;
        // With the last argument false, a syntax error yields a discarded value instead of an
        // exception, which the next line turns into nullopt.
        const json value = json::parse(clean.begin(), clean.end(), nullptr, false);
        if (value.is_discarded()) return std::nullopt;
        return read(value, static_cast<OrvaneFXInputState*>(nullptr));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Expected<std::string> OrvanePresetParams::encode(Form form) const {
    try {
        return encodeDocument(*this, form);
    } catch (const std::exception& e) {
        return kitFailure(KitError::Layer::encoder, e.what());
    }
}

bool OrvanePresetParams::operator==(const OrvanePresetParams& other) const {
    bool equal = true;
    // The walk visits the whole list, but once equal is false the && skips the remaining
    // comparisons.
    preset_fields::forEach(
        [&](const char*, auto member) { equal = equal && sameField(this->*member, other.*member); });
    return equal;
}

} // namespace OrvaneKit
