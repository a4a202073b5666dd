#pragma once
// printf-style numbers for the modulation texts, always with a decimal point whatever the process
// locale (Qt sets the user's locale at start, and a comma would change every readout).
#include <string>

namespace MirelumeApp::QvModText {

// "%.<decimals>f"
std::string fixed(double value, int decimals);
// "%.<digits>g"
std::string general(double value, int digits);
// "%.0f%%" of value × 100: the percentage readouts of depths and morph.
std::string percent(float value);

} // namespace MirelumeApp::QvModText
