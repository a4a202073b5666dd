#pragma once
// The drawing regions the bench's self-measurement times, and which of them a report lists for
// each layout.
#include "OrvaneKit/EnumSupport.h"

#include <array>
#include <string_view>

namespace MirelumeApp {

enum class QvBenchDiagRegion : int {
    header = 0,
    chain = 1,
    timeline = 2,
    mod = 3,
    right = 4,
    particles = 5,
    notes = 6,
    spectrum = 7,
    gonio = 8,
    footer = 9,
    system = 10,
    tooltip = 11,
};

inline constexpr int kBenchDiagRegionCount = 12;

// The case name, as the report prints it.
std::string_view caseName(QvBenchDiagRegion region);

// The regions a report of a full-layout frame lists, in order.
inline constexpr std::array<QvBenchDiagRegion, 9> kBenchDiagFullRegions{
    QvBenchDiagRegion::header,    QvBenchDiagRegion::chain,  QvBenchDiagRegion::mod,
    QvBenchDiagRegion::particles, QvBenchDiagRegion::notes,  QvBenchDiagRegion::spectrum,
    QvBenchDiagRegion::gonio,     QvBenchDiagRegion::system, QvBenchDiagRegion::tooltip};
// The regions a report of a compact-layout frame lists, in order.
inline constexpr std::array<QvBenchDiagRegion, 8> kBenchDiagCompactRegions{
    QvBenchDiagRegion::chain,  QvBenchDiagRegion::timeline, QvBenchDiagRegion::mod,
    QvBenchDiagRegion::right,  QvBenchDiagRegion::spectrum, QvBenchDiagRegion::gonio,
    QvBenchDiagRegion::footer, QvBenchDiagRegion::tooltip};

} // namespace MirelumeApp

namespace OrvaneKit {

template <> struct EnumCases<MirelumeApp::QvBenchDiagRegion> {
    using R = MirelumeApp::QvBenchDiagRegion;
    static constexpr std::array<R, 12> values{R::header, R::chain,     R::timeline, R::mod,
                                              R::right,  R::particles, R::notes,    R::spectrum,
                                              R::gonio,  R::footer,    R::system,   R::tooltip};
};

} // namespace OrvaneKit
