/*
 * Reads slots from the patch, forwards writes to the facade or the auto-player driver, and derives
 * a row's texts, colour and switch state from the slot it is given. No slot is cached here, so
 * each read reflects the patch at that moment.
 */
#include "modulation/model/QvModRailRules.h"

#include "model/AutoPlayerDriver.h"
#include "model/QvEngineFacade.h"
#include "modulation/model/QvModText.h"

namespace MirelumeApp {

using OrvaneKit::OrvaneModSlot;

namespace QvModRailRules {

OrvaneModSlot slot(const QvEngineFacade& facade, int index) {
    const auto& slots = facade.patch().params.get().modSlots;
    // Checks against the list's actual length. The result is a copy, so changing it has no effect
    // on the patch until it is written.
    if (index < 0 || static_cast<std::size_t>(index) >= slots.size()) return {};
    return slots[static_cast<std::size_t>(index)];
}

void writeSlot(QvEngineFacade& facade, int index, OrvaneModSlot slot) {
    facade.setModSlot(index, std::move(slot));
}

std::string number(int index) { return std::to_string(index + 1); }
// Identifiers count from 0 while the visible number counts from 1: index 0 is "1" but
// "qv-mod-slot-0".
std::string rowIdentifier(int index) { return "qv-mod-slot-" + std::to_string(index); }
std::string toggleIdentifier(int index) { return rowIdentifier(index) + "-toggle"; }

OvRgb summaryColour(const OrvaneModSlot& slot) {
    return slot.isActive() ? OvTheme::inkPrimary : OvTheme::inkDim;
}

// Looks at the kind alone, so a slot without targets can have its switch on while its summary
// stays dim.
bool switchOn(const OrvaneModSlot& slot) { return slot.type != OrvaneModSlot::Kind::off; }

void setEnabled(QvEngineFacade& facade, int index, bool on) { facade.setModSlotEnabled(index, on); }

} // namespace QvModRailRules

namespace QvModBreatheRules {

double depthRowOpacity(bool movementOn) { return movementOn ? 1.0 : kDimmedOpacity; }

std::string depthText(float depth) { return QvModText::percent(depth); }

void setOn(AutoPlayerDriver& driver, bool on) { driver.setMovementOn(on); }

void setDepth(AutoPlayerDriver& driver, float depth) { driver.setMovementDepth(depth); }

} // namespace QvModBreatheRules

} // namespace MirelumeApp
