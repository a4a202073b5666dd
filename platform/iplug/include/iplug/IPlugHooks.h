#pragma once
// The seams between a plug-in object and what surrounds it. Each is installed by the party that
// owns the other side: a host wrapper (or a test host) receives parameter reports, the editor
// receives parameter changes meant for its controls, and a host with a MIDI output takes the
// plug-in's outgoing messages.

#include "iplug/IMidi.h"

namespace iplug {

// The host side of parameter edits made by the plug-in or its editor. The application has no
// host to inform; a plug-in host (or a test) records the calls.
class IHostParamSink {
public:
    virtual ~IHostParamSink() = default;
    virtual void BeginInformHostOfParamChange(int paramIdx) = 0;
    virtual void InformHostOfParamChange(int paramIdx, double normalizedValue) = 0;
    virtual void EndInformHostOfParamChange(int paramIdx) = 0;
};

// The editor's end of the parameter traffic. OnParamChangeUI may arrive on any thread (the
// receiver moves it to its own); SendParameterValueFromDelegate comes from the main thread.
class IEditorReceiver {
public:
    virtual ~IEditorReceiver() = default;
    virtual void OnParamChangeUI(int paramIdx, double normalizedValue) = 0;
    virtual void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) = 0;
};

// A MIDI output that takes the plug-in's messages; called on the audio thread, so it must not
// block or allocate. Returns true when the message was taken.
class IMidiOutputSink {
public:
    virtual ~IMidiOutputSink() = default;
    virtual bool SendMidiMsg(const IMidiMsg& msg) = 0;
    virtual bool SendSysEx(const ISysEx& msg) = 0;
};

} // namespace iplug
