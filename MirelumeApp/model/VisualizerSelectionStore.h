#pragma once
// Which visualizer skin the editor shows and which skins the picker may offer. One per editor
// window; only the selected skin is kept, under "viz.selectedSkin" in the preferences it is given.
// Observable, main thread only.
#include "OrvaneKit/VisualizerSkinID.h"
#include "OrvaneKit/viz/VisualizerCatalog.h"

#include <foundation/PreferenceSuite.h>
#include <foundation/Published.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace MirelumeApp {

class VisualizerSelectionStore : public foundation::ObservableObject {
public:
    static constexpr const char* kSelectedKey = "viz.selectedSkin";
    // Whether this device can draw the obsidian-bloom skin; none answers true.
    using ObsidianBloomGate = std::function<bool()>;

    // Restores `selected` from `defaults` (exact raw values only, else `cloud`) without writing it
    // back; nothing is written until the first assignment.
    explicit VisualizerSelectionStore(std::shared_ptr<foundation::PreferenceSuite> defaults,
                                      ObsidianBloomGate obsidianBloomSupported = {});

    // Every assignment is stored, an unchanged value too.
    foundation::Published<OrvaneKit::VisualizerSkinID> selected;
    // Offer skins without a renderer of their own as well (the picker marks them).
    foundation::Published<bool> showsUnimplemented{this, false};
    // Unimplemented skins offered anyway, without a mark.
    foundation::Published<std::set<OrvaneKit::VisualizerSkinID>> additionallyVisible{this};

    const std::shared_ptr<foundation::PreferenceSuite>& defaults() const { return defaults_; }

    // Selects and stores the skin; always true.
    bool select(OrvaneKit::VisualizerSkinID skin);

    // The catalogue rows the picker may offer, in catalogue order, worked out at every call.
    std::vector<OrvaneKit::VisualizerSkinInfo> visibleSkins() const;

private:
    static OrvaneKit::VisualizerSkinID restore(const foundation::PreferenceSuite* defaults);

    std::shared_ptr<foundation::PreferenceSuite> defaults_;
    ObsidianBloomGate obsidianBloomSupported_;
    foundation::Subscription persisting_;
};

} // namespace MirelumeApp
