#pragma once
// What the application host asks of the plug-in object it runs. The plug-in framework's
// application wrapper provides these; tests provide small stand-ins.
#include <cstddef>
#include <cstdint>

namespace iplug {

class AppHostedPlug {
public:
    virtual ~AppHostedPlug() = default;

    virtual int PluginVersion() const = 0;
    virtual void SetHost(const char* hostName, int version) = 0;
    virtual int NumInputChannels() const = 0;
    virtual int NumOutputChannels() const = 0;

    // Block size and sample rate for the stream about to start, then the plug-in's reset. Runs on
    // the thread that opens the stream, never on the audio thread.
    virtual void PrepareForStream(double sampleRate, int blockSize) = 0;
    virtual void OnParamReset() = 0;
    virtual void OnActivate(bool active) = 0;

    // Audio thread: delivers queued MIDI, then renders `frames` frames. Either list may be null.
    virtual void AppProcess(double** inputs, double** outputs, int frames) = 0;

    // MIDI library's thread (the only producer): false when the ring is full.
    virtual bool QueueMidiMessage(uint8_t status, uint8_t data1, uint8_t data2) = 0;
    virtual bool QueueSysEx(const uint8_t* bytes, size_t size) = 0;

    virtual bool OpenWindow(void* window) = 0;
    virtual void CloseWindow() = 0;
};

} // namespace iplug
