#pragma once
// Live modulation drive per target, shared by the facade's poll (the only writer) and the
// controls' movement indicators (readers, on their own timelines). Not observable.
#include <OrvaneKit/OrvaneModTarget.h>

#include <map>
#include <memory>

namespace MirelumeApp {

class MovementValuesBox {
public:
    std::map<OrvaneKit::OrvaneModTarget, float> values;

    // The one box that stands in where no facade exists.
    static const std::shared_ptr<MovementValuesBox>& empty() {
        static const auto box = std::make_shared<MovementValuesBox>();
        return box;
    }
};

} // namespace MirelumeApp
