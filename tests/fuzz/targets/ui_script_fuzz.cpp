// A UI script and the soak variables as the environment gives them: any bytes. Parsing must keep
// only usable phases (finite non-negative waits, non-empty names, no separator inside a piece) and
// the soak interval must stay within its bounds whatever the text says.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/QvSkinSelection.h"
#include "model/QvUIScript.h"

using MirelumeApp::QvUIScriptPhase;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const QvUIScriptPhase& phase : MirelumeApp::QvUIScript::parse(text)) {
        switch (phase.kind) {
            case QvUIScriptPhase::Kind::wait:
                if (!std::isfinite(phase.seconds) || phase.seconds < 0.0) std::abort();
                break;
            case QvUIScriptPhase::Kind::skin:
            case QvUIScriptPhase::Kind::mark:
                if (phase.text.empty() || phase.text.find(';') != std::string::npos) std::abort();
                break;
            default:
                break;
        }
    }
    const auto soak =
        MirelumeApp::QvSoakRequest::fromEnvironment({{"QV_VIZ_SOAK", text}, {"QV_VIZ_SOAK_INTERVAL", text}});
    if (!(soak.interval >= 0.05 && soak.interval <= 86400.0)) std::abort();
    return 0;
}
