#pragma once
// What the MirelumeFX bundle's tests run it with: the sample rate and block length the test host
// processes at, and the number of parameters the bundle shows a host.
namespace fxtest {

inline constexpr int kHostParams = 71;
inline constexpr double kRate = 48000.0;
inline constexpr int kBlock = 256;

} // namespace fxtest
