#pragma once
// The video export session the studio layout offers; exporting arrives with its own views.
namespace MirelumeApp {

class QvExportSession {
public:
    QvExportSession() = default;
};

} // namespace MirelumeApp
