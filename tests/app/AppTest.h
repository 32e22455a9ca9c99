#pragma once

#include "AppPaths.h"
#include "FakeTickClock.h"
#include "MainWindow.h"
#include "ScriptedAlerts.h"
#include "TempDir.h"
#include "TestController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

// A scan thread the controller asked to start: recorded, not run.
struct StartedScan {
    std::shared_ptr<Volume> volume;
    void (Volume::*body)(const ArrayRef&) = nullptr;
    ArrayRef options;
};

// A controller and its window over a program folder laid out in a temporary folder
// (<tmp>/file-recovery/bin, the request files in <tmp>), a fake clock and scripted alerts.
// Folders count as trusted when this test user owns them (see trustingFoldersAbove). Scan
// threads are recorded in startedScans instead of started, unless a test's environment says
// otherwise.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh controller (the old one goes first), wired to the window; by default over
    // environment().
    void remakeController();
    void remakeController(const Kavro_Recovery_SoftwareAppDelegate::Environment& env);
    // The test's paths, clock, alerts and request rules.
    Kavro_Recovery_SoftwareAppDelegate::Environment environment();
    // A path in the program folder's layout: the application folder, its bin/.
    std::string appFile(const std::string& name) const;
    std::string binFile(const std::string& name) const;

    TempDir root;
    AppPaths paths;
    std::shared_ptr<FakeTickClock> clock = std::make_shared<FakeTickClock>();
    ScriptedAlerts alerts;
    int beeps = 0; // the controller's beeps
    std::atomic<int> launcherStarts{0}; // HelperLauncherMain calls
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<TestController> controller;
    std::vector<StartedScan> startedScans;
};

// Runs the event loop until done() holds; false after the timeout.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10000);
