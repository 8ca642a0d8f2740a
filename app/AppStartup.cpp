#include "app/AppStartup.h"

#include <cstdio>
#include <string>

#include "acquisition/AcquisitionState.h"
#include "acquisition/CUSB2Hardware.h"
#include "acquisition/CUSBHardware.h"
#include "acquisition/CUSBThread.h"
#include "app/TempFolder.h"
#include "core/ChannelSetup.h"
#include "core/ConfigurationFile.h"
#include "platform/FailureText.h"
#include "platform/ScratchRun.h"

namespace vocomet {

namespace {

std::string SettingsFileNotWritten(const std::string& path, std::string why) {
    while (!why.empty() && (why.back() == '.' || why.back() == '\n'))
        why.pop_back();
    return "The settings file \"" + path + "\" cannot be written" + (why.empty() ? std::string() : ": " + why) + ".";
}

// A settings file that cannot be written costs the user the settings of
// this run, not the run: say so on screen and, for whoever started the
// program from a shell or a script, on stderr.
void ReportSettingsFileNotWritten(platform::UserPrompts& prompts, const std::string& path, const std::string& why) {
    const std::string text =
        SettingsFileNotWritten(path, why) + "\n\nVocomet goes on with the default settings for this run.";
    std::fprintf(stderr, "Vocomet: %s\n", text.c_str());
    prompts.Message(text);
}

}  // namespace

bool RunStartup(ApplicationState& app, StartupDevices devices, platform::ProfileStore& profile,
                platform::UserPrompts& prompts, const std::string& startFolder) {
    try {
        DetectHardware(app.acquisition, devices.usb2, devices.usb, devices.firmwarePath);
        app.acquisition.usbThread = std::make_unique<CUSBThread>();
        app.acquisition.usbThread->Start();
    } catch (const std::exception&) {
        return false;
    }

    app.startFolder = startFolder;
    std::optional<std::string> temp = SettleTempFolder(profile, prompts, startFolder);
    if (!temp)
        return false;
    app.tempFolder = *temp;
    // What a run that crashed left there goes now; this run's own scratch
    // files are noted from here on, so a crash of this one is cleared too.
    // Without a record the run goes on: it still removes its files itself.
    platform::BeginScratchRun(app.tempFolder);

    try {
        app.settings.inputSource = kInputMic;
        app.settings.outputRoute = kOutputComputer;
        SetChannelSetupDefaults(app.settings.channelSetup, app.acquisition.hardwareChannelCount);
        std::string whyNotWritten;
        if (!LoadConfigurationBlock(app.ConfigurationFilePath(), app.settings, &whyNotWritten))
            ReportSettingsFileNotWritten(prompts, app.ConfigurationFilePath(), whyNotWritten);
        // The first channel is always recorded, whatever the file said.
        app.settings.channelSetup[0].enabled = 1;
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void RunExit(const ApplicationState& app) {
    // Nothing is written over a file that cannot be read or is no settings
    // file (one cut short is mended). Then the settings of this run are
    // lost: said on stderr, the windows being gone.
    try {
        std::string why;
        try {
            if (WriteExitConfiguration(app.ConfigurationFilePath(), app.settings, &why))
                return;
        } catch (const std::exception& e) {
            why = platform::FailureReason(e);
        }
        const std::string text = SettingsFileNotWritten(app.ConfigurationFilePath(), why) +
                                 "\n\nThe record/play and routing settings of this run are not kept.";
        std::fprintf(stderr, "Vocomet: %s\n", text.c_str());
    } catch (const std::exception&) {
        // No memory left even for the message.
    }
}

}  // namespace vocomet
