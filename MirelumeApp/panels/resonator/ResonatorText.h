#pragma once
// The resonator panel's text from the model's UTF-8 strings.
#include <QString>

#include <string>

namespace MirelumeApp {

inline QString qtext(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

} // namespace MirelumeApp
