#pragma once
// The plug-in object's editor delegate as the view controller reaches it: the host edit brackets,
// parameter ranges and defaults of iplug's plug-in base, and the controller attached as the
// plug-in's editor receiver for host changes.
#include "model/QvEditorDelegate.h"

#include <iplug/IPlugHooks.h>

#include <atomic>

namespace iplug {
class IPluginBase;
}

namespace MirelumeApp {

class IPlugEditorDelegate final : public QvEditorDelegate, private iplug::IEditorReceiver {
public:
    explicit IPlugEditorDelegate(iplug::IPluginBase& plugin) : plugin_(plugin) {}
    ~IPlugEditorDelegate() override { setHostChangeReceiver(nullptr); }

    void beginInformHostOfParamChangeFromUI(int index) override;
    void sendParameterValueFromUI(int index, double normalized) override;
    void endInformHostOfParamChangeFromUI(int index) override;
    double getParameterMin(int index) override;
    double getParameterMax(int index) override;
    double getParameterDefault(int index) override;
    void setHostChangeReceiver(QvHostChangeReceiver* receiver) override;

private:
    // iplug::IEditorReceiver, any thread.
    void OnParamChangeUI(int paramIdx, double normalizedValue) override;
    // Values the plug-in set itself (controllers mirrored into parameters, every value as the
    // editor opens) reach the editor as a host's change does, so its controls show them.
    void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override;

    iplug::IPluginBase& plugin_;
    std::atomic<QvHostChangeReceiver*> receiver_{nullptr};
};

} // namespace MirelumeApp
