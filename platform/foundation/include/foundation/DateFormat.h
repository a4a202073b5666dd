#pragma once
// Date text for file names and displays, in the local time zone and with ASCII digits whatever the
// locale. Pattern letters: yyyy (year), MM (month), dd (day), HH (hour 00–23), mm (minute),
// ss (second); every other character is copied as it is. "yyyy-MM-dd HH.mm" gives
// "2025-03-14 21.07".
#include <chrono>
#include <string>
#include <string_view>

namespace foundation {

std::string formatDate(std::chrono::system_clock::time_point time, std::string_view pattern);

} // namespace foundation
