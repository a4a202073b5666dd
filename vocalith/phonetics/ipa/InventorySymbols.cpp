/*
 * Passes the inventory's symbol span on to the IPA code without copying it.
 */
#include "phonetics/ipa/InventorySymbols.h"

#include "phonetics/inventory/Inventory.h"

namespace vocalith::ipa {

std::span<const std::string_view> inventory_symbols() { return inventory::SYMBOLS(); }

} // namespace vocalith::ipa
