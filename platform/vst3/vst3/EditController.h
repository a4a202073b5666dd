/*
 * Declares the binary layout and call order through which a host and a plug-in's edit controller
 * talk. The host enumerates parameters by index with getParameterCount and getParameterInfo, then
 * uses the ParamID found there for value, text and conversion calls. Edits travel the other way,
 * through the IComponentHandler given to setComponentHandler. IMidiMapping is a separate interface
 * that turns a bus, channel and controller number into a ParamID.
 */
#pragma once
// The edit controller: parameters as the host shows them, the host's edit callbacks and the
// mapping of MIDI controllers onto parameters.
#include <cstddef>

#include "vst3/PluginFactory.h"
#include "vst3/Stream.h"

namespace vst3 {

// Shared memory layout: field order, widths and padding may not change. The flag values are single
// bits that combine in flags.
struct ParameterInfo {
    enum : int32 {
        kNoFlags = 0,
        kCanAutomate = 1 << 0,
        kIsReadOnly = 1 << 1,
        kIsWrapAround = 1 << 2,
        kIsList = 1 << 3,
        kIsHidden = 1 << 4,
        kIsProgramChange = 1 << 15,
        kIsBypass = 1 << 16
    };
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    int32 stepCount;
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};
// Each String128 takes 256 bytes, so stepCount lands at 4 + 3 * 256 = 772 and the double follows
// at 776, already 8-byte aligned. The total of 792 is a multiple of 8, so there is no tail
// padding.
static_assert(sizeof(ParameterInfo) == 792);
static_assert(offsetof(ParameterInfo, title) == 4 && offsetof(ParameterInfo, shortTitle) == 260);
static_assert(offsetof(ParameterInfo, units) == 516 && offsetof(ParameterInfo, stepCount) == 772);
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776 &&
              offsetof(ParameterInfo, unitId) == 784);
static_assert(offsetof(ParameterInfo, flags) == 788);

class IComponentHandler : public FUnknown {
public:
    using Base = FUnknown;
    virtual tresult beginEdit(ParamID id) = 0;
    virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult endEdit(ParamID id) = 0;
    virtual tresult restartComponent(int32 flags) = 0;

    static constexpr Iid iid = makeIid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);

protected:
    // Protected, so deleting through an interface pointer does not compile; an object's life ends
    // through release().
    ~IComponentHandler() = default;
};

// A forward declaration is enough, as createView only passes a pointer.
class IPlugView;

class IEditController : public IPluginBase {
public:
    using Base = IPluginBase;
    // Virtual functions are called by position: three from FUnknown and two from IPluginBase come
    // first, so this is the sixth. Inserting or reordering any function shifts the later ones.
    virtual tresult setComponentState(IBStream* state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    virtual int32 getParameterCount() = 0;
    virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
    // As a parameter, String128 decays to a plain pointer, so sizeof(string) does not give the
    // buffer size; the limit is 128 units including the terminator.
    virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
    virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue getParamNormalized(ParamID id) = 0;
    virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
    virtual IPlugView* createView(FIDString name) = 0;

    static constexpr Iid iid = makeIid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);

protected:
    ~IEditController() = default;
};

class IMidiMapping : public FUnknown {
public:
    using Base = FUnknown;
    virtual tresult getMidiControllerAssignment(int32 busIndex, int16 channel,
                                                CtrlNumber midiControllerNumber, ParamID& id) = 0;

    static constexpr Iid iid = makeIid(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);

protected:
    ~IMidiMapping() = default;
};

} // namespace vst3
