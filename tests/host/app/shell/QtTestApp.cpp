/*
 * Whichever caller comes first creates the application, later calls return early, and the gtest
 * environment deletes it at teardown.
 */
#include "QtTestApp.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

QApplication* gApp = nullptr;

class QtAppEnvironment final : public ::testing::Environment {
public:
    void SetUp() override { app_testing::EnsureQtApp(); }
    void TearDown() override {
        delete gApp;
        gApp = nullptr;
    }
};

[[maybe_unused]] ::testing::Environment* const kQtApp =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace

void app_testing::EnsureQtApp() {
    if (QApplication::instance()) return;
    // QApplication refers to argc and argv for its whole life, so they must outlive this call.
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    gApp = new QApplication(argc, argv);
}
