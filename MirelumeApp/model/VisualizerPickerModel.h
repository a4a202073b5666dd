#pragma once
// What the visualizer picker shows and does, without the drawing: the header, the optional record
// row, the favourites group, the catalogue sections (the obsidian bloom only where the device can
// draw it), one row per skin with its marks, and the hi-res switch where this machine offers it.
// Taps select through the selection store and dismiss; stars only toggle the favourite.
// Main thread only.
#include "model/QvSkinSeed.h"
#include "model/VisualizerSelectionStore.h"

#include "OrvaneKit/OrvaneFavoritesStore.h"
#include "OrvaneKit/viz/VisualizerCatalog.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace MirelumeApp {

struct VisualizerPickerRow {
    OrvaneKit::VisualizerSkinID skin;
    std::string title;
    std::string blurb;
    std::vector<OrvaneKit::VisualizerColor> previewPalette;
    // Shown only because unimplemented skins are on (not merely additionally visible).
    bool wip = false;
    bool favorite = false;
    bool selected = false;

    // "star.fill" for a favourite, else "star".
    std::string starSymbol() const { return favorite ? "star.fill" : "star"; }
    // "Remove <title> from favorites" / "Add <title> to favorites".
    std::string starAccessibleLabel() const;
};

struct VisualizerPickerGroup {
    std::string title;
    std::string symbol; // "star.fill" for the favourites, empty for catalogue sections
    std::vector<VisualizerPickerRow> rows;
};

class VisualizerPickerModel {
public:
    static constexpr const char* kHeader = "Visualizer";
    static constexpr const char* kDone = "Done";
    static constexpr const char* kFavoritesTitle = "FAVORITES";
    static constexpr const char* kHiResTitle = "Hi-Res Visuals";
    static constexpr const char* kHiResSubtitle = "Sharper skins. Uses more battery.";

    // `obsidianBloomSupported` empty counts as supported (as the store's gate does).
    VisualizerPickerModel(VisualizerSelectionStore& store, OrvaneKit::OrvaneFavoritesStore& favorites,
                          VizHiResSetting& hiRes,
                          VisualizerSelectionStore::ObsidianBloomGate obsidianBloomSupported,
                          std::function<void()> dismiss, bool hasRecordRow = false);

    bool hasRecordRow() const { return hasRecordRow_; }
    // Favourites first (when any), then the catalogue sections that keep a row.
    std::vector<VisualizerPickerGroup> groups() const;
    bool showsHiResRow() const { return hiRes_.availableOnThisSurface(); }
    bool hiResOn() const { return hiResOn_; }
    // The row the list scrolls to when it appears (centred).
    OrvaneKit::VisualizerSkinID scrollTarget() const { return store_.selected.get(); }

    // A skin row: selects (the preference is written even for the selected skin) and dismisses.
    void tapRow(OrvaneKit::VisualizerSkinID skin);
    // A row's star: the favourite only; the picker stays open and the selection unchanged.
    void tapStar(OrvaneKit::VisualizerSkinID skin);
    void tapDone();
    // The hi-res switch: this run's setting and "viz.hiRes" at once.
    void setHiResOn(bool on);

private:
    VisualizerPickerRow row(const OrvaneKit::VisualizerSkinInfo& info) const;
    bool obsidianSupported() const;

    VisualizerSelectionStore& store_;
    OrvaneKit::OrvaneFavoritesStore& favorites_;
    VizHiResSetting& hiRes_;
    VisualizerSelectionStore::ObsidianBloomGate obsidianBloomSupported_;
    std::function<void()> dismiss_;
    bool hasRecordRow_;
    bool hiResOn_;
};

} // namespace MirelumeApp
