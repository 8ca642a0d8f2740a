#include "core/ConfigurationFile.h"

#include <algorithm>
#include <exception>

#include "core/ApplicationSettings.h"
#include "core/DocumentSettings.h"
#include "platform/FailureText.h"
#include "platform/File.h"

namespace vocomet {

namespace {

// False when the write failed; why (when given) then says why, in the
// system's own words when it gave some.
bool TryWrite(const ConfigurationBlock& block, const std::string& path, std::string* why = nullptr) {
    try {
        block.Write(path);
        return true;
    } catch (const platform::FileException& e) {
        if (why)
            *why = e.GetReason().empty() ? e.what() : e.GetReason();
    } catch (const std::exception& e) {
        if (why)
            *why = platform::FailureReason(e);
    }
    return false;
}

constexpr const char* kNotASettingsFile = "it is not a Vocomet settings file";

// Why the file at path cannot be read: the system's words when opening it
// fails, else the read's.
std::string WhyUnreadable(const std::string& path) {
    platform::File file;
    platform::FileException error(platform::FileException::Cause::Generic, path, "");
    if (!file.Open(path, platform::File::Mode::Read, &error))
        return error.GetReason().empty() ? error.what() : error.GetReason();
    try {
        char byte = 0;
        file.Read(&byte, 1);
    } catch (const platform::FileException& e) {
        return e.GetReason().empty() ? e.what() : e.GetReason();
    }
    return "it cannot be read";
}

// Reads the settings file for a rewrite of some of its fields: false, with
// why (when given), when it cannot be read or is no settings file.
bool ReadSettingsFile(const std::string& path, ConfigurationBlock& block, std::string* why) {
    if (!block.TryRead(path)) {
        if (why)
            *why = WhyUnreadable(path);
        return false;
    }
    if (!block.HasSignature()) {
        if (why)
            *why = kNotASettingsFile;
        return false;
    }
    return true;
}

}  // namespace

bool PatchConfigurationFile(const std::string& path, const std::function<void(ConfigurationBlock&)>& patch,
                            std::string* why) {
    ConfigurationBlock block;
    if (!ReadSettingsFile(path, block, why))
        return false;
    if (block.GetValidLength() != cfg::kBlockSize) {
        if (why)
            *why = kNotASettingsFile;
        return false;
    }
    const ConfigurationBlock before = block;
    patch(block);
    if (block == before)
        return true;
    return TryWrite(block, path, why);
}

bool LoadConfigurationBlock(const std::string& path, ApplicationSettings& app, std::string* whyNotWritten) {
    ConfigurationBlock block;
    block.TryRead(path);
    if (!block.HasSignature()) {
        FillStartupDefaults(block, app);
        return TryWrite(block, path, whyNotWritten);
    }
    ReadStartupApplicationPart(block, app);
    return true;
}

void FillStartupDefaults(ConfigurationBlock& block, const ApplicationSettings& app) {
    block.PutSignature();
    PutPlayGridChannel(block, app);
    PutRoutingTexts(block, app);
    PutRecordPlaySetting(block, app);
    PutChannelSetupArrays(block, app.channelSetup);
    PutConnectorTexts(block, app.channelSetup);
    PutPlacements(block, app);
    WriteDocumentPart(block, DocumentSettings::StartDefaults(app.currentSampleRate));
    PutRecordingFormSettings(block, app);
}

bool WriteExitConfiguration(const std::string& path, const ApplicationSettings& app) {
    return WriteExitConfiguration(path, app, nullptr);
}

bool WriteExitConfiguration(const std::string& path, const ApplicationSettings& app, std::string* why) {
    ConfigurationBlock block;
    if (!ReadSettingsFile(path, block, why))
        return false;
    // A file cut short was read at start-up as far as it goes, the rest
    // defaulted; it is written back whole: the fields it holds whole as it
    // holds them, the others with their start-up defaults. The closing
    // documents left it alone, so the run's placements go in here, where
    // they would have put them into a whole file.
    const bool whole = block.GetValidLength() == cfg::kBlockSize;
    if (!whole) {
        ConfigurationBlock mended;
        FillStartupDefaults(mended, app);
        std::copy_n(block.data(), block.GetWholeFieldsLength(), mended.data());
        block = mended;
        PutPlacements(block, app);
    }
    const ConfigurationBlock before = block;
    block.PutSignature();
    PutPlayGridChannel(block, app);
    PutRoutingTexts(block, app);
    PutRecordPlaySetting(block, app);
    PutRecordingFormSettings(block, app);
    if (whole && block == before)
        return true;
    return TryWrite(block, path, why);
}

bool WriteClosingPlacements(const std::string& path, const ApplicationSettings& app) {
    return PatchConfigurationFile(path, [&](ConfigurationBlock& block) {
        block.PutSignature();
        PutPlacements(block, app);
    });
}

ConfigurationBlock MakeDocumentDefaultBlock(const ApplicationSettings& app, const DocumentSettings& settings) {
    ConfigurationBlock block;
    block.PutSignature();
    PutPlayGridChannel(block, app);
    PutRoutingTexts(block, app);
    PutRecordPlaySetting(block, app);
    PutChannelSetupArrays(block, app.channelSetup);
    PutPlacements(block, app);
    WriteDocumentPart(block, settings);
    PutRecordingFormSettings(block, app);
    return block;
}

bool WriteDefaultConfiguration(const std::string& path, const ApplicationSettings& app, DocumentSettings& settings) {
    settings.ResetSettings();
    return TryWrite(MakeDocumentDefaultBlock(app, settings), path);
}

bool ReadDocumentConfiguration(const std::string& path, const ApplicationSettings& app, DocumentSettings& settings) {
    ConfigurationBlock block;
    if (block.TryRead(path) && block.HasSignature()) {
        ReadDocumentPart(block, settings);
        return true;
    }
    WriteDefaultConfiguration(path, app, settings);
    return false;
}

}  // namespace vocomet
