#pragma once
// The UI script language of QV_UI_SCRIPT: phases separated by ";", each a key with an optional
// argument after ":" ("wait:0.5;skin:ink;mark:shot1;big"). Unusable pieces are dropped, not fatal:
// a script is a developer's aid and should run whatever it can.
#include <string>
#include <string_view>
#include <vector>

namespace MirelumeApp {

struct QvUIScriptPhase {
    enum class Kind {
        wait,
        skin,
        mark,
        modOpen,
        modClose,
        exciterOpen,
        exciterClose,
        maximize,
        restore,
        big
    };

    Kind kind = Kind::mark;
    double seconds = 0.0; // wait
    std::string text;     // skin raw value, mark label

    static QvUIScriptPhase wait(double seconds) { return {Kind::wait, seconds, {}}; }
    static QvUIScriptPhase skin(std::string raw) { return {Kind::skin, 0.0, std::move(raw)}; }
    static QvUIScriptPhase mark(std::string label) { return {Kind::mark, 0.0, std::move(label)}; }
    static QvUIScriptPhase plain(Kind kind) { return {kind, 0.0, {}}; }

    // Equal when kind and payload are equal.
    bool operator==(const QvUIScriptPhase& other) const;
};

struct QvUIScript {
    static std::vector<QvUIScriptPhase> parse(std::string_view text);
};

} // namespace MirelumeApp
