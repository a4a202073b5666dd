/*
 * Splits script text at semicolons, trims each piece and turns it into a phase, keeping the order
 * of the text. A piece that parsePiece refuses adds nothing and leaves its neighbours alone, so a
 * bad script shows up only as a shorter or empty list. Nothing is kept between calls.
 */
#include "model/QvUIScript.h"

#include "model/QvEnvironment.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

namespace MirelumeApp {

bool QvUIScriptPhase::operator==(const QvUIScriptPhase& other) const {
    if (kind != other.kind) return false;
    // Only the payload that the kind uses is compared; differing text on two waits, for instance,
    // does not make them unequal.
    switch (kind) {
        case Kind::wait:
            return seconds == other.seconds;
        case Kind::skin:
        case Kind::mark:
            return text == other.text;
        default:
            return true;
    }
}

namespace {

// Spaces and tabs only: a line break is part of the piece.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

using PhaseKind = QvUIScriptPhase::Kind;

constexpr std::array<std::pair<std::string_view, PhaseKind>, 7> kPlainKeys{{
    {"mod-open", PhaseKind::modOpen},
    {"mod-close", PhaseKind::modClose},
    {"exciter-open", PhaseKind::exciterOpen},
    {"exciter-close", PhaseKind::exciterClose},
    {"maximize", PhaseKind::maximize},
    {"restore", PhaseKind::restore},
    {"big", PhaseKind::big},
}};

std::optional<QvUIScriptPhase> parsePiece(std::string_view piece) {
    if (piece.empty()) return std::nullopt;
    std::string_view key = piece;
    std::optional<std::string_view> argument;
    // Only the first colon splits, so "mark:a:b" gives the label "a:b". Without a colon the
    // argument stays unset, which the checks below treat differently from an argument that is
    // present but empty.
    if (const auto colon = piece.find(':'); colon != std::string_view::npos) {
        key = trimmed(piece.substr(0, colon));
        argument = trimmed(piece.substr(colon + 1));
    }
    if (key == "wait") {
        if (!argument) return std::nullopt;
        const auto seconds = parseDecimalNumber(*argument);
        // NaN would pass the "< 0.0" test, so the finite check has to reject it. Zero is allowed.
        if (!seconds || !std::isfinite(*seconds) || *seconds < 0.0) return std::nullopt;
        return QvUIScriptPhase::wait(*seconds);
    }
    if (key == "skin" || key == "mark") {
        if (!argument || argument->empty()) return std::nullopt;
        return key == "skin" ? QvUIScriptPhase::skin(std::string(*argument))
                             : QvUIScriptPhase::mark(std::string(*argument));
    }
    for (const auto& [name, kind] : kPlainKeys) {
        // A key that takes no argument refuses even an empty one ("big:").
        if (key == name) return argument ? std::nullopt : std::optional(QvUIScriptPhase::plain(kind));
    }
    return std::nullopt;
}

} // namespace

std::vector<QvUIScriptPhase> QvUIScript::parse(std::string_view text) {
    std::vector<QvUIScriptPhase> phases;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        // After the last separator find returns npos, which min turns into the text's size; begin
        // then becomes size + 1 and the loop ends.
        const auto end = std::min(text.find(';', begin), text.size());
        const std::string_view piece = text.substr(begin, end - begin);
        if (!piece.empty()) {
            // A piece of only blanks passes the check above, is trimmed to nothing and is refused
            // by parsePiece.
            if (auto phase = parsePiece(trimmed(piece))) phases.push_back(std::move(*phase));
        }
        begin = end + 1;
    }
    return phases;
}

} // namespace MirelumeApp
