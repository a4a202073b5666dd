// Forces the package's once-built tables (embedded documents parsed, registries resolved)
// before a voice is used on the audio thread.
#include "VocalithVoice.h"

#include "creatures/CreatureVoice.h"
#include "phonetics/inventory/Calibration.h"
#include "phonetics/inventory/Inventory.h"
#include "phonetics/ipa/NfcTables.h"
#include "phonetics/ipa/Symbols.h"
#include "phonetics/planner/VowelTargets.h"
#include "sources/syrinx/SyrinxTable.h"

namespace vocalith {

void init() {
    static const bool done = [] {
        planner::vowel_table();
        inventory::BASE();
        inventory::CAL();
        inventory::SYMBOLS();
        ipa::known();
        ipa::nfc_tables();
        creatures::CREATURES();
        syrinx_table();
        return true;
    }();
    (void)done;
}

} // namespace vocalith
