#pragma once
// The plug-in's editor delegate as the editor's view controller sees it: host edit brackets from
// the editor, the plain range and default of a host parameter, and the host's parameter changes
// coming back. In the products it is the plug-in object's own delegate; tests give a fake.
namespace MirelumeApp {

// Receives the host's parameter changes, from any thread (the receiver moves them to the main
// thread itself). The value is normalised to 0..1, stepped parameters already rounded.
class QvHostChangeReceiver {
public:
    virtual ~QvHostChangeReceiver() = default;
    virtual void hostParamChanged(int index, double normalized) = 0;
};

class QvEditorDelegate {
public:
    virtual ~QvEditorDelegate() = default;

    // Main thread.
    virtual void beginInformHostOfParamChangeFromUI(int index) = 0;
    virtual void sendParameterValueFromUI(int index, double normalized) = 0;
    virtual void endInformHostOfParamChangeFromUI(int index) = 0;
    // Plain values.
    virtual double getParameterMin(int index) = 0;
    virtual double getParameterMax(int index) = 0;
    virtual double getParameterDefault(int index) = 0;

    // The one receiver of host changes; null detaches, and returns only once no call to the
    // previous receiver is in progress.
    virtual void setHostChangeReceiver(QvHostChangeReceiver* receiver) = 0;
};

} // namespace MirelumeApp
