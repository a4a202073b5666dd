/*
 * Creates the host's Qt view, with a lambda that builds the placeholder under the parent widget it
 * receives.
 */
#include "MirelumeFXView.h"

#include "EditorPlaceholder.h"
#include "qtview/QtPlugView.h"

namespace mirelume::vst3fx {

vst3::IPlugView* makeEditorView(vst3::EditorClient& client, vst3::FUnknown* owner) {
    return vst3qt::QtPlugView::create(
        client, owner, [](QWidget* parent) { return new mirelume::view::EditorPlaceholder(parent); });
}

} // namespace mirelume::vst3fx
