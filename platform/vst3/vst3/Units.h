/*
 * Declares how a controller groups its parameters into a tree of units and offers named program
 * lists. The host walks units and lists by index, and the ids found in UnitInfo and
 * ProgramListInfo link them: parentUnitId points to another unit and programListId to a list.
 * Program calls then take the list's id together with a program index. The restart flags are sent
 * the other way, from plug-in to host.
 */
#pragma once
// Units and program lists of an edit controller (IUnitInfo), and the restart flags a plug-in
// sends through IComponentHandler::restartComponent.
#include <cstddef>

#include "vst3/Stream.h"
#include "vst3/Types.h"

namespace vst3 {

using ProgramListID = int32;
using CString = const char8*;

inline constexpr UnitID kRootUnitId = 0;
// Ids are signed, so -1 can mark "none" without clashing with the root unit, which is 0.
inline constexpr UnitID kNoParentUnitId = -1;
inline constexpr ProgramListID kNoProgramListId = -1;

namespace restart {
// Each flag is its own bit, so several reasons fit in one call: kParamValuesChanged |
// kParamTitlesChanged is 4 + 16 = 20.
inline constexpr int32 kReloadComponent = 1 << 0;
inline constexpr int32 kIoChanged = 1 << 1;
inline constexpr int32 kParamValuesChanged = 1 << 2;
inline constexpr int32 kLatencyChanged = 1 << 3;
inline constexpr int32 kParamTitlesChanged = 1 << 4;
} // namespace restart

struct UnitInfo {
    UnitID id;
    UnitID parentUnitId;
    String128 name;
    ProgramListID programListId;
};
// Two 4-byte ids and 256 bytes of name put programListId at 264. No field needs more than 4-byte
// alignment, so nothing is padded.
static_assert(sizeof(UnitInfo) == 268 && offsetof(UnitInfo, programListId) == 264);

struct ProgramListInfo {
    ProgramListID id;
    String128 name;
    int32 programCount;
};
static_assert(sizeof(ProgramListInfo) == 264 && offsetof(ProgramListInfo, programCount) == 260);

class IUnitInfo : public FUnknown {
public:
    using Base = FUnknown;
    virtual int32 getUnitCount() = 0;
    virtual tresult getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
    virtual int32 getProgramListCount() = 0;
    virtual tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
    // listId is the id from ProgramListInfo, not the listIndex used to fetch that struct;
    // programIndex runs below its programCount.
    virtual tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
    virtual tresult getProgramInfo(ProgramListID listId, int32 programIndex, CString attributeId,
                                   String128 attributeValue) = 0;
    virtual tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
    virtual tresult getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                        String128 name) = 0;
    virtual UnitID getSelectedUnit() = 0;
    virtual tresult selectUnit(UnitID unitId) = 0;
    virtual tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                                 UnitID& unitId) = 0;
    // The first argument is either a list id or a unit id, both int32, so the type alone does not
    // tell which was passed.
    virtual tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;

    static constexpr Iid iid = makeIid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);

protected:
    ~IUnitInfo() = default;
};

} // namespace vst3
