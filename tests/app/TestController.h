#pragma once

#include "Kavro_Recovery_SoftwareAppDelegate.h"
#include "RecordingHoverCalls.h"

#include <functional>
#include <string>
#include <vector>

// The controller with its not-yet-built steps recorded instead of run, and quitting recorded
// instead of ending the test program; preview and its closing are recorded and run. The picture buttons' calls are kept apart, in
// hoverCalls: where the mouse rests decides them.
class TestController : public RecordingHoverCalls<Kavro_Recovery_SoftwareAppDelegate> {
public:
    using RecordingHoverCalls::RecordingHoverCalls;

    void terminateApp() override { calls.push_back("terminateApp"); }
    void previewClose() override
    {
        calls.push_back("previewClose:");
        Kavro_Recovery_SoftwareAppDelegate::previewClose();
    }
    void openScanInfoFile(const std::string& path) override
    {
        calls.push_back("openScanInfoFile: " + path);
        if (runSessions)
            Kavro_Recovery_SoftwareAppDelegate::openScanInfoFile(path);
    }
    void openScanInfoAutoRecoveryAndScanThread() override { calls.push_back("openScanInfoAutoRecoveryAndScanThread"); }
    void save(std::function<void()> whenDone) override
    {
        calls.push_back("save:");
        if (runSessions)
            Kavro_Recovery_SoftwareAppDelegate::save(std::move(whenDone));
        else
            pendingSave = std::move(whenDone);
    }
    void sheetDidEnd(QDialog* sheet, int returnCode, const std::string& contextInfo) override
    {
        calls.push_back("sheetDidEnd: " + contextInfo);
        Kavro_Recovery_SoftwareAppDelegate::sheetDidEnd(sheet, returnCode, contextInfo);
    }
    void updateProgress(const DictRef& update) override
    {
        progressRecords.push_back(update ? *update : Dict());
        Kavro_Recovery_SoftwareAppDelegate::updateProgress(update);
    }
    void updateVolumeScanProgress(const DictRef& update) override
    {
        volumeProgressRecords.push_back(update ? *update : Dict());
        Kavro_Recovery_SoftwareAppDelegate::updateVolumeScanProgress(update);
    }
    void find() override
    {
        calls.push_back("find");
        Kavro_Recovery_SoftwareAppDelegate::find();
    }
    void findFileTypes() override
    {
        calls.push_back("findFileTypes");
        Kavro_Recovery_SoftwareAppDelegate::findFileTypes();
    }
    void stepperFTClicked() override
    {
        calls.push_back("stepperFTClicked");
        Kavro_Recovery_SoftwareAppDelegate::stepperFTClicked();
    }
    void preview() override
    {
        calls.push_back("preview:");
        Kavro_Recovery_SoftwareAppDelegate::preview();
    }

    // Saving and opening sessions run for real rather than being recorded only.
    bool runSessions = false;
    std::vector<std::string> calls;
    std::function<void()> pendingSave;
    std::vector<Dict> progressRecords;       // as they were when handled
    std::vector<Dict> volumeProgressRecords;
};
