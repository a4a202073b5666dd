/*
 * Holds the current skin, stores changes to it and can walk through a list of skins on a timer.
 * Changes made through the published skin reach one handler, which decides whether to write the
 * preference. The soak uses that same path, so its flag has to be set before the first tick for
 * its steps to stay out of the preferences. The request, claim and skin list of the process are
 * function-level statics shared by selections built with the default setup.
 */
#include "model/QvSkinSelection.h"

#include "model/QvSkinSeed.h"
#include "model/QvUIScriptRunner.h"
#include "model/QvVizHostSkins.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <utility>

namespace MirelumeApp {

using OrvaneKit::VisualizerSkinID;

namespace {

std::size_t positionOf(const std::vector<VisualizerSkinID>& list, VisualizerSkinID skin) {
    const auto found = std::ranges::find(list, skin);
    // A skin missing from the list counts as position 0, so a walk from it starts with the second
    // entry.
    return found == list.end() ? 0 : static_cast<std::size_t>(found - list.begin());
}

} // namespace

QvSoakRequest QvSoakRequest::fromEnvironment(const QvEnvironment& env) {
    QvSoakRequest request;
    if (const auto text = envValue(env, "QV_VIZ_SOAK"))
        request.switches = parseDecimalInteger(*text).value_or(0);
    std::optional<double> interval;
    if (const auto text = envValue(env, "QV_VIZ_SOAK_INTERVAL")) interval = parseDecimalNumber(*text);
    request.interval = boundedOutsideInterval(interval, 1.0);
    return request;
}

const QvSoakRequest& QvSkinSelection::processSoakRequest() {
    static const QvSoakRequest request = QvSoakRequest::fromEnvironment(processEnvironment());
    return request;
}

const std::shared_ptr<bool>& QvSkinSelection::processSoakClaim() {
    static const auto claim = std::make_shared<bool>(false);
    return claim;
}

const std::vector<VisualizerSkinID>& QvSkinSelection::processSoakSkins() {
    static const auto skins = soakSkinsOf(QvVizHostSkins::selectableSkins());
    return skins;
}

std::function<bool()> QvSkinSelection::defaultScripted() {
    return [] { return QvUIScriptRunner::scripted(); };
}

std::vector<VisualizerSkinID> QvSkinSelection::soakSkinsOf(const std::vector<VisualizerSkinID>& host) {
    std::vector<VisualizerSkinID> skins;
    std::ranges::copy_if(host, std::back_inserter(skins), [](VisualizerSkinID s) {
        return s != VisualizerSkinID::signalBench && s != VisualizerSkinID::vocalTract;
    });
    return skins;
}

VisualizerSkinID QvSkinSelection::startingSkin(const QvEnvironment& env,
                                               const foundation::PreferenceSuite* defaults,
                                               const std::vector<VisualizerSkinID>& available) {
    std::optional<VisualizerSkinID> persisted;
    if (defaults) {
        if (const auto raw = defaults->string(kSkinKey))
            persisted = OrvaneKit::fromRaw<VisualizerSkinID>(std::string_view(*raw));
    }
    return QvSkinSeed::resolve(env, persisted, available);
}

QvSkinSelection::QvSkinSelection(VisualizerSkinID initial, Setup setup)
    : skin(this, initial), setup_(std::move(setup)), previous_(initial),
      index_(positionOf(QvVizHostSkins::selectableSkins(), initial)) {
    if (!setup_.soakClaim) setup_.soakClaim = std::make_shared<bool>(false);
    changeHandling_ = skin.subscribe([this](const VisualizerSkinID& now) { changed(now); });
}

QvSkinSelection::~QvSkinSelection() { timer_.cancel(); }

void QvSkinSelection::changed(VisualizerSkinID now) {
    // The previous skin is updated before the early returns, so soak steps count as well: after a
    // soak, a choice is compared with the last skin shown.
    const VisualizerSkinID before = std::exchange(previous_, now);
    if (now == before || isSoaking_) return;
    if (setup_.scripted && setup_.scripted()) return;
    if (setup_.defaults) setup_.defaults->set(kSkinKey, std::string(OrvaneKit::rawValue(now)));
}

void QvSkinSelection::startSoakIfRequested() {
    // The claim is taken below and not given back by stop, so a finished or stopped soak still
    // blocks selections that share it.
    if (setup_.soak.switches < 1 || *setup_.soakClaim) return;
    if (timer_.active()) return;
    *setup_.soakClaim = true;
    isSoaking_ = true;
    remaining_ = setup_.soak.switches;
    // The constructor's index refers to the host's selectable list; the walk needs the position in
    // the soak list, which can be shorter.
    index_ = positionOf(setup_.soakSkins, skin.get());
    // The timer dies with the selection, so its job never outlives `this`.
    timer_ = foundation::MainQueue::main().startTimer(setup_.soak.interval, [this] { advance(); });
}

void QvSkinSelection::advance() {
    const auto& skins = setup_.soakSkins;
    if (remaining_ > 0 && !skins.empty()) {
        --remaining_;
        // The remainder wraps the walk: with three skins, index 2 goes to 0. With two switches
        // requested, the first two ticks change the skin and the third stops the timer.
        index_ = (index_ + 1) % skins.size();
        skin.set(skins[index_]);
        return;
    }
    stop();
}

void QvSkinSelection::stop() {
    timer_.cancel();
    isSoaking_ = false;
}

} // namespace MirelumeApp
