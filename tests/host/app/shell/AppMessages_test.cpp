// The application's message boxes, offscreen: a notice raised while the host starts, before the
// window exists, must neither block the start nor be lost.
#include "AppMessages.h"
#include "QtTestApp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QList<QMessageBox*> BoxesOver(const QWidget& window) { return window.findChildren<QMessageBox*>(); }

TEST(AppMessages, ANoticeBeforeTheWindowAppearsOverItOnceAndBlocksNothing) {
    app_testing::EnsureQtApp();
    mirelume::app::QtAppMessages messages;
    // No window yet: a modal box here would wait for an answer no one can give.
    messages.show("The settings file /x/settings.ini cannot be used: it is a folder.", "Settings");

    QWidget window;
    window.resize(300, 200);
    window.show();
    messages.setParent(&window);
    EXPECT_TRUE(BoxesOver(window).empty()) << "it comes up once the event loop runs, after the window";

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return BoxesOver(window).size() == 1 && BoxesOver(window)[0]->isVisible(); }, 30000));
    QMessageBox* box = BoxesOver(window)[0];
    EXPECT_EQ(box->windowTitle(), "Settings");
    EXPECT_EQ(box->text(), "The settings file /x/settings.ini cannot be used: it is a folder.");
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Answering it closes it for good.
    box->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return BoxesOver(window).empty(); }, 30000));
    messages.setParent(nullptr);
}

} // namespace
