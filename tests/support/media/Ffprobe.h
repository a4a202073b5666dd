#pragma once
// Asks ffprobe (FFmpeg's command-line prober) what it makes of an audio file: codec, rate,
// channels and duration of its first stream, from its JSON output. A file that ffprobe cannot
// read gives an empty result.
#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace media_testing {

struct ProbedAudio {
    bool ok = false;
    std::string codecName;
    int sampleRate = 0;
    int channels = 0;
    std::string duration; // as ffprobe prints it, e.g. "1.000000"
};

inline ProbedAudio ffprobe(const std::filesystem::path& file) {
    const std::string command =
        "ffprobe -v error -print_format json -show_streams '" + file.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string output;
    std::array<char, 4096> chunk{};
    while (const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
        output.append(chunk.data(), n);
    ::pclose(pipe);
    const auto document = nlohmann::json::parse(output, nullptr, false);
    if (document.is_discarded() || !document.contains("streams") || document["streams"].empty()) return {};
    const auto& stream = document["streams"][0];
    ProbedAudio probed;
    probed.ok = true;
    probed.codecName = stream.value("codec_name", "");
    probed.sampleRate = std::stoi(stream.value("sample_rate", "0"));
    probed.channels = stream.value("channels", 0);
    probed.duration = stream.value("duration", "");
    return probed;
}

// ffprobe's JSON of every stream of a file (codecs, sizes, rates, durations, colour tags); null
// when ffprobe cannot read it.
inline nlohmann::json ffprobeStreams(const std::filesystem::path& file) {
    const std::string command =
        "ffprobe -v error -count_frames -print_format json -show_streams '" + file.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return nullptr;
    std::string output;
    std::array<char, 4096> chunk{};
    while (const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
        output.append(chunk.data(), n);
    ::pclose(pipe);
    auto document = nlohmann::json::parse(output, nullptr, false);
    if (document.is_discarded() || !document.contains("streams")) return nullptr;
    return document["streams"];
}

} // namespace media_testing
