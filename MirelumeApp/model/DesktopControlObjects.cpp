#include "model/DesktopControlObjects.h"

namespace MirelumeApp {

const std::shared_ptr<MovementValuesBox>& MovementValuesBox::empty() {
    static const auto box = std::make_shared<MovementValuesBox>();
    return box;
}

} // namespace MirelumeApp
