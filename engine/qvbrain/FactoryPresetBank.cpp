// Which factory bank is active, bounds-checked access to its records, and the sentinel record
// that stands in for any index outside the bank.
#include "FactoryPreset.h"
#include "FactoryPresetBuilder.h"

namespace qvbrain {

std::atomic<bool> g_useFXBank{false};

namespace {

bool validIndex(int i, int count) { return i >= 0 && i < count; }

const FactoryPreset& invalidPreset() {
    // Built on first use; the language makes that initialisation thread-safe.
    static const FactoryPreset sentinel =
        factory::neutralPreset("(invalid factory preset)", 60, GlissScale::Chromatic);
    return sentinel;
}

} // namespace

void setActiveFactoryBank(bool effectBank) { g_useFXBank = effectBank; }

int factoryPresetCount() { return g_useFXBank ? kFXFactoryPresetCount : kFactoryPresetCount; }

const FactoryPreset& factoryPreset(int i) {
    if (g_useFXBank) return validIndex(i, kFXFactoryPresetCount) ? kFXFactoryPresets[i] : invalidPreset();
    return validIndex(i, kFactoryPresetCount) ? kFactoryPresets[i] : invalidPreset();
}

const char* factoryPresetGroup(int i) {
    if (!g_useFXBank || !validIndex(i, kFXFactoryPresetCount)) return "";
    const int32_t group = kFXFactoryPresetGroups[i];
    return validIndex(group, kFXGroupCount) ? kFXFactoryPresetGroupNames[group] : "";
}

} // namespace qvbrain
