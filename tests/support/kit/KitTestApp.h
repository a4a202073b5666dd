#pragma once
// The QApplication every kit test runs in (Qt's offscreen platform, the kit's fonts loaded first).
class QApplication;

namespace MirelumeTest {

QApplication& kitApp();

} // namespace MirelumeTest
