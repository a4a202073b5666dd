#pragma once
// The folder of the user's own presets, shared by the application and the effect edition:
// `$XDG_DATA_HOME/Mirelume/Presets` (by default `~/.local/share/Mirelume/Presets`). It lists the
// folder for the editor's preset name model; the preset browser reads and writes the same folder
// through a kit preset store given `defaultDirectory` as its folder. Main thread only.
#include <OrvaneKit/KitError.h>
#include <OrvaneKit/OrvanePresetStore.h>

#include <filesystem>
#include <string>
#include <vector>

namespace MirelumeApp {

class QvPresetBrowserStore {
public:
    using DirectoryProvider = OrvaneKit::OrvanePresetStore::DirectoryProvider;

    // Without a provider the folder is `defaultDirectory()`.
    explicit QvPresetBrowserStore(DirectoryProvider directoryProvider = {});

    // The product's data folder (created when missing) with "Presets" appended; the "Presets"
    // folder itself is not made here. Fails when there is no home folder or the data folder
    // cannot be made.
    static OrvaneKit::Expected<std::filesystem::path> defaultDirectory();

    // The provider's folder, made with every missing parent when nothing exists at its path.
    OrvaneKit::Expected<std::filesystem::path> presetsDirectory() const;

    // The names of the "<name>.json" entries (the extension in lower case exactly; folders count
    // too) without the extension, in the kit's display order (case never decides; names that
    // compare equal keep the folder's order). Any failure gives the empty list.
    std::vector<std::string> list() const;

    // A kit preset store over its own default folder; nothing here uses it.
    const OrvaneKit::OrvanePresetStore& codec() const { return codec_; }

private:
    OrvaneKit::OrvanePresetStore codec_;
    DirectoryProvider directoryProvider_;
};

} // namespace MirelumeApp
