#pragma once
// Sends one changed patch field where it belongs: a field with a host parameter to the host as a
// begin / send / end bracket (one bracket per gesture while a gesture scope is open), every other
// field straight into the engine, with the exciter mode and slot kinds also copied into the
// plug-in's shadows and a clock re-sweep after a tempo or tape change. The facade owns the router
// and everything it refers to.
#include "model/QvParamField.h"
#include "model/QvParamStore.h"
#include "model/QvPluginPort.h"
#include "model/QvRoutedValue.h"

#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePatch.h"

#include <array>
#include <functional>
#include <set>

namespace MirelumeApp {

class QvParamRouter {
public:
    // (host index, real value) -> normalised 0..1 on the host parameter's range.
    using Normalize = std::function<double(int, float)>;

    QvParamRouter(QvParamStore& store, OrvaneKit::OrvaneEngine& engine, Normalize normalize,
                  QvPluginPort& port, void* plugin, OrvaneKit::OrvanePatch& patch);

    // The fields after which the particle clock is swept again.
    static constexpr std::array<QvParamField, 4> tapeOrTempoFields{
        QvParamField::tempoBpm, QvParamField::bufferSync, QvParamField::bufferLengthSeconds,
        QvParamField::bufferSyncBeats};

    // Routes one changed field; `value` is its new value and `params` the patch that holds it.
    void route(QvParamField field, const QvRoutedValue& value, const OrvaneKit::OrvanePresetParams& params);
    // Ends every bracket the current gesture scope left open, in ascending index order.
    void closeGestureScope();

    bool gestureScopeOpen() const { return gestureScopeOpen_; }
    // Opening is the facade's (a pointer gesture began); only closeGestureScope closes.
    void openGestureScope() { gestureScopeOpen_ = true; }
    const std::set<int>& openBrackets() const { return openBrackets_; }

    void* plugin() const { return plugin_; }
    // Cleared when the plug-in detaches; the shadow calls then pass null, which the plug-in ignores.
    void setPlugin(void* plugin) { plugin_ = plugin; }

private:
    void routeToHost(QvParamField field, int index, const QvRoutedValue& value);
    void routeToEngine(QvParamField field, const OrvaneKit::OrvanePresetParams& params);

    QvParamStore& store_;
    OrvaneKit::OrvaneEngine& engine_;
    Normalize normalize_;
    QvPluginPort& port_;
    void* plugin_;
    OrvaneKit::OrvanePatch& patch_;
    bool gestureScopeOpen_ = false;
    std::set<int> openBrackets_;
};

// The normaliser the facade builds from a host parameter range: (value - min) / (max - min),
// clamped to 0..1, and 0 when the range is empty (max not above min) or the result is not a number.
double normalizeOnRange(float value, double minimum, double maximum);

} // namespace MirelumeApp
