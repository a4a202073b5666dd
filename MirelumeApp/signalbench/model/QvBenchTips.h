#pragma once
// The bench's tooltip texts: what a hovered thing is, where its numbers come from and the latched
// values it shows, built from a tooltip key and the poller's current state. UTF-8; lines joined with
// "\n". Numbers in fixed formats are written without the locale (ASCII point and hyphen); levels
// in dB take the labels' own minus sign. Built only when the key changes.
#include "signalbench/model/QvBenchTipKey.h"

#include <string>

namespace MirelumeApp::QvBenchTips {

// The text for `key`; empty for `none` and any target without one.
std::string text(const QvBenchTipKey& key, const QvBenchPoll& poll);

std::string stageText(QvBenchStage stage, const QvBenchPoll& poll);
// Tape head 0 ... 2's row of the compact timeline.
std::string headText(int head, const QvBenchPoll& poll);
// Modulation slot 0 ... 7.
std::string modText(int lane, const QvBenchPoll& poll);

// `value` with `decimals` places, "+" before non-negative values when `plus` (as "%+.*f" writes).
std::string fixed(double value, int decimals, bool plus = false);

} // namespace MirelumeApp::QvBenchTips
