#pragma once
// What an editor view asks of the plug-in it shows. Everything here runs on the host's UI thread
// (the thread that attaches and removes views), never on the audio thread.
#include "vst3/Types.h"

namespace vst3 {

struct EditorSize {
    int32 width = 1280, height = 760;
    int32 minWidth = 1100, minHeight = 700;
    int32 maxWidth = 2560, maxHeight = 1600;
};

class EditorClient {
public:
    virtual EditorSize editorSize() const = 0;
    // Opens the plug-in's editor inside `container` (the view toolkit's widget); false when the
    // plug-in has no editor to show, and the view shows its placeholder instead.
    virtual bool openEditor(void* container) = 0;
    virtual void closeEditor() = 0;
    // The host gave the view a new size.
    virtual void editorResized(int32 width, int32 height) = 0;
    // Work the plug-in does on the UI thread (its main queue and idle timer), from the host's loop.
    virtual void runMainThreadWork() = 0;
    // Called after runMainThreadWork at the end of each turn of the host's loop: the place where
    // notifications for the host that waited (edits, restarts) are delivered.
    virtual void deliverToHost() {}

protected:
    ~EditorClient() = default;
};

} // namespace vst3
