#pragma once
// The telemetry road with its three threads, as the application runs it: an audio thread renders
// 512-frame blocks in real time and pushes each into the analysis ring and (armed) the recording
// ring; the main thread builds telemetry at 60 Hz; the take recorder drains the recording ring
// every 20 ms in chunks of 4096. Nobody re-arms a ring during the run, so every frame pushed is
// either drained in order or counted as dropped. Used with the bare engine and with the plug-in.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "qv_viz.h"
#include "telemetry/StereoPushBuffer.h"
#include "telemetry/VizTelemetryHandle.h"

namespace telemetry_road {

inline constexpr int kBlock = 512;
inline constexpr double kRate = 48000.0;

struct RunResult {
    int builds = 0;
    int buildsWithAnalysis = 0; // bit 2 set
    std::int64_t buildAllocations = 0;
    std::int64_t drainAllocations = 0;
    std::vector<float> recordedL, recordedR;                 // what the recorder drained
    std::vector<float> expectedRecordL, expectedRecordR;     // what the recording ring stored
    std::vector<float> expectedAnalysisL, expectedAnalysisR; // what the analysis ring stored
    std::uint64_t recordingPushed = 0, recordingDropped = 0;
    std::uint64_t analysisPushed = 0, analysisDropped = 0;
};

// renderBlock renders kBlock frames on the audio thread, has them pushed into both rings, and
// writes the frames it pushed into left/right.
inline RunResult run(QvVizTelemetry* telemetry, qvviz::AnalysisPushBuffer& analysis,
                     qvviz::RecordingPushBuffer& recording,
                     const std::function<void(float* left, float* right)>& renderBlock,
                     double seconds = 2.0) {
    using Clock = std::chrono::steady_clock;
    RunResult result;
    const std::size_t maxFrames = static_cast<std::size_t>((seconds + 2.0) * kRate) + 64 * kBlock;
    for (auto* v : {&result.expectedRecordL, &result.expectedRecordR, &result.expectedAnalysisL,
                    &result.expectedAnalysisR, &result.recordedL, &result.recordedR})
        v->reserve(maxFrames);

    qv_recording_set_enabled(&recording, true);
    qv_viz_telemetry_set_analysis_buffer(telemetry, &analysis);
    // Grows the router's grain list to its largest size before anything is counted.
    std::vector<QvVizGrainC> grains(320);
    std::vector<QvVizHeadC> heads(3);
    qv_viz_telemetry_build(telemetry, grains.data(), 320, heads.data(), 3, 100.0f, 48000.0f, 0.0f);

    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> l(kBlock), r(kBlock);
        const auto start = Clock::now();
        for (std::uint64_t b = 0; !done.load(std::memory_order_relaxed); ++b) {
            const std::uint64_t recDropped = recording.droppedFrames();
            const std::uint64_t anaDropped = analysis.droppedFrames();
            renderBlock(l.data(), r.data());
            const std::size_t recStored =
                kBlock - static_cast<std::size_t>(recording.droppedFrames() - recDropped);
            const std::size_t anaStored =
                kBlock - static_cast<std::size_t>(analysis.droppedFrames() - anaDropped);
            if (result.expectedRecordL.size() + kBlock > maxFrames) break;
            result.expectedRecordL.insert(result.expectedRecordL.end(), l.begin(),
                                          l.begin() + static_cast<long>(recStored));
            result.expectedRecordR.insert(result.expectedRecordR.end(), r.begin(),
                                          r.begin() + static_cast<long>(recStored));
            result.expectedAnalysisL.insert(result.expectedAnalysisL.end(), l.begin(),
                                            l.begin() + static_cast<long>(anaStored));
            result.expectedAnalysisR.insert(result.expectedAnalysisR.end(), r.begin(),
                                            r.begin() + static_cast<long>(anaStored));
            result.recordingPushed += kBlock;
            result.analysisPushed += kBlock;
            std::this_thread::sleep_until(start +
                                          std::chrono::microseconds((b + 1) * kBlock * 1000000 / 48000));
        }
    });

    std::atomic<std::int64_t> drainAllocations{0};
    auto drainAll = [&](std::vector<float>& l, std::vector<float>& r) {
        while (const int n = qv_recording_drain(&recording, l.data(), r.data(), 4096)) {
            if (result.recordedL.size() + static_cast<std::size_t>(n) > maxFrames) return;
            result.recordedL.insert(result.recordedL.end(), l.begin(), l.begin() + n);
            result.recordedR.insert(result.recordedR.end(), r.begin(), r.begin() + n);
        }
    };
    std::thread recorder([&] {
        std::vector<float> l(4096), r(4096);
        testing_support::AllocationScope scope;
        while (!done.load(std::memory_order_relaxed)) {
            drainAll(l, r);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        drainAllocations.store(scope.Count());
    });

    const auto start = Clock::now();
    const int frames = static_cast<int>(seconds * 60.0);
    {
        testing_support::AllocationScope scope;
        for (int i = 0; i < frames; ++i) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1000000 / 60));
            qv_viz_telemetry_ensure_analysis_enabled(telemetry);
            const QvVizTelemetryFrameC f =
                qv_viz_telemetry_build(telemetry, grains.data(), 320, heads.data(), 3, 1.0f / 60.0f, 48000.0f,
                                       static_cast<float>(i));
            ++result.builds;
            if (f.available & 4u) ++result.buildsWithAnalysis;
        }
        result.buildAllocations = scope.Count();
    }
    done.store(true);
    audio.join();
    recorder.join();
    result.drainAllocations = drainAllocations.load();

    // What is still in the rings.
    std::vector<float> l(4096), r(4096);
    drainAll(l, r);
    qv_viz_telemetry_build(telemetry, grains.data(), 320, heads.data(), 3, 1.0f / 60.0f, 48000.0f, 0.0f);
    result.recordingDropped = recording.droppedFrames();
    result.analysisDropped = analysis.droppedFrames();
    return result;
}

// The newest frames of the analysis history of the handle, oldest first.
inline void expectHistoryIsTheNewestAnalysisFrames(const QvVizTelemetry& telemetry, const RunResult& r) {
    const auto& history = telemetry.analysis.linear();
    const int count = telemetry.analysis.historyCount();
    ASSERT_EQ(count, static_cast<int>(std::min<std::size_t>(2048, r.expectedAnalysisL.size())));
    const std::size_t offset = r.expectedAnalysisL.size() - static_cast<std::size_t>(count);
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(history[static_cast<std::size_t>(i)].left,
                  r.expectedAnalysisL[offset + static_cast<std::size_t>(i)])
            << i;
        ASSERT_EQ(history[static_cast<std::size_t>(i)].right,
                  r.expectedAnalysisR[offset + static_cast<std::size_t>(i)])
            << i;
    }
}

// Every pushed frame drained in order or counted as dropped, on both rings; nothing allocated.
inline void expectCleanRun(QvVizTelemetry& telemetry, qvviz::AnalysisPushBuffer& analysis,
                           const RunResult& r) {
    EXPECT_GE(r.builds, 100);
    EXPECT_EQ(r.buildAllocations, 0) << "builds allocate nothing once the grain list has grown";
    EXPECT_EQ(r.drainAllocations, 0);
    EXPECT_EQ(r.recordedL.size() + r.recordingDropped, r.recordingPushed);
    EXPECT_EQ(analysis.state() & qvviz::kRingCountMask, r.expectedAnalysisL.size())
        << "every frame the analysis ring did not count as dropped was committed";
    ASSERT_EQ(r.recordedL.size(), r.expectedRecordL.size());
    EXPECT_TRUE(r.recordedL == r.expectedRecordL) << "the recording came out in push order";
    EXPECT_TRUE(r.recordedR == r.expectedRecordR);
    EXPECT_EQ(analysis.readCursor(), analysis.state() & qvviz::kRingCountMask) << "the handle caught up";
    expectHistoryIsTheNewestAnalysisFrames(telemetry, r);
}

} // namespace telemetry_road
