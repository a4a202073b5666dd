#pragma once
// What a plug-in tells the framework about itself when it is constructed, and what the
// framework tells the plug-in about the instance being made.

#include <cstdint>
#include <string>

namespace iplug {

// Four-character codes ('MrLm') as one 32-bit number, first character in the high byte.
constexpr std::uint32_t FourCC(const char (&code)[5]) noexcept {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

enum class EPlugType { kInstrument, kEffect, kMIDIEffect };

// Which product the instance belongs to: the desktop application or the effect a host loads.
enum class EEdition { kApplication, kHostedEffect };

// Where a parameter change came from.
enum class EParamSource { kReset, kHost, kPresetRecall, kUI, kDelegate, kRecompile, kUnknown };

enum class ERoute { kInput, kOutput };

struct Config {
    int nParams = 0;
    int nPresets = 0;
    std::string channelIOStr = "2-2"; // "<inputs>-<outputs>"
    std::string pluginName;
    std::string productName;
    std::string mfrName;
    int vendorVersion = 0; // 0xMMmmpp
    std::uint32_t uniqueID = 0;
    std::uint32_t mfrID = 0;
    int latency = 0;
    bool plugDoesMidiIn = false;
    bool plugDoesMidiOut = false;
    bool plugDoesMPE = false;
    bool plugDoesChunks = false;
    EPlugType plugType = EPlugType::kEffect;
    bool plugHasUI = false;
    int plugWidth = 0;
    int plugHeight = 0;
    int plugMinWidth = 0;
    int plugMinHeight = 0;
    int plugMaxWidth = 0;
    int plugMaxHeight = 0;
    bool plugHostResize = false;
    std::string bundleID;
    std::string appGroupID;
};

class IPlugAPPHostInterface;

// Handed to iplug::MakePlug for every instance.
struct InstanceInfo {
    EEdition edition = EEdition::kApplication;
    // The standalone host driving the instance, or null (tests, hosted builds).
    IPlugAPPHostInterface* appHost = nullptr;
};

// Transport as the host last reported it.
struct ITimeInfo {
    double mTempo = 120.0;
    double mPPQPos = -1.0; // musical position in quarter notes; negative when unknown
    double mSamplePos = -1.0;
    int mNumerator = 4;
    int mDenominator = 4;
    bool mTransportIsRunning = false;
    bool mTransportLoopEnabled = false;
};

} // namespace iplug
