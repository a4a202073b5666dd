#pragma once
// The ribbon's three ways of playing, and how the studio layout's performance tab names them: the
// tab is what is kept between runs, the ribbon shows its mode.
#include "model/QvEditorPrefs.h"

#include <array>

namespace MirelumeApp {

enum class GlissMode { notes, free, texture };

constexpr GlissMode glissModeOf(QvPerformanceTab tab) {
    switch (tab) {
        case QvPerformanceTab::note:
            return GlissMode::notes;
        case QvPerformanceTab::free:
            return GlissMode::free;
        case QvPerformanceTab::texture:
            return GlissMode::texture;
    }
    return GlissMode::notes;
}

constexpr QvPerformanceTab performanceTabOf(GlissMode mode) {
    switch (mode) {
        case GlissMode::notes:
            return QvPerformanceTab::note;
        case GlissMode::free:
            return QvPerformanceTab::free;
        case GlissMode::texture:
            return QvPerformanceTab::texture;
    }
    return QvPerformanceTab::note;
}

} // namespace MirelumeApp
