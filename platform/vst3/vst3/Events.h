/*
 * Defines the tagged record in which events of a processing block pass between host and plug-in,
 * and the list that carries them. Event has a common header followed by a union, and type tells
 * which union member is valid. A reader walks the list with getEventCount and getEvent, checks
 * type, and only then touches the matching member; a writer fills both and calls addEvent.
 */
#pragma once
// Events of one processing block (notes in and out, legacy MIDI controllers out).
#include <cstddef>

#include "vst3/FUnknown.h"

namespace vst3 {

struct NoteOnEvent {
    int16 channel;
    int16 pitch;
    float tuning;
    float velocity;
    int32 length;
    int32 noteId;
};
static_assert(sizeof(NoteOnEvent) == 20);

// The field order differs from NoteOnEvent: velocity comes before noteId and tuning is last, so
// the two cannot be read through one another.
struct NoteOffEvent {
    int16 channel;
    int16 pitch;
    float velocity;
    int32 noteId;
    float tuning;
};
static_assert(sizeof(NoteOffEvent) == 16);

struct DataEvent {
    uint32 size;
    uint32 type;
    // A bare pointer: copying the event copies the address and not the bytes, whose number is in
    // size.
    const uint8* bytes;
};
// 4 + 4 + 8 bytes, which holds only where pointers are 8 bytes wide.
static_assert(sizeof(DataEvent) == 16);

struct PolyPressureEvent {
    int16 channel;
    int16 pitch;
    float pressure;
    int32 noteId;
};

struct NoteExpressionValueEvent {
    uint32 typeId;
    int32 noteId;
    double value;
};

struct NoteExpressionTextEvent {
    uint32 typeId;
    int32 noteId;
    uint32 textLen;
    const TChar* text;
};
// Three 4-byte fields end at 12, then 4 bytes of padding align the pointer at 16, giving 24. This
// is the largest union member of Event.
static_assert(sizeof(NoteExpressionTextEvent) == 24);

// Controller numbers beyond 0..127 in a legacy MIDI controller output event.
enum : uint8 { kAfterTouch = 128, kPitchBend = 129, kCtrlProgramChange = 130 };

struct LegacyMIDICCOutEvent {
    uint8 controlNumber;
    int8 channel;
    int8 value;
    int8 value2;
};
static_assert(sizeof(LegacyMIDICCOutEvent) == 4);

struct Event {
    enum : uint16 { kIsLive = 1 };
    enum : uint16 {
        kNoteOnEvent = 0,
        kNoteOffEvent = 1,
        kDataEvent = 2,
        kPolyPressureEvent = 3,
        kNoteExpressionValueEvent = 4,
        kNoteExpressionTextEvent = 5,
        kChordEvent = 6,
        kScaleEvent = 7,
        // The largest uint16 value, far from the consecutive types above it. The chord and scale
        // types have no union member here, so their payload cannot be read through this struct.
        kLegacyMIDICCOutEvent = 65535
    };
    int32 busIndex;
    int32 sampleOffset;
    TQuarterNotes ppqPosition;
    uint16 flags;
    uint16 type;
    // The union holds 8-byte members, so it starts at 24, not 20.
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        PolyPressureEvent polyPressure;
        NoteExpressionValueEvent noteExpressionValue;
        NoteExpressionTextEvent noteExpressionText;
        LegacyMIDICCOutEvent midiCCOut;
    };
};
// The 24-byte header including padding plus the largest member, also 24 bytes, gives 48.
static_assert(sizeof(Event) == 48);
static_assert(offsetof(Event, ppqPosition) == 8 && offsetof(Event, flags) == 16 &&
              offsetof(Event, type) == 18);
static_assert(offsetof(Event, noteOn) == 24);

class IEventList : public FUnknown {
public:
    using Base = FUnknown;
    virtual int32 getEventCount() = 0;
    virtual tresult getEvent(int32 index, Event& e) = 0;
    virtual tresult addEvent(Event& e) = 0;

    static constexpr Iid iid = makeIid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);

protected:
    ~IEventList() = default;
};

} // namespace vst3
