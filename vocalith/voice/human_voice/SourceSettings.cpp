/*
 * Merges partial updates into the stored source settings and maps those settings to glottis
 * parameters. Storing an update leaves the glottis untouched until derive_glottis_parameters runs.
 * Areas and pulse amplitude scale with s squared, while the quotients and jitter do not depend on
 * body size.
 */
#include "voice/human_voice/SourceSettings.h"

#include "sources/glottis/ParametricGlottis.h"

#include <algorithm>
#include <cmath>

namespace vocalith {
namespace {

template <typename T> void take(T& stored, const std::optional<T>& value) {
    if (value) stored = *value;
}

} // namespace

void apply_update(SourceSettings& settings, const SourceUpdate& update) {
    take(settings.f0, update.f0);
    take(settings.glide, update.glide);
    take(settings.pressure, update.pressure);
    take(settings.breathiness, update.breathiness);
    take(settings.pressedness, update.pressedness);
    take(settings.creak, update.creak);
    take(settings.roughness, update.roughness);
    take(settings.vibratoDepth, update.vibratoDepth);
    take(settings.vibratoRate, update.vibratoRate);
    take(settings.drift, update.drift);
    take(settings.skew, update.skew);
    take(settings.voiced, update.voiced);
}

double tension_for(double pressure, double lung_drive) {
    // The magnitude is used, so breathing in tenses the folds too; pressure 8 at full drive gives
    // 0.5.
    return std::clamp((std::abs(pressure * lung_drive) - 3.0) / 10.0, 0.0, 1.0);
}

double derive_glottis_parameters(const SourceSettings& st, double s, double lung_drive,
                                 ParametricGlottis& g) {
    const double s2 = s * s;
    const double b = st.breathiness;
    const double t = st.pressedness;
    const double e = st.skew;
    const double r = st.roughness;

    g.amplitude = st.voiced ? 0.17 * s2 : 0.0;
    // A voiceless source stays open wide enough to pass unvoiced airflow.
    const double rest_base = (st.voiced ? 0.1 * b * b : 0.1 * b + 0.2) * s2;
    // The base is also returned because control ticks overwrite rest_area with base plus
    // aspiration.
    g.rest_area = rest_base;
    g.leak = s2 * (0.03 * b + 0.008);
    g.open_quotient = 0.78 - 0.36 * t;
    g.speed_quotient = 0.56 + 0.16 * t + 0.2 * (e - 0.25);
    // The last term steepens the rise above t = 0.6: with e = 0.25, t = 0.5 gives 0.2 and t = 1
    // gives 0.95.
    g.closing_shape = std::clamp(0.8 * (e - 0.25) + 0.4 * t + 1.375 * std::max(t - 0.6, 0.0), 0.0, 1.0);
    g.jitter = 0.0245 * r + 0.0021;
    g.shimmer = 0.22 * r + 0.02;
    // Starts from zero at r = 0.5, so crossing the threshold causes no jump.
    g.diplophonia = r > 0.5 ? 1.4 * (r - 0.5) : 0.0;
    g.creak = st.creak;
    g.vibrato_depth = st.vibratoDepth;
    g.vibrato_rate = st.vibratoRate;
    g.drift = st.drift;
    g.tension = tension_for(st.pressure, lung_drive);
    return rest_base;
}

} // namespace vocalith
