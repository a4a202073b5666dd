#pragma once
// The root interface. It has no virtual destructor, so the vtable is exactly the three
// functions in declaration order; every interface below keeps that rule.
#include "vst3/Types.h"

namespace vst3 {

class FUnknown {
public:
    virtual tresult queryInterface(const TUID iid, void** obj) = 0;
    virtual uint32 addRef() = 0;
    virtual uint32 release() = 0;

    static constexpr Iid iid = makeIid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

protected:
    ~FUnknown() = default;
};

} // namespace vst3
