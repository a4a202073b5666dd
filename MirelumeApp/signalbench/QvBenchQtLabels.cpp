/*
 * Converts the model's label vectors to QStrings once, in a static Tables object, and hands out
 * references into it that last until static destruction at exit. A numeric lookup asks the model
 * for its label, turns that label's address into an index and reads the parallel QString vector at
 * the same index, so both sides must keep one order and length. Note names skip that step and are
 * indexed by note number.
 */
#include "signalbench/QvBenchQtLabels.h"

#include "signalbench/model/QvBenchLabels.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace MirelumeApp::QvBenchQtLabels {

namespace {

struct Tables {
    std::vector<QString> ints, tenths, plusTenths, signed2, unit2, notes;
    QString missing = QString::fromUtf8(QvBenchLabels::kMissing);
    QString minusInfinity = QString::fromUtf8(QvBenchLabels::kMinusInfinity);

    Tables() {
        for (const std::string& s : QvBenchLabels::intLabels()) ints.push_back(QString::fromStdString(s));
        for (const std::string& s : QvBenchLabels::tenthsLabels()) {
            tenths.push_back(QString::fromStdString(s));
            // Pushed in the same pass as tenths, so one index serves both vectors.
            plusTenths.push_back(QLatin1Char('+') + tenths.back());
        }
        for (const std::string& s : QvBenchLabels::signed2Labels())
            signed2.push_back(QString::fromStdString(s));
        for (const std::string& s : QvBenchLabels::unit2Labels()) unit2.push_back(QString::fromStdString(s));
        for (const std::string& s : QvBenchLabels::noteNames()) notes.push_back(QString::fromStdString(s));
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

// The table index of a model label: where it sits in its table.
std::size_t indexIn(const std::string& label, const std::vector<std::string>& table) {
    // Holds only while label refers to an element of table itself; a copy of the string would give
    // a meaningless offset.
    return static_cast<std::size_t>(&label - table.data());
}

} // namespace

const QString& missing() { return tables().missing; }
const QString& minusInfinity() { return tables().minusInfinity; }

const QString& intLabel(long long n) {
    return tables().ints[indexIn(QvBenchLabels::intLabel(n), QvBenchLabels::intLabels())];
}

const QString& intLabelOf(float v) {
    if (!std::isfinite(v)) return missing();
    // Clamping before the cast keeps huge finite values in range: 1e20 becomes 300, while -2.5
    // rounds to -3.
    return intLabel(static_cast<long long>(std::round(std::clamp(v, -120.0f, 300.0f))));
}

const QString& tenths(float x) {
    if (!std::isfinite(x)) return missing();
    return tables().tenths[indexIn(QvBenchLabels::tenths(x), QvBenchLabels::tenthsLabels())];
}

const QString& dbLabel(float db) {
    // NaN and positive infinity end here as well; exactly -100 goes on to the table.
    if (!std::isfinite(db) || db < -100.0f) return minusInfinity();
    const std::size_t i = indexIn(QvBenchLabels::tenths(db), QvBenchLabels::tenthsLabels());
    return db >= 0.05f ? tables().plusTenths[i] : tables().tenths[i];
}

const QString& signed2(float x) {
    if (!std::isfinite(x)) return missing();
    return tables().signed2[indexIn(QvBenchLabels::signed2(x), QvBenchLabels::signed2Labels())];
}

const QString& unit2(float x) {
    if (!std::isfinite(x)) return missing();
    return tables().unit2[indexIn(QvBenchLabels::unit2(x), QvBenchLabels::unit2Labels())];
}

const QString& noteName(int note) {
    if (note < 0 || note > 127) return missing();
    return tables().notes[static_cast<std::size_t>(note)];
}

} // namespace MirelumeApp::QvBenchQtLabels
