#pragma once
// A real recording ring with the test as its audio thread: blocks of a known signal pushed as the
// plug-in pushes its output, and the file checked against exactly what was pushed.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "media/CafReader.h"
#include "recording/QvRecordingAudioWriter.h"
#include "telemetry/StereoPushBuffer.h"

namespace recording_testing {

// A timer that never fires by itself: the test ticks by hand.
inline constexpr MirelumeApp::QvRecordingAudioTiming kByHand{1e6, 1e6, 0.0};

// Left sample of global frame i (right is its negation): distinct and exact in float.
inline float signal(std::int64_t i) { return static_cast<float>(i % 1000000) * 0.5f + 0.25f; }

struct RingRig {
    std::unique_ptr<qvviz::RecordingPushBuffer> ring = std::make_unique<qvviz::RecordingPushBuffer>();
    std::int64_t next = 0; // the next frame's number in `signal`

    // Pushes `frames` frames as one block; returns how many the ring stored.
    std::size_t push(int frames) {
        std::vector<float> left(static_cast<std::size_t>(frames)), right(static_cast<std::size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            left[static_cast<std::size_t>(i)] = signal(next + i);
            right[static_cast<std::size_t>(i)] = -signal(next + i);
        }
        next += frames;
        return ring->push(left.data(), right.data(), frames);
    }
    void* handle() { return ring.get(); }
};

// The file's frames as (left, right) arrays.
struct ReadBack {
    bool ok = false;
    double sampleRate = 0.0;
    std::vector<float> left, right;
};

inline ReadBack readCaf(const std::filesystem::path& path) {
    ReadBack back;
    auto reader = media::CafReader::open(path);
    if (!reader || reader->channels() != 2) return back;
    back.ok = true;
    back.sampleRate = reader->sampleRate();
    std::vector<float> l(4096), r(4096);
    float* channels[] = {l.data(), r.data()};
    while (const std::int64_t n = reader->read(channels, 4096)) {
        back.left.insert(back.left.end(), l.begin(), l.begin() + n);
        back.right.insert(back.right.end(), r.begin(), r.begin() + n);
    }
    return back;
}

// Whether the file holds exactly the signal's frames [first, first + count).
inline bool holdsSignal(const ReadBack& back, std::int64_t first, std::int64_t count) {
    if (static_cast<std::int64_t>(back.left.size()) != count) return false;
    for (std::int64_t i = 0; i < count; ++i)
        if (back.left[static_cast<std::size_t>(i)] != signal(first + i) ||
            back.right[static_cast<std::size_t>(i)] != -signal(first + i))
            return false;
    return true;
}

} // namespace recording_testing
