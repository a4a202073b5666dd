#pragma once
// The label tables as Qt strings, converted once on first use, so a frame of the full layout hands
// the painter ready-made strings: no number is formatted or converted while a frame is drawn.
// Each routine answers exactly what its counterpart in QvBenchLabels answers.
#include <QString>

namespace MirelumeApp::QvBenchQtLabels {

const QString& missing();       // "—"
const QString& minusInfinity(); // "—∞"
// -120 ... 300, clamped.
const QString& intLabel(long long n);
// A float rounded half away from zero, then as intLabel; "—" when not finite.
const QString& intLabelOf(float v);
const QString& tenths(float x);
// Tenths of a level in dB with "+" from +0.05 up; "—∞" below -100 dB or when not finite.
const QString& dbLabel(float db);
// Hundredths with a sign, -9.99 ... +9.99 (zero as +0.00); "—" when not finite.
const QString& signed2(float x);
// Hundredths of 0 ... 1, clamped; "—" when not finite.
const QString& unit2(float x);
// "C4" for note 60; "—" outside 0 ... 127.
const QString& noteName(int note);

} // namespace MirelumeApp::QvBenchQtLabels
