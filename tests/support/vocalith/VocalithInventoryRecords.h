#pragma once
// Looks up the inventory's own records by symbol for the inventory tests.

#include "phonetics/inventory/Inventory.h"

#include <stdexcept>
#include <string_view>

namespace vocalith_test {

inline const vocalith::inventory::Phoneme& base_record(std::string_view symbol) {
    for (const vocalith::inventory::Phoneme& p : vocalith::inventory::BASE()) {
        if (p.symbol == symbol) return p;
    }
    throw std::logic_error("no such inventory symbol");
}

} // namespace vocalith_test
