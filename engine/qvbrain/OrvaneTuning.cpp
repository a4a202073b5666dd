#include "OrvaneTuning.h"

#include "RzScalaFile.h"
#include "ScalaLines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace qvbrain {

namespace {

constexpr int kMaxTableEntries = 64;
// Past 256 octaves every further degree lies outside the 128 MIDI notes and only repeats an
// end note, so larger counts change nothing but the cost (and would overflow).
constexpr int kMaxOctaves = 256;

int usableOctaves(int octaves) { return std::clamp(octaves, 1, kMaxOctaves); }

} // namespace

OrvaneTuning::OrvaneTuning() : handle_(orvt_tuning_create()) {}

OrvaneTuning::~OrvaneTuning() { orvt_tuning_destroy(handle_); }

// The degree count always follows the scale actually loaded, so note tables and ladders
// step through the same degrees as the frequency table.
void OrvaneTuning::followScaleDegrees() {
    degreesPerPeriod_ = std::clamp(orvt_tuning_degree_count(handle_), 1, rz::tuning::kMaxScaleDegrees);
}

void OrvaneTuning::selectEqualTemperament(int n) {
    orvt_tuning_set_equal_temperament(handle_, n);
    followScaleDegrees();
}

int OrvaneTuning::loadScala(const char* text) {
    const int result = orvt_tuning_load_scala(handle_, text);
    if (result == ORVT_SCALA_LOADED) followScaleDegrees();
    return result;
}

int OrvaneTuning::sclDegreeCount(const char* text) {
    const std::vector<rz::tuning::ScalaLine> lines = rz::tuning::scalaContentLines(text ? text : "");
    if (lines.size() < 2) return -1;
    const std::string_view line = lines[1].text;
    const std::string_view word = line.substr(0, line.find(' '));
    int count = 0;
    const auto [end, status] = std::from_chars(word.data(), word.data() + word.size(), count);
    return status == std::errc() && end == word.data() + word.size() ? count : -1;
}

void OrvaneTuning::setKey(int root, double hz) { orvt_tuning_set_key(handle_, root, hz); }

std::vector<float> OrvaneTuning::noteTable(int /*root*/, GlissScale scale, int octaves) const {
    const int o = usableOctaves(octaves);
    std::vector<float> notes;
    if (degreesPerPeriod_ == 12) {
        const std::vector<int>& steps = intervals(scale);
        const int n = static_cast<int>(steps.size());
        notes.reserve(static_cast<size_t>(o * n + 1));
        for (int i = 0; i <= o * n; ++i)
            notes.push_back(fractionalMidiForDegree(12 * (i / n) + steps[static_cast<size_t>(i % n)]));
        return notes;
    }
    const int count = std::clamp(degreesPerPeriod_ * o + 1, 2, kMaxTableEntries);
    notes.reserve(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) notes.push_back(fractionalMidiForDegree(k));
    return notes;
}

std::vector<float> OrvaneTuning::degreeLadder(int octaves) const {
    const int reach = degreesPerPeriod_ * usableOctaves(octaves);
    const float key = fractionalMidiForDegree(0);
    std::vector<float> offsets;
    offsets.reserve(static_cast<size_t>(2 * reach + 1));
    for (int k = -reach; k <= reach; ++k) offsets.push_back(fractionalMidiForDegree(k) - key);
    // Nearest the key first; of two equally far, the lower (it comes first) wins.
    std::stable_sort(offsets.begin(), offsets.end(),
                     [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    if (offsets.size() > kMaxTableEntries) offsets.resize(kMaxTableEntries);
    std::sort(offsets.begin(), offsets.end());
    return offsets;
}

float OrvaneTuning::fractionalMidiForDegree(int k) const {
    return orvt_tuning_fractional_midi_for_degree(handle_, k);
}

void OrvaneTuning::connectMTS() { orvt_tuning_connect_mts(handle_); }

void OrvaneTuning::disconnectMTS() { orvt_tuning_disconnect_mts(handle_); }

int OrvaneTuning::revision() const { return orvt_tuning_revision(handle_); }

} // namespace qvbrain
