#pragma once
// The 63 patch fields the editor routes one by one: each field's patch key, its host parameter
// index (the first 36), the kind of value it carries, how it is read out of and written into a
// patch, and how a field without a host parameter reaches the engine. Case order is the order in
// which the facade compares two patches.
#include "model/QvRoutedValue.h"

#include "OrvaneKit/EnumSupport.h"
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvaneParamSpec.h"
#include "OrvaneKit/OrvanePresetParams.h"

#include <array>
#include <map>
#include <optional>
#include <span>
#include <string_view>

namespace MirelumeApp {

// clang-format off
#define QV_PARAM_FIELDS(X) \
    X(resonatorModel) X(resonatorStructure) X(resonatorBrightness) X(resonatorDamping) \
    X(resonatorPosition) X(resonatorPolyphony) X(resonatorChord) X(bloom) X(cloudTexture) \
    X(cloudSize) X(cloudDensity) X(cloudSpread) X(reverbMix) X(reverbSize) X(reverbDamping) \
    X(reverbPredelayMs) X(textureMix) X(cloudTone) X(delayMix) X(delayFeedback) X(delayTime) \
    X(delaySync) X(delayPingPong) X(delayTone) X(exciterMix) X(exciterSlotBFriction) \
    X(exciterSlotBHardness) X(tameMultiband) X(tameSpectral) X(vocalTension) X(vocalVibrato) \
    X(vocalGlide) X(vocalDynamics) X(vocalVocalize) X(vocalToResonator) X(vocalDirect) \
    X(chordTable) X(resonatorLevel) X(internalExciter) X(exciterMode) X(exciterSlotBKind) \
    X(exciterSlotAKind) X(friction) X(impactHardness) X(structureEnvelope) X(parallelMode) \
    X(droneLevel) X(droneDetune) X(cloudPosition) X(cloudPitch) X(cloudFeedback) X(headEnabled) \
    X(headSpeedPercent) X(headPitch) X(headPosition) X(headPan) X(headSync) X(headSyncBeats) \
    X(tempoBpm) X(bufferSync) X(bufferLengthSeconds) X(bufferSyncBeats) X(reverbShimmer)
// clang-format on

#define QV_PARAM_FIELD_CASE(name) name,
enum class QvParamField : int { QV_PARAM_FIELDS(QV_PARAM_FIELD_CASE) };
#undef QV_PARAM_FIELD_CASE

inline constexpr std::size_t kQvParamFieldCount = 63;
inline constexpr std::size_t kQvAutomatableFieldCount = 36;

// The case name, which is also the field's key in the patch document.
std::string_view rawValue(QvParamField field);

// The host parameter index, or nothing for the 27 fields that go straight to the engine.
std::optional<int> paramIndex(QvParamField field);
// The kind `extract` gives.
QvRoutedValue::Kind valueKind(QvParamField field);

// The field's current value in the patch. The host's on/off fields come out as float 1 or 0; the
// per-head lists come out whole.
QvRoutedValue extract(QvParamField field, const OrvaneKit::OrvanePresetParams& params);
// Host automation back into the patch: host fields only, and only a value of the fitting kind
// (an int for the model, polyphony and chord, a float for the rest; on/off true from 0.5 up).
// Anything else leaves the patch unchanged.
void write(QvParamField field, const QvRoutedValue& value, OrvaneKit::OrvanePresetParams& params);
// Pushes the patch's value of a field without a host parameter into the engine; host fields reach
// the engine through their host parameter, so nothing happens for them.
void applyToEngine(QvParamField field, const OrvaneKit::OrvanePresetParams& params,
                   OrvaneKit::OrvaneEngine& engine);

// The 36 fields with a host index, in case order.
std::span<const QvParamField> automatableFields();
// Host index of each automatable field that has a host address of the same name (the vocal
// fields have none): 29 entries, values are host indices.
const std::map<OrvaneKit::OrvaneParamAddress, int>& indexByAddress();

} // namespace MirelumeApp

#define QV_PARAM_FIELD_LIST(name) MirelumeApp::QvParamField::name,
template <> struct OrvaneKit::EnumCases<MirelumeApp::QvParamField> {
    static constexpr std::array<MirelumeApp::QvParamField, MirelumeApp::kQvParamFieldCount> values{
        QV_PARAM_FIELDS(QV_PARAM_FIELD_LIST)};
};
#undef QV_PARAM_FIELD_LIST

namespace MirelumeApp {
// The field with that patch key; nothing for any other text.
inline std::optional<QvParamField> paramFieldFromRaw(std::string_view raw) {
    return OrvaneKit::fromRaw<QvParamField>(raw);
}
inline std::span<const QvParamField> allParamFields() { return OrvaneKit::allCases<QvParamField>(); }
} // namespace MirelumeApp

#undef QV_PARAM_FIELDS
