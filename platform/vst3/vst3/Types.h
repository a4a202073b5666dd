#pragma once
// Basic types, result codes and interface identifiers of the VST3 binary interface as a Linux
// host and module exchange them. Declared from the public interface documentation; only what
// this tree uses is here.
#include <cstdint>
#include <cstring>

namespace vst3 {

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;

using tresult = int32;
using TBool = uint8;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using String128 = TChar[128];
using FIDString = const char8*;
using TUID = char[16];

using ParamID = uint32;
using ParamValue = double;
using SampleRate = double;
using TSamples = int64;
using TQuarterNotes = double;
using SpeakerArrangement = uint64;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;
using CtrlNumber = int16;

// Result codes: Linux uses the small non-COM values.
inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = kResultOk;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;

// A 16-byte interface or class identifier. On Linux the four 32-bit words are stored most
// significant byte first (no COM byte order).
struct Iid {
    uint8 bytes[16];

    const char* data() const { return reinterpret_cast<const char*>(bytes); }
    bool matches(const void* raw) const { return raw != nullptr && std::memcmp(raw, bytes, 16) == 0; }
    friend bool operator==(const Iid& a, const Iid& b) { return std::memcmp(a.bytes, b.bytes, 16) == 0; }
};

constexpr Iid makeIid(uint32 w0, uint32 w1, uint32 w2, uint32 w3) {
    Iid id{};
    const uint32 words[4] = {w0, w1, w2, w3};
    for (int w = 0; w < 4; ++w) {
        for (int b = 0; b < 4; ++b) {
            id.bytes[w * 4 + b] = static_cast<uint8>((words[w] >> (24 - 8 * b)) & 0xFFu);
        }
    }
    return id;
}

// A four-character code as one word, first character in the most significant byte.
constexpr uint32 fourCharCode(const char (&code)[5]) {
    return (static_cast<uint32>(static_cast<uint8>(code[0])) << 24) |
           (static_cast<uint32>(static_cast<uint8>(code[1])) << 16) |
           (static_cast<uint32>(static_cast<uint8>(code[2])) << 8) |
           static_cast<uint32>(static_cast<uint8>(code[3]));
}

} // namespace vst3
