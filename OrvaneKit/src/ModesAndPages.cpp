/*
 * Reads an OrvaneMode from JSON or from stored text and supplies the label and the page list for
 * the phone pages.
 */
#include "OrvaneKit/OrvaneMode.h"
#include "OrvaneKit/PhonePage.h"

namespace OrvaneKit {

Expected<OrvaneMode> orvaneModeFromJson(const nlohmann::json& value) {
    if (value.is_string()) {
        if (auto mode = fromRaw<OrvaneMode>(std::string_view(value.get_ref<const std::string&>()))) {
            return *mode;
        }
    }
    return kitFailure(KitError::Layer::jsonReader, "the value names no mode");
}

// Text that names no mode counts as no stored mode, so both cases fall through to the test for
// prior data and the caller gets a mode either way.
OrvaneMode resolveStartupMode(std::optional<std::string_view> storedMode, bool hasPriorAppData) {
    if (storedMode) {
        if (auto mode = fromRaw<OrvaneMode>(*storedMode)) {
            return *mode;
        }
    }
    return hasPriorAppData ? OrvaneMode::studio : OrvaneMode::play;
}

std::string_view label(PhonePage page) {
    switch (page) {
        case PhonePage::resonator:
            return "ORVANE";
        case PhonePage::particles:
            return "PARTICLES";
        case PhonePage::heads:
            return "HEADS";
        case PhonePage::fx:
            return "FX";
        case PhonePage::seq:
            return "SEQ";
    }
    return "";
}

std::span<const PhonePage> iOSStudioPages() {
    // Static storage keeps the array alive after the return, since the span only points at it.
    // PhonePage::seq has a label but is left out here.
    static constexpr std::array<PhonePage, 4> pages{PhonePage::resonator, PhonePage::particles,
                                                    PhonePage::heads, PhonePage::fx};
    return pages;
}

} // namespace OrvaneKit
