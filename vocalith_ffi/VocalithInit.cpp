// Builds the package's once-built tables (embedded documents parsed, registries resolved) in one
// place, so the first voice made does not pay for them and none is built on the audio thread.
#include "VocalithVoice.h"
#include "VocalithVoiceCounters.h"

#include "LyricTable.h"
#include "creatures/CreatureVoice.h"
#include "phonetics/english/English.h"
#include "phonetics/inventory/Calibration.h"
#include "phonetics/inventory/Inventory.h"
#include "phonetics/ipa/NfcTables.h"
#include "phonetics/ipa/Symbols.h"
#include "phonetics/planner/VowelTargets.h"

#include <atomic>
#include <unistd.h>

namespace {
std::atomic<int> gTableBuilds{0};
std::atomic<int64_t> gTableBuilder{0};
} // namespace

namespace vocalith {

// The songbird's syrinx table is not among these: measuring it takes about fifty times as long
// as all of the others together, no sung voice reads it, and a songbird builds it when it is
// made (never on the audio thread).
void init() {
    static const bool done = [] {
        gTableBuilder.store(static_cast<int64_t>(::gettid()));
        planner::vowel_table();
        inventory::BASE();
        inventory::CAL();
        inventory::SYMBOLS();
        ipa::known();
        ipa::nfc_tables();
        creatures::CREATURES();
        // A word outside the dictionary also parses the letter-to-sound rules.
        (void)vocalith_ffi::shared_english().word("zqx");
        gTableBuilds.fetch_add(1);
        return true;
    }();
    (void)done;
}

} // namespace vocalith

namespace vocalith_ffi {
int TableBuildCount() noexcept { return gTableBuilds.load(); }
int64_t TableBuilderThread() noexcept { return gTableBuilder.load(); }
} // namespace vocalith_ffi

extern "C" void vocalith_warm_up(void) {
    try {
        vocalith::init();
    } catch (...) {
        // Out of memory: the first voice made tries again.
    }
}
