#pragma once
// Control names: the short labels panels give their controls, spelled out for the user.
#include <string>
#include <string_view>

namespace MirelumeApp::OvType {

// The full name in capitals when the upper-cased label is exactly one of the known abbreviations;
// otherwise the label unchanged, in its own letter case.
std::string controlName(std::string_view label);

} // namespace MirelumeApp::OvType
