#include "model/QvPresetBrowserStore.h"

#include <foundation/Folders.h>

#include <system_error>
#include <utility>

namespace MirelumeApp {

namespace fs = std::filesystem;
using OrvaneKit::Expected;
using OrvaneKit::KitError;

QvPresetBrowserStore::QvPresetBrowserStore(DirectoryProvider directoryProvider)
    : directoryProvider_(directoryProvider ? std::move(directoryProvider)
                                           : DirectoryProvider(&defaultDirectory)) {}

Expected<fs::path> QvPresetBrowserStore::defaultDirectory() {
    const foundation::FolderPath data = foundation::Folders::data();
    if (!data) return OrvaneKit::kitFailure(KitError::Layer::directoryProvider, data.error);
    std::string error;
    if (!foundation::Folders::create(data.path, &error))
        return OrvaneKit::kitFailure(KitError::Layer::directoryProvider, error);
    return data.path / "Presets";
}

Expected<fs::path> QvPresetBrowserStore::presetsDirectory() const {
    Expected<fs::path> folder = directoryProvider_();
    if (!folder) return folder;
    std::error_code ec;
    if (!fs::exists(*folder, ec)) {
        // Nothing at the path (or it cannot be looked at): make it, parents included.
        std::string error;
        if (!foundation::Folders::create(*folder, &error))
            return OrvaneKit::kitFailure(KitError::Layer::systemCall, error);
    }
    return folder;
}

std::vector<std::string> QvPresetBrowserStore::list() const {
    // The kit's store lists by the same rule (exact ".json", folders included, display order), so
    // it is handed this store's folder, made here first as the rule for this folder asks.
    const Expected<fs::path> folder = presetsDirectory();
    if (!folder) return {};
    const OrvaneKit::OrvanePresetStore lister([path = *folder]() -> Expected<fs::path> { return path; });
    return lister.list();
}

} // namespace MirelumeApp
