#pragma once
// A window on Qt's offscreen platform with the fake main-queue clock and a recording sink, for the
// kit's widget tests.
#include "KitEvents.h"
#include "KitRecorders.h"
#include "KitTestApp.h"

#include "foundation/MainQueue.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace MirelumeTest {

class KitWindowTest : public ::testing::Test {
protected:
    KitWindowTest() {
        kitApp();
        window = std::make_unique<QWidget>();
        window->resize(320, 240);
        window->setObjectName("kit-test-window");
    }
    ~KitWindowTest() override {
        window.reset();
        QApplication::processEvents();
    }

    void showWindow() {
        window->show();
        QApplication::processEvents();
    }

    QWindow* qwindow() const { return window->windowHandle(); }

    foundation::ManualDriver driver;
    SinkRecorder sink;
    std::unique_ptr<QWidget> window;
};

} // namespace MirelumeTest
