/*
 * Passes the editor's edits and range queries straight to the plug-in, and the plug-in's value
 * reports back to a single receiver. Reports end in OnParamChangeUI, which loads the receiver
 * atomically, since they may come from another thread than the one that sets it.
 */
#include "shell/services/IPlugEditorDelegate.h"

#include <iplug/IPluginBase.h>

namespace MirelumeApp {

void IPlugEditorDelegate::beginInformHostOfParamChangeFromUI(int index) {
    plugin_.BeginInformHostOfParamChangeFromUI(index);
}

void IPlugEditorDelegate::sendParameterValueFromUI(int index, double normalized) {
    plugin_.SendParameterValueFromUI(index, normalized);
}

void IPlugEditorDelegate::endInformHostOfParamChangeFromUI(int index) {
    plugin_.EndInformHostOfParamChangeFromUI(index);
}

double IPlugEditorDelegate::getParameterMin(int index) { return plugin_.GetParamMin(index); }
double IPlugEditorDelegate::getParameterMax(int index) { return plugin_.GetParamMax(index); }
double IPlugEditorDelegate::getParameterDefault(int index) { return plugin_.GetParamDefault(index); }

void IPlugEditorDelegate::setHostChangeReceiver(QvHostChangeReceiver* receiver) {
    // The pointer is swapped before detaching, so a report that starts now finds the new receiver,
    // or none. Setting the same receiver again changes nothing.
    QvHostChangeReceiver* previous = receiver_.exchange(receiver);
    if (previous == receiver) return;
    // Detaching waits for a report in progress, so the previous receiver is free once this returns.
    if (previous) plugin_.DetachEditorReceiver(this);
    if (receiver) plugin_.AttachEditorReceiver(this);
}

void IPlugEditorDelegate::OnParamChangeUI(int paramIdx, double normalizedValue) {
    if (QvHostChangeReceiver* receiver = receiver_.load())
        receiver->hostParamChanged(paramIdx, normalizedValue);
}

void IPlugEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) {
    // The receiver takes normalized values, so a plain one is converted by its own parameter
    // first; an index without a parameter is dropped.
    if (!normalized) {
        const iplug::IParam* p = plugin_.GetParam(paramIdx);
        if (!p) return;
        value = p->ToNormalized(value);
    }
    OnParamChangeUI(paramIdx, value);
}

} // namespace MirelumeApp
