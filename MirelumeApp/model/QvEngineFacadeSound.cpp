// Whole-patch and multi-field operations: presets and factory presets, the eight modulation
// slots and their routes, the tuning copied into the patch, and the auto-player kept in step with
// the host's parameters and the plug-in's shadows.
#include "model/QvEngineFacade.h"

#include "model/OrvaneModRouting.h"
#include "model/QvAutoInstanceState.h"
#include "model/QvInstanceAutoSeed.h"

#include <OrvaneKit/CloudModesDistribution.h>

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

using OrvaneKit::AutoConfig;
using OrvaneKit::OrvaneModSlot;
using OrvaneKit::OrvanePresetParams;

namespace {

// A float that is NaN never equals anything, itself included, so loadPreset routes such a field
// each time. Values of different kinds are always different.
bool sameForHost(const QvRoutedValue& a, const QvRoutedValue& b) {
    if (a.kind() != b.kind()) return false;
    if (a.kind() == QvRoutedValue::Kind::floatValue) {
        const float x = *a.asFloat();
        const float y = *b.asFloat();
        return !std::isnan(x) && !std::isnan(y) && !(x < y) && !(y < x);
    }
    return a == b;
}

} // namespace

// ---- presets ----

void QvEngineFacade::loadPreset(OrvanePresetParams params) {
    // The engine gets the whole patch first, which also covers fields the host has no parameter
    // for. The loop below then routes just the automatable fields that differ. It needs
    // lastParams_ to hold the previous state still, so that member is replaced only after the
    // loop.
    OrvaneKit::OrvanePatch::apply(params, *engine_, OrvaneKit::CloudModesDistribution::engineVisible(),
                                  OrvaneKit::CloudModesDistribution::tapeVisible());
    // The host follows every automatable field that changed.
    for (const QvParamField field : automatableFields()) {
        QvRoutedValue next = extract(field, params);
        if (sameForHost(next, extract(field, lastParams_))) continue;
        router_->route(field, next, params);
    }
    port_.setExciterSlotBKindShadow(plugin(), static_cast<int>(params.exciterSlotBKind));
    port_.setExciterSlotAKindShadow(plugin(), static_cast<int>(params.exciterSlotAKind));
    // Must come before the patch is published: with the old values still here, diffAndPush would
    // find every changed field again and route it a second time.
    lastParams_ = params;
    patch_->params.set(std::move(params)); // its publication routes nothing and republishes the document
    // Forgets the kinds remembered for the previous preset's slots, so that switching a slot on
    // later cannot revive one of them.
    rememberedModKind_.fill(std::nullopt);
    modRevision.set(modRevision.get() + 1);
    refreshSnapshot();
    scheduleReseed();
}

// ---- modulation slots ----

void QvEngineFacade::writeSlot(int index, OrvaneModSlot slot) {
    // An off slot does not overwrite the remembered kind, which is what lets setModSlotEnabled and
    // toggleModRoute bring the former kind back. The index is used unchecked here, so callers must
    // have limited it to 0 up to kModSlotCount - 1.
    if (slot.type != OrvaneModSlot::Kind::off)
        rememberedModKind_[static_cast<std::size_t>(index)] = slot.type;
    patch_->edit([index, &slot](OrvanePresetParams& p) {
        // Writing slot 5 into a patch with three slots grows the list to six, with slots 3 and 4
        // default-made.
        if (static_cast<std::size_t>(index) >= p.modSlots.size())
            p.modSlots.resize(static_cast<std::size_t>(index) + 1);
        p.modSlots[static_cast<std::size_t>(index)] = slot;
    });
    engine_->setModSlot(index, slot);
    modRevision.set(modRevision.get() + 1);
}

void QvEngineFacade::setModSlot(int index, OrvaneModSlot slot) {
    if (index < 0 || index >= kModSlotCount) return;
    writeSlot(index, std::move(slot));
}

// Switching off stores the slot's kind and sets it to off, keeping its other settings; switching
// on puts the stored kind back, or lfo if none was stored. A slot already in the wanted state
// returns early, without an edit or a new revision.
void QvEngineFacade::setModSlotEnabled(int index, bool enabled) {
    const auto& slots = patch_->params.get().modSlots;
    if (index < 0 || index >= kModSlotCount || static_cast<std::size_t>(index) >= slots.size()) return;
    OrvaneModSlot slot = slots[static_cast<std::size_t>(index)];
    auto& remembered = rememberedModKind_[static_cast<std::size_t>(index)];
    if (enabled) {
        if (slot.type != OrvaneModSlot::Kind::off) return;
        slot.type = remembered.value_or(OrvaneModSlot::Kind::lfo);
    } else {
        if (slot.type == OrvaneModSlot::Kind::off) return;
        remembered = slot.type;
        slot.type = OrvaneModSlot::Kind::off;
    }
    writeSlot(index, std::move(slot));
}

void QvEngineFacade::toggleModRoute(OrvaneKit::OrvaneModTarget target, int slotIndex) {
    const auto& slots = patch_->params.get().modSlots;
    if (slotIndex < 0 || static_cast<std::size_t>(slotIndex) >= slots.size()) return;
    const OrvaneModSlot before = slots[static_cast<std::size_t>(slotIndex)];
    // toggleRoute's result is a separate list; the patch changes only through writeSlot at the
    // end. An unchanged slot means the toggle was refused, and nothing is written.
    const auto changed = OrvaneModRouting::toggleRoute(target, slots, slotIndex);
    OrvaneModSlot after = changed[static_cast<std::size_t>(slotIndex)];
    if (after == before) return; // a fifth route
    // A route given to a silent slot with nothing routed wakes the slot with its former kind.
    if (after.routes.size() > before.routes.size() && before.type == OrvaneModSlot::Kind::off &&
        before.routes.empty() && slotIndex < kModSlotCount) {
        // A slot that is off with no routes and gains its first one takes its remembered kind, or
        // lfo. A slot that is off but already has a route stays off when a second is added.
        after.type =
            rememberedModKind_[static_cast<std::size_t>(slotIndex)].value_or(OrvaneModSlot::Kind::lfo);
    }
    // The first check limits the index only by the patch's own list, which can be longer than
    // kModSlotCount, while writeSlot needs an index below that count.
    if (slotIndex >= kModSlotCount) return;
    writeSlot(slotIndex, std::move(after));
}

void QvEngineFacade::removeAllModRoutes(OrvaneKit::OrvaneModTarget onto) {
    // Taken by value because writeSlot edits the patch inside the loop, and the comparison needs
    // the slots as they were at the start. The smallest of the three counts keeps the index valid
    // for both lists and for writeSlot.
    const std::vector<OrvaneModSlot> before = patch_->params.get().modSlots;
    const auto after = OrvaneModRouting::removeAllRoutes(onto, before);
    const std::size_t count =
        std::min({before.size(), after.size(), static_cast<std::size_t>(kModSlotCount)});
    for (std::size_t i = 0; i < count; ++i)
        if (!(after[i] == before[i])) writeSlot(static_cast<int>(i), after[i]);
}

void QvEngineFacade::requestModEdit(int slot) {
    QvModOverlayState state = modOverlayState.get();
    // A slot out of range keeps the earlier selection, yet the request still goes out. The overlay
    // state is set before the counter, so an observer of the counter already sees the new
    // selection.
    if (slot >= 0 && slot < kModSlotCount) state.selectedSlot = slot;
    modOverlayState.set(state);
    modEditRequest.set(modEditRequest.get() + 1);
}

// ---- tuning ----

void QvEngineFacade::syncTuningToPatch() {
    // One reading of the tuning model feeds both the patch and the preferences, so the two agree.
    // The flag is edited in first, so the patch already carries it when the tuning fields follow
    // one by one.
    const TuningModel::PersistenceFields fields = tuningModel_->hostPersistenceFields();
    patch_->edit([](OrvanePresetParams& p) { p.hasHostTuningState = true; });
    patch_->edit([&](OrvanePresetParams& p) { p.tuningBankName = fields.bankName; });
    patch_->edit([&](OrvanePresetParams& p) { p.tuningCustomSclName = fields.customScaleName; });
    patch_->edit([&](OrvanePresetParams& p) { p.tuningCustomSclText = fields.customScaleText; });
    patch_->edit([&](OrvanePresetParams& p) { p.tuningRefA4 = fields.referenceA4; });
    QvTuningPrefs::setBank(fields.bankName, *editorPrefs_);
    QvTuningPrefs::setCustomName(fields.customScaleName, *editorPrefs_);
    QvTuningPrefs::setCustomText(fields.customScaleText, *editorPrefs_);
    QvTuningPrefs::setRefA4(fields.referenceA4, *editorPrefs_);
}

// ---- auto-player ----

void QvEngineFacade::writeAutoHostParams(const AutoConfig& from, const AutoConfig& to,
                                         const std::optional<std::vector<int>>& onlyIndices) {
    for (const auto& [index, plain] : QvAutoInstanceState::hostWrites(from, to)) {
        if (onlyIndices && std::find(onlyIndices->begin(), onlyIndices->end(), index) == onlyIndices->end())
            continue;
        if (!range_) continue;
        const auto [minimum, maximum] = range_(index);
        // Written as a negated comparison so that a NaN bound is skipped along with an empty or
        // reversed range, which leaves no span to normalize over.
        if (!(maximum > minimum)) continue;
        store_->insertActive(index);
        // Each value gets its own complete begin, send and end, so no host bracket stays open
        // between parameters.
        store_->begin(index);
        store_->send(index, normalized(index, plain));
        store_->removeActive(index);
        store_->end(index);
    }
}

void QvEngineFacade::configSink(const AutoConfig& config) {
    const AutoConfig old = lastAutoConfig_;
    // Replaced before anything is written to the host, so a sink call set off by those writes
    // would compare against the new configuration and not repeat the same differences.
    lastAutoConfig_ = config;
    // While a host change is being applied the flag is up and nothing is written back, which would
    // otherwise echo the host's own edit.
    if (!applyingHostAuto_) writeAutoHostParams(old, config);
    if (void* const p = plugin()) {
        // The new configuration's own lock: the host may apply the lock edit just sent later, so
        // reading its parameter back here would store the old one.
        port_.setAutoShadow(p, QvAutoInstanceState::code(config.mode), config.lock, config.probability,
                            autoDriver_->movementDepth());
        if (config.gateFraction != old.gateFraction)
            port_.setAutoGate(p, static_cast<float>(config.gateFraction));
        // The jitter is a 64-bit number and the port takes an int, so it is clamped before the
        // cast: 3000000000 is sent as 2147483647 instead of wrapping.
        if (config.velocityJitter != old.velocityJitter)
            port_.setAutoAccent(
                p, static_cast<int>(std::clamp<std::int64_t>(config.velocityJitter, INT32_MIN, INT32_MAX)));
    }
    // The hosted edition does not store this in the preferences, and startScriptedAutoPlay raises
    // suppressAutoPersist_ so that its settings do not replace the user's stored ones.
    if (!isHostedFormat_ && !suppressAutoPersist_) QvAutoPrefs::store(config, *editorPrefs_);
}

void QvEngineFacade::movementDepthSink(float depth) {
    if (void* const p = plugin()) {
        // The configuration's lock, as in the configuration sink: the host's lock parameter may
        // not have taken an edit sent just before.
        const AutoConfig& config = autoDriver_->config();
        port_.setAutoShadow(p, QvAutoInstanceState::code(config.mode), config.lock, config.probability,
                            depth);
    }
    if (!isHostedFormat_ && !suppressAutoPersist_) QvAutoPrefs::storeMovementDepth(depth, *editorPrefs_);
}

void QvEngineFacade::applyHostAuto(int index, double plain) {
    auto next = QvAutoInstanceState::applying(index, plain, autoDriver_->config());
    // No configuration comes back when the value cannot be applied, and the driver is then left
    // untouched.
    if (!next) return;
    applyingHostAuto_ = true;
    // The driver publishes the configuration (the sink runs without writing back to the host),
    // then stores and pushes it.
    autoDriver_->setConfig(std::move(*next));
    applyingHostAuto_ = false;
}

void QvEngineFacade::reseedAutoFromPlugin() {
    const QvInstanceAutoSeed seed = instanceAutoSeed(&port_, plugin(), *editorPrefs_);
    applyingHostAuto_ = true;
    // Each setter runs only on a real difference. The flag covers both calls, so values that came
    // from the plug-in are not written to the host as new edits.
    if (!(autoDriver_->config() == seed.config)) autoDriver_->setConfig(seed.config);
    if (autoDriver_->movementDepth() != seed.movementDepth) autoDriver_->setMovementDepth(seed.movementDepth);
    applyingHostAuto_ = false;
}

} // namespace MirelumeApp
