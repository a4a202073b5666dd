#pragma once
// What a host context answers: its name. The connection point is declared only by its
// identifier: a single-component plug-in does not answer it.
#include "vst3/FUnknown.h"

namespace vst3 {

class IHostApplication : public FUnknown {
public:
    using Base = FUnknown;
    virtual tresult getName(String128 name) = 0;
    virtual tresult createInstance(TUID cid, TUID iid, void** obj) = 0;

    static constexpr Iid iid = makeIid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);

protected:
    ~IHostApplication() = default;
};

inline constexpr Iid kConnectionPointIid = makeIid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);

} // namespace vst3
