#pragma once
// The video export session the studio layout offers: where the last export went and why the last
// one failed. The exporter fills these in when it lands. Main thread only.
#include <foundation/Published.h>

#include <filesystem>
#include <optional>
#include <string>

namespace MirelumeApp {

class QvExportSession : public foundation::ObservableObject {
public:
    QvExportSession() = default;
    virtual ~QvExportSession() = default;

    foundation::Published<std::optional<std::filesystem::path>> lastExportURL{this, std::nullopt};
    foundation::Published<std::optional<std::string>> lastError{this, std::nullopt};
};

} // namespace MirelumeApp
