#pragma once
// The tuning view's model as the facade sees it: the reference pitch, the selected scale-bank
// entry and the custom scale's name, published so the facade can copy them into the patch, and
// the four values the host state keeps. The bank browser that changes them is the tuning view's.
#include <OrvaneKit/OrvaneEngine.h>
#include <OrvaneKit/OrvanePresetParams.h>

#include <foundation/Published.h>

#include <cstdint>
#include <optional>
#include <string>

namespace MirelumeApp {

class AutoPlayerDriver;

class TuningModel final : public foundation::ObservableObject {
public:
    struct PersistenceFields {
        std::string bankName;
        std::string customScaleName;
        std::string customScaleText;
        double referenceA4 = 440.0;

        bool operator==(const PersistenceFields&) const = default;
    };

    // No MIDI input: the editor's tuning never listens to a keyboard of its own.
    TuningModel(OrvaneKit::OrvaneEngine& engine, AutoPlayerDriver* driver,
                const OrvaneKit::OrvanePresetParams& starting);

    foundation::Published<double> referenceA4;
    foundation::Published<std::int64_t> selectedIndex;
    foundation::Published<std::optional<std::string>> customScaleName;

    PersistenceFields hostPersistenceFields() const;

    // The bank and custom scale text the tuning view chose (not published on their own: a bank
    // change always moves `selectedIndex`, a custom scale always its name).
    void setBankName(std::string name) { bankName_ = std::move(name); }
    void setCustomScaleText(std::string text) { customScaleText_ = std::move(text); }

private:
    OrvaneKit::OrvaneEngine& engine_;
    AutoPlayerDriver* driver_;
    std::string bankName_;
    std::string customScaleText_;
};

} // namespace MirelumeApp
