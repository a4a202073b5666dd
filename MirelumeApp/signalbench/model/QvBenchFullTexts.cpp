/*
 * Turns a stage readback, the polled timing figures and the audio format into the short strings of
 * the full layout. Numbers go through a few shared formatters, so fractions and tenths look alike
 * from line to line. Input that cannot be shown becomes a neutral value, a raw number or an empty
 * string instead of an error. Apart from fillSystemValues, which rewrites the caller's vector, and
 * headerX, which keeps a table computed once, the functions just return new values.
 */
#include "signalbench/model/QvBenchFullTexts.h"

#include "OrvaneKit/EnumSupport.h"
#include "OrvaneKit/ExciterMode.h"
#include "OrvaneKit/ResonatorModel.h"
#include "signalbench/model/QvBenchLabels.h"
#include "signalbench/model/QvBenchPoll.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>

namespace MirelumeApp::QvBenchFull {

namespace {

// The cast to unsigned char is required: tolower and toupper are undefined for negative arguments,
// which a UTF-8 byte above 127 would give where char is signed.
std::string ascii(std::string_view s, int (*change)(int)) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(change(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

std::string fractionText(float v) {
    // NaN is replaced first because clamp would let it through, and converting it to int below is
    // undefined.
    const float c = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    const int k = static_cast<int>(std::round(c * 100.0f));
    // The test is made after rounding: 0.996 gives 100, which the two-digit format would print as
    // ".100".
    if (k >= 100) return "1.00";
    char digits[16];
    std::snprintf(digits, sizeof digits, ".%02d", k);
    return digits;
}

std::array<std::string, 10> readbackLines(const QvBenchReadback& r) {
    using OrvaneKit::ExciterMode;
    // An empty optional stands for a raw value with no enum case. Such a mode equals neither
    // external case, so the input line reads "instr mode", while the exciter and resonator lines
    // print the raw number.
    const std::optional<ExciterMode> m = OrvaneKit::fromRaw<ExciterMode>(r.exciterMode);
    const std::optional<OrvaneKit::ResonatorModel> n =
        OrvaneKit::fromRaw<OrvaneKit::ResonatorModel>(r.resonatorModel);
    std::array<std::string, 10> lines;
    for (QvBenchStage stage : kBenchAllStages) {
        std::string& line = lines[benchIndex(stage)];
        switch (stage) {
            case QvBenchStage::input:
                line = m == ExciterMode::external || m == ExciterMode::externalVoice ? "FX in" : "instr mode";
                break;
            case QvBenchStage::exciter:
                line = m ? ascii(OrvaneKit::displayName(*m), std::tolower)
                         : "mode " + std::to_string(r.exciterMode);
                break;
            case QvBenchStage::resA: {
                const std::string model = n ? ascii(OrvaneKit::displayName(*n), std::toupper)
                                            : "MODEL " + std::to_string(r.resonatorModel);
                line = model.substr(0, 10) + "  st " + fractionText(r.resonatorStructure);
                break;
            }
            case QvBenchStage::resB: {
                // Mode 0 ends here, so the name lookup below is reached with other modes only. A
                // negative or too large mode must not index the table and prints as a number.
                if (r.parallelMode == 0 || r.droneLevel <= 0.0f) {
                    line = "drone off";
                    break;
                }
                const bool named = r.parallelMode > 0 && r.parallelMode < 4;
                line = named ? std::string(parallelModeNames[static_cast<std::size_t>(r.parallelMode)])
                             : "mode " + std::to_string(r.parallelMode);
                // A detune that is not a number reads as no detune rather than "nan".
                const double detune = std::isfinite(r.droneDetune) ? r.droneDetune : 0.0;
                // The largest finite float has 39 digits before the point; with " det ", the sign
                // and one decimal that is 47 characters plus the terminator.
                char digits[48];
                std::snprintf(digits, sizeof digits, " det %+.1f", detune);
                line += digits;
                break;
            }
            case QvBenchStage::dry:
                line = "width " + fractionText(r.voiceWidth);
                break;
            case QvBenchStage::cloud:
                line = "dens " + fractionText(r.cloudDensity) + " fb " + fractionText(r.cloudFeedback);
                break;
            case QvBenchStage::delay:
                // A mix below about 0.005 would round to ".00" in hundredths, so the line says
                // "off" instead.
                if (r.delayMix < 0.005f) {
                    line = "off";
                    break;
                }
                line = (r.delaySync ? std::string("sync") : "t " + fractionText(r.delayTime)) + " fb " +
                       fractionText(r.delayFeedback);
                break;
            case QvBenchStage::reverb:
                line = r.reverbMix < 0.005f
                           ? std::string("off")
                           : "sz " + fractionText(r.reverbSize) + " dmp " + fractionText(r.reverbDamping);
                break;
            case QvBenchStage::limiter:
                line = "GR n/a";
                break;
            case QvBenchStage::output:
                line.clear();
                break;
        }
    }
    return lines;
}

std::string micros(float x) {
    if (!std::isfinite(x)) return {};
    // The cap at 1e9 comes before the rounding, so llround cannot leave its range. An input of
    // 123.5 gives 124.
    const long long k = x < 0.0f ? 0 : std::llround(std::min(static_cast<double>(x), 1e9));
    return std::to_string(k) + " \u00B5s";
}

void fillSystemValues(const QvBenchPoll& poll, std::vector<std::string>& values) {
    // The strings are reused from call to call; the vector is rebuilt only when its length is
    // wrong, and without timing the five entries stay but are emptied.
    if (values.size() != 5) values.assign(5, std::string());
    if (poll.costCount > 0 && poll.budgetMicros > 0.0f) {
        // Percentiles and load come from the latch so that they hold still to be read; budget and
        // overrun count are taken directly from the poll.
        values[0] = micros(poll.latch.costP50);
        values[1] = micros(poll.latch.costP99);
        values[2] = micros(poll.budgetMicros);
        values[3] = QvBenchLabels::tenths(poll.latch.cpuPercent) + " %";
        values[4] = std::to_string(poll.overBudget);
    } else {
        for (std::string& v : values) v.clear();
    }
}

std::string sampleRateText(double hz) {
    // Written as a negated comparison so that NaN is rejected as well.
    if (!(hz > 0.0)) return {};
    return QvBenchLabels::tenths(static_cast<float>(hz / 1000.0)) + " kHz";
}

std::string blockText(int frames) { return frames >= 1 ? std::to_string(frames) + " smp" : std::string(); }

std::string engineModeName(int mode) {
    if (mode >= 0 && mode <= 3) return std::string(engineModeNames[static_cast<std::size_t>(mode)]);
    return "MODE " + std::to_string(mode);
}

const std::array<HeaderX, 7>& headerX() {
    // The lambda runs once, on the first call, and the static storage keeps the returned reference
    // valid.
    static const std::array<HeaderX, 7> xs = [] {
        std::array<HeaderX, 7> out{};
        double x = 400;
        for (std::size_t i = 0; i < headerItems.size(); ++i) {
            // A key takes 5.4 points a character and a value 6. "SR" is thus 10.8 wide: its key
            // sits at 400, its value at 416.8, and the next key at 416.8 + 48 + 22 = 486.8.
            const double keyWidth = static_cast<double>(headerItems[i].key.size()) * 9 * 0.6;
            out[i] = {x, x + keyWidth + 6};
            x += keyWidth + 6 + headerItems[i].valueChars * 10 * 0.6 + 22;
        }
        return out;
    }();
    return xs;
}

} // namespace MirelumeApp::QvBenchFull
