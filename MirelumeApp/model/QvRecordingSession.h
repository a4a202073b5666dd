#pragma once
// The take recording session the editor's root view owns, over the plug-in's recording push ring.
// Recording itself arrives with its own views; until then a session is never armed, so `stop`
// has nothing to end.
namespace MirelumeApp {

class QvRecordingSession {
public:
    explicit QvRecordingSession(void* recordingBuffer) : recordingBuffer_(recordingBuffer) {}

    void* recordingBuffer() const { return recordingBuffer_; }
    bool isArmed() const { return false; }
    // Ends an armed take; nothing when none is armed.
    void stop() { ++stopRequests_; }
    int stopRequests() const { return stopRequests_; }

private:
    void* recordingBuffer_;
    int stopRequests_ = 0;
};

// The video export session the studio layout offers; exporting arrives with its own views.
class QvExportSession {
public:
    QvExportSession() = default;
};

} // namespace MirelumeApp
