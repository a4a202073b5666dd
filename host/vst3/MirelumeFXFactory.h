#pragma once
// What the MirelumeFX module tells a host about its maker and its one plug-in class.
#include <vector>

#include "wrapper/ModuleFactory.h"

namespace mirelume::vst3fx {

// F2 AE E7 0D 00 DE 4F 4E, then the maker code BkWl and the plug-in code MrLF.
inline constexpr vst3::Iid kClassId =
    vst3::makeIid(0xf2aee70d, 0x00de4f4e, vst3::fourCharCode("BkWl"), vst3::fourCharCode("MrLF"));

vst3::FactoryDescription factoryDescription();
// The one class, creating instances with `create`.
vst3::ClassDescription classDescription(vst3::FUnknown* (*create)());

} // namespace mirelume::vst3fx
