#pragma once
// The application's command ids, carried by the menu actions and sent to the main window's
// command handler.
namespace mirelume::app {

inline constexpr int kCommandAbout = 40005;
inline constexpr int kCommandPreferences = 40006;
inline constexpr int kCommandQuit = 40007;
inline constexpr int kCommandReadManual = 40008;
inline constexpr int kCommandSaveScreenshot = 40029;

// The screenshot mode's timer and its delay after the window is shown.
inline constexpr int kScreenshotTimerId = 1001;
inline constexpr int kScreenshotDelayMs = 500;
// A visualizer still preparing its first picture (it marks itself with this property) is waited
// for, a poll at a time, up to the patience.
inline constexpr const char* kPreparingPictureProperty = "qvPreparingPicture";
inline constexpr int kScreenshotPollMs = 100;
inline constexpr int kScreenshotPatienceMs = 60000;
// How often the window looks for news of a lost audio stream.
inline constexpr int kStreamWatchIntervalMs = 250;

} // namespace mirelume::app
