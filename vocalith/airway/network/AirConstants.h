#pragma once

#include <numbers>

// Air and numeric constants of the tube network, in centimetre–gram–second units.
namespace vocalith::air {

inline constexpr double kDensity = 0.00114;            // ρ, g/cm³
inline constexpr double kSoundSpeed = 35000.0;         // c, cm/s
inline constexpr double kHalfDensity = 5.7e-4;         // ρ/2
inline constexpr double kStiffness = 1396500.0;        // ρc², converts volume change to pressure
inline constexpr double kDensityViscosity = 2.1204e-7; // ρμ
inline constexpr double kSlitViscous = 0.002232;       // 12μ
inline constexpr double kRadiationMass = 0.00912;      // 8ρ
inline constexpr double kRadiationResistance = 5107.2; // 128ρc

// Wall friction is evaluated at one representative frequency rather than per partial.
inline constexpr double kFrictionOmega = 4398.22971502571; // 2π·700 rad/s

inline constexpr double kWallFilterHz = 60.0;     // wall motion below this reaches the air
inline constexpr double kRedistributeArea = 0.12; // narrower segments hand wall flow to neighbours
inline constexpr double kClosureArea = 2e-4;      // anything narrower carries no flow
inline constexpr double kMinVolumeArea = 0.02;    // keeps compliance away from zero
inline constexpr double kInverseFloor = 1e-6;     // area floor of every 1/area
inline constexpr double kRadiationFloor = 1e-4;   // area floor of the radiation load
inline constexpr double kSilence = 1e-9;          // below this the network is flushed to rest

// Turbulence: critical Reynolds number and the saturation of the source strength.
inline constexpr double kCriticalReynolds = 1800.0;
inline constexpr double kReynoldsDivisor = 0.1631578947368421; // μ/ρ
inline constexpr double kNoiseSaturation = 1.4076e8;
inline constexpr double kNoiseReferenceRate = 96000.0;
inline constexpr double kWhiteScale = 1.732; // unit-variance uniform noise
inline constexpr unsigned kNoiseSeed = 12345;

inline constexpr double kSqrtPi = 1.7724538509055159; // √π
inline constexpr double kPi = std::numbers::pi;

} // namespace vocalith::air
