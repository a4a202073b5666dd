#pragma once
// The slot rail's rules without its widgets: what each row shows of the stored slot, what its
// switch writes, and the BREATHE row's readouts and dimming. Every read is of the patch, every
// write goes through the facade (or the auto-player driver), so the rail never holds a value the
// patch does not.
#include "model/OvTheme.h"

#include <OrvaneKit/OrvaneModSlot.h>

#include <string>

namespace MirelumeApp {

class AutoPlayerDriver;
class QvEngineFacade;

namespace QvModRailRules {

inline constexpr double kRailWidth = 260.0;
inline constexpr double kMiniatureWidth = 54.0;
inline constexpr double kMiniatureHeight = 22.0;

// Slot i of the patch, read (a default slot for an index the patch does not hold) and written
// through `setModSlot`: the rail's two-way slot binding.
OrvaneKit::OrvaneModSlot slot(const QvEngineFacade& facade, int index);
void writeSlot(QvEngineFacade& facade, int index, OrvaneKit::OrvaneModSlot slot);

// "1" … "8".
std::string number(int index);
std::string rowIdentifier(int index);
std::string toggleIdentifier(int index);
// inkPrimary while the slot is on and drives a target, inkDim otherwise.
OvRgb summaryColour(const OrvaneKit::OrvaneModSlot& slot);
bool switchOn(const OrvaneKit::OrvaneModSlot& slot);
// The row switch: off remembering the kind, or on again with it (an LFO when it never had one).
void setEnabled(QvEngineFacade& facade, int index, bool on);

} // namespace QvModRailRules

namespace QvModBreatheRules {

inline constexpr double kDimmedOpacity = 0.4;
inline constexpr float kDefaultDepth = 0.25f;
inline const std::string kCaption = "Slow drift on five parameters. Always the same five.";

// The depth row stays usable when dimmed.
double depthRowOpacity(bool movementOn);
// "%.0f%%" of depth × 100.
std::string depthText(float depth);
void setOn(AutoPlayerDriver& driver, bool on);
void setDepth(AutoPlayerDriver& driver, float depth);

} // namespace QvModBreatheRules

} // namespace MirelumeApp
