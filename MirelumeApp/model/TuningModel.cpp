#include "model/TuningModel.h"

namespace MirelumeApp {

namespace {
std::optional<std::string> nameOrNone(const std::string& name) {
    if (name.empty()) return std::nullopt;
    return name;
}
} // namespace

TuningModel::TuningModel(OrvaneKit::OrvaneEngine& engine, AutoPlayerDriver* driver,
                         const OrvaneKit::OrvanePresetParams& starting)
    : referenceA4(this, starting.tuningRefA4), selectedIndex(this, 0),
      customScaleName(this, nameOrNone(starting.tuningCustomSclName)), engine_(engine), driver_(driver),
      bankName_(starting.tuningBankName), customScaleText_(starting.tuningCustomSclText) {
    (void)engine_;
    (void)driver_;
}

TuningModel::PersistenceFields TuningModel::hostPersistenceFields() const {
    return {bankName_, customScaleName.get().value_or(std::string{}), customScaleText_, referenceA4.get()};
}

} // namespace MirelumeApp
