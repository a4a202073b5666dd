#pragma once
// The stages' display names: the full layout's chain cards, and the opening lines of the stage
// tooltips (what the stage is and where its level comes from). UTF-8.
#include "signalbench/model/QvBenchStage.h"

namespace MirelumeApp::QvBenchStageNames {

const char* cardName(QvBenchStage stage);
const char* fullName(QvBenchStage stage);
const char* sourceDescription(QvBenchStage stage);

} // namespace MirelumeApp::QvBenchStageNames
