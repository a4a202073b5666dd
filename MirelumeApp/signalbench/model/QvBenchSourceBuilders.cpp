/*
 * Builds the closures through which the bench polls a plug-in's engine. Input level, telemetry and
 * the auto-player mode cross the facade's port to the plug-in, mostly by way of `withPlugin`, so
 * they turn neutral after a detach. The patch readback, the modulation revision and the slot
 * summaries read the facade's own state, so they need only a living facade. The closures share
 * nothing but the weak reference, and each call locks it anew.
 */
#include "signalbench/model/QvBenchSourceBuilders.h"

#include "model/QvEngineFacade.h"
#include "modulation/model/QvModSlotSummary.h"

#include <algorithm>
#include <limits>

namespace MirelumeApp {

namespace {

using Weak = std::weak_ptr<QvEngineFacade>;

// Runs `call` with the port and the plug-in while the facade lives and its plug-in is attached,
// else gives `neutral`.
template <class R, class Call> R withPlugin(const Weak& weak, R neutral, Call&& call) {
    // The strong reference is held until `call` returns, so the facade cannot be destroyed between
    // the detach check and the end of the port call.
    const std::shared_ptr<QvEngineFacade> facade = weak.lock();
    if (!facade || facade->pluginDetached()) return neutral;
    return call(facade->port(), facade->attachedPlugin());
}

// Narrows a span length to the int the port takes. Without the clamp a length such as
// 3,000,000,000 would not fit; here it becomes 2,147,483,647 and the port is offered only that
// much of the span.
int spanCapacity(std::size_t size) {
    return static_cast<int>(std::min<std::size_t>(size, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

std::function<float()> benchInputLevel(const Weak& facade) {
    return [weak = facade] {
        return withPlugin(weak, 0.0f,
                          [](QvPluginPort& port, void* plugin) { return port.inputLevel(plugin); });
    };
}

QvBenchTelemetrySource benchTelemetrySource(const Weak& facade) {
    QvBenchTelemetrySource source;
    // Set whether or not the facade is still alive: it tells that a bridge was built, not that the
    // plug-in can be reached now.
    source.connected = true;
    source.setEnabled = [weak = facade](bool on) {
        // The same checks as `withPlugin`, written out because there is no result to give a
        // neutral value for. A switch that comes after the detach is dropped.
        const std::shared_ptr<QvEngineFacade> f = weak.lock();
        if (!f || f->pluginDetached()) return;
        f->port().setBenchTelemetryEnabled(f->attachedPlugin(), on);
    };
    source.drainMidi = [weak = facade](std::span<MidiActivityRecord> into) {
        if (into.empty()) return 0;
        return withPlugin(weak, 0, [&](QvPluginPort& port, void* plugin) {
            return port.drainMidiActivity(plugin, into.data(), spanCapacity(into.size()));
        });
    };
    source.midiDropped = [weak = facade] {
        return withPlugin(weak, std::uint64_t{0},
                          [](QvPluginPort& port, void* plugin) { return port.midiActivityDropped(plugin); });
    };
    source.drainCosts = [weak = facade](std::uint64_t& cursor, std::span<std::int32_t> into) {
        // On this path and on the neutral one the cursor is left where it was, so a later drain
        // goes on from the same position.
        if (into.empty()) return 0;
        return withPlugin(weak, 0, [&](QvPluginPort& port, void* plugin) {
            return port.perfDrainBlockCosts(plugin, &cursor, into.data(), spanCapacity(into.size()));
        });
    };
    source.blockStats = [weak = facade] {
        return withPlugin(weak, QvBenchBlockStats{}, [](QvPluginPort& port, void* plugin) {
            // Zeroed first, so a value the port does not write reads as 0.
            std::uint64_t blocks = 0, over = 0;
            double rate = 0.0;
            std::int32_t frames = 0;
            port.perfBlockStats(plugin, &blocks, &over, &rate, &frames);
            // Filled by position: the order must stay that of the members of `QvBenchBlockStats`.
            return QvBenchBlockStats{blocks, over, rate, frames};
        });
    };
    return source;
}

QvBenchPluginSource benchPluginSource(const Weak& facade) {
    QvBenchPluginSource source;
    source.readback = [weak = facade] {
        // Only the facade's life matters here, since the patch values are its own; the detach is
        // not looked at.
        const std::shared_ptr<QvEngineFacade> f = weak.lock();
        if (!f) return QvBenchReadback::empty();
        // A copy: the patch may change while the readback is read.
        const OrvaneKit::OrvanePresetParams p = f->patch().params.get();
        // Copied member by member. A member added to `QvBenchReadback` keeps its default until it
        // gets a line here.
        QvBenchReadback r;
        r.exciterMode = p.exciterMode;
        r.resonatorModel = p.resonatorModel;
        r.resonatorStructure = p.resonatorStructure;
        r.parallelMode = p.parallelMode;
        r.droneLevel = p.droneLevel;
        r.droneDetune = p.droneDetune;
        r.voiceWidth = p.voiceWidth;
        r.cloudDensity = p.cloudDensity;
        r.cloudFeedback = p.cloudFeedback;
        r.delayTime = p.delayTime;
        r.delayFeedback = p.delayFeedback;
        r.delayMix = p.delayMix;
        r.delaySync = p.delaySync;
        r.reverbSize = p.reverbSize;
        r.reverbDamping = p.reverbDamping;
        r.reverbMix = p.reverbMix;
        return r;
    };
    source.autoMode = [weak = facade] {
        return withPlugin(weak, std::optional<std::int32_t>{},
                          [](QvPluginPort& port, void* plugin) -> std::optional<std::int32_t> {
                              // Unlike the other closures, this one stops a null plug-in before
                              // the port and gives no mode.
                              if (!plugin) return std::nullopt;
                              int mode = 0;
                              // The port fills these along with the mode; they are not passed on.
                              float lock = 0.0f, probability = 0.0f, depth = 0.0f;
                              if (!port.getAutoShadow(plugin, &mode, &lock, &probability, &depth))
                                  return std::nullopt;
                              return mode;
                          });
    };
    return source;
}

QvBenchModSlotInfo benchSlotInfo(const std::vector<OrvaneKit::OrvaneModSlot>& slots, int index) {
    // The negative test comes first because the cast would turn -1 into a huge index. With eight
    // slots, index 8 gives the default summary: off, without routes.
    if (index < 0 || static_cast<std::size_t>(index) >= slots.size()) return {};
    const OrvaneKit::OrvaneModSlot& slot = slots[static_cast<std::size_t>(index)];
    QvBenchModSlotInfo info;
    // Mapped case by case, so the two enums need not share their raw values. A type outside the
    // three cases leaves the default, off.
    switch (slot.type) {
        case OrvaneKit::OrvaneModSlot::Kind::off:
            info.kind = QvBenchModSlotInfo::Kind::off;
            break;
        case OrvaneKit::OrvaneModSlot::Kind::lfo:
            info.kind = QvBenchModSlotInfo::Kind::lfo;
            break;
        case OrvaneKit::OrvaneModSlot::Kind::euclid:
            info.kind = QvBenchModSlotInfo::Kind::euclid;
            break;
    }
    info.bipolar = slot.bipolar;
    info.shape = slot.shape;
    info.hits = slot.euHits;
    info.steps = slot.euSteps;
    info.routeCount = static_cast<int>(slot.routes.size());
    if (info.kind != QvBenchModSlotInfo::Kind::off) info.rateLabel = QvModSlotSummary::rate(slot);
    info.routeTargets.reserve(slot.routes.size());
    info.routeDepths.reserve(slot.routes.size());
    // Both lists grow together: entry i of each belongs to the same route, and both end up
    // `routeCount` long.
    for (const OrvaneKit::OrvaneModRoute& route : slot.routes) {
        info.routeTargets.push_back(static_cast<int>(route.target));
        info.routeDepths.push_back(route.depth);
    }
    return info;
}

QvBenchModSource benchModSource(const Weak& facade) {
    QvBenchModSource source;
    source.revision = [weak = facade]() -> std::int64_t {
        const std::shared_ptr<QvEngineFacade> f = weak.lock();
        return f ? f->modRevision.get() : -1;
    };
    source.info = [weak = facade](int slot) {
        const std::shared_ptr<QvEngineFacade> f = weak.lock();
        if (!f) return QvBenchModSlotInfo{};
        // The summary owns its text and lists, so it stays valid after the strong reference taken
        // here is released.
        return benchSlotInfo(f->patch().params.get().modSlots, slot);
    };
    return source;
}

} // namespace MirelumeApp
