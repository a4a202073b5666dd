#pragma once
// The editor's view controller as the plug-in opens it, over a real engine, the fake plug-in and
// its fake editor delegate (which applies every send to the engine), preference suites of the
// test's own, the process environment replaced by the test's, and the main queue on the fake
// clock; Qt on its offscreen platform.
#include "KitTestApp.h"
#include "model/FakeEditorDelegate.h"
#include "model/FakePluginPort.h"
#include "model/RealEngine.h"

#include "model/QvEngineFacade.h"
#include "model/QvRouteLog.h"
#include "shell/QvEditorViewController.h"
#include "model/QvStudioLayoutModel.h"

#include <foundation/PreferenceSuite.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace MirelumeTest {

class ShellTest : public ::testing::Test {
protected:
    ShellTest() {
        kitApp();
        // The studio layout makes the user preset folder: it lands in the test's own data folder.
        if (const char* old = std::getenv("XDG_DATA_HOME")) oldDataHome_ = std::string(old);
        setenv("XDG_DATA_HOME", dataHome_.path().toUtf8().constData(), 1);
    }
    ~ShellTest() override {
        controller.reset();
        QApplication::processEvents();
        MirelumeApp::QvRouteLog::setEnabledForTesting(false);
        if (oldDataHome_)
            setenv("XDG_DATA_HOME", oldDataHome_->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

    // A controller as the plug-in's editor-open call makes it; no engine when `withEngine` is false.
    MirelumeApp::QvEditorViewController& make(bool withEngine = true) {
        MirelumeApp::QvEditorViewController::Services services;
        services.port = &port;
        services.delegate = delegate;
        services.editorPrefs = editorPrefs;
        services.standardPrefs = standardPrefs;
        services.envHooks = [this](MirelumeApp::QvEnvHooksSetup& setup) { setup.env = environment; };
        services.root.environment = environment;
        services.root.selection = skinSetup();
        services.root.layout = layoutSetup();
        controller = MirelumeApp::QvEditorViewController::make(std::move(services));
        if (withEngine) controller->attachVizEngine(real.h());
        controller->attachPlugin(port.plugin());
        return *controller;
    }

    // The skin selection on the test's suite, with no soak and no script.
    MirelumeApp::QvSkinSelection::Setup skinSetup() {
        MirelumeApp::QvSkinSelection::Setup s;
        s.defaults = editorPrefs;
        s.soak = {};
        s.soakClaim = std::make_shared<bool>(false);
        s.scripted = [] { return false; };
        return s;
    }

    // The studio layout over the test's suites, its route lines kept (while `routeLog` is on) and
    // no UI script unless the test runs one.
    MirelumeApp::QvStudioLayoutModel::Setup layoutSetup() {
        MirelumeApp::QvStudioLayoutModel::Setup s;
        s.editorSuite = editorPrefs;
        s.standardDefaults = standardPrefs;
        s.trace =
            MirelumeApp::QvRouteTrace{routeLog, [this](const std::string& l) { routeLines.push_back(l); }};
        s.scripted = [this] { return scripted; };
        s.phases = &phases;
        return s;
    }

    void turn() { real.mainQueue.runPending(); }
    void advance(double seconds) { real.mainQueue.advance(seconds); }

    // The root widget drawn into a 1280 × 760 picture.
    static QImage grab(QWidget* root) {
        QImage image(root->size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        root->render(&image);
        return image;
    }

    RealEngine real;
    FakePluginPort port;
    std::shared_ptr<FakeEditorDelegate> delegate = std::make_shared<FakeEditorDelegate>(port, real.h());
    std::shared_ptr<foundation::PreferenceSuite> editorPrefs =
        foundation::PreferenceSuite::inMemory("editor");
    std::shared_ptr<foundation::PreferenceSuite> standardPrefs =
        foundation::PreferenceSuite::inMemory("standard");
    MirelumeApp::QvEnvironment environment;
    bool routeLog = false;
    bool scripted = false;
    std::vector<std::string> routeLines;
    MirelumeApp::QvPassthrough<MirelumeApp::QvUIScriptPhase> phases;
    std::shared_ptr<MirelumeApp::QvEditorViewController> controller;

private:
    QTemporaryDir dataHome_;
    std::optional<std::string> oldDataHome_;
};

} // namespace MirelumeTest
