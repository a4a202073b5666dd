#pragma once
// The one place the IPA module reaches into the phoneme inventory.
#include <span>
#include <string_view>

namespace vocalith::ipa {

// The consonant symbols of the inventory, in table order.
std::span<const std::string_view> inventory_symbols();

} // namespace vocalith::ipa
