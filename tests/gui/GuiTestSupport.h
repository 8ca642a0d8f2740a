#pragma once
// What several GUI tests share: letting the queued work of the event loop
// run without waiting on the clock, option dialogs that answer without
// showing, and a simulated audio box behind the application's USB worker.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/AnalysisServices.h"

class QImage;
class QWidget;
namespace vocomet {
class COrielDoc;
class COrielView;
class CStatusWindow;
}  // namespace vocomet
#include "core/ApplicationState.h"
#include "platform/usb/SimulatedAudioBox.h"
#include "platform/usb/UsbTransport.h"

namespace vocomet::test {

// Every text that `root` or one of its visible children shows cut short, as
// "what 'text': needs N pixels, has M": a label's text against its contents
// rectangle, a button's caption, every entry of a combo box against its
// text field, a spin box's value, a group box's title, and every visible
// cell and column caption of a table against its column.
std::vector<std::string> CutTexts(const QWidget& root);

// Keeps a picture of what a test showed, as `name` (a .png), in the folder
// that VOCOMET_SCREENSHOTS names; without it nothing is written, so a run
// of the suite leaves no file behind. False only when asked and the
// picture could not be written.
bool KeepScreenshot(const QImage& image, const char* name);
bool KeepScreenshot(QWidget& widget, const char* name);

// Runs the events already posted and the deferred deletes; for checks that
// something did not happen (a window stays, a queued redraw is dropped).
void ProcessPendingEvents();

// Gives a view the status window the main frame would: its form made
// (shown on the screen at 760 x 160 first when onScreen, for tests that
// read what it paints), showing the document, and the view's read-outs
// going to it. Use as ASSERT_TRUE(AttachStatusWindow(...)).
::testing::AssertionResult AttachStatusWindow(CStatusWindow& status, COrielView& view, COrielDoc& doc,
                                              bool onScreen = false);

// Answers the analysis option dialogs without showing them. An unset
// answer is Cancel.
class AnsweringOptionDialogs : public AnalysisOptionDialogs {
public:
    std::optional<FftLpcSettings> fft;
    // The EGG dialog's OK from the values it was given.
    std::function<EggOptions(const EggOptions&)> egg;
    // The calibration dialog's run on the document; true for OK.
    std::function<bool(COrielDoc&)> calibration;

    std::optional<FftLpcSettings> RunFftLpcOptions(const FftLpcSettings&, double) override { return fft; }
    std::optional<SpectrogramSettings> RunSpectrogramOptions(const SpectrogramSettings&, double) override {
        return std::nullopt;
    }
    std::optional<PitchSettings> RunPitchOptions(const PitchSettings&) override { return std::nullopt; }
    std::optional<double> RunZoomOptions(double) override { return std::nullopt; }
    std::optional<LogOptions> RunLogOptions(const LogOptions&) override { return std::nullopt; }
    bool RunIntensitySmoothOptions(COrielDoc&) override { return false; }
    bool RunCalibrationOptions(COrielDoc& document) override { return calibration && calibration(document); }
    std::optional<EggOptions> RunEggOptions(const EggOptions& values) override {
        if (!egg)
            return std::nullopt;
        return egg(values);
    }
    std::optional<int> RunEggChannelAssign(const std::vector<std::string>&, int) override { return std::nullopt; }
};

// A simulated audio box on a bus of its own, its clock running, and the
// application's USB worker started and marked present. When it goes, the
// worker stops before the clock.
class SimulatedAudioBoxOnBus {
public:
    explicit SimulatedAudioBoxOnBus(ApplicationState& app,
                                    std::chrono::milliseconds blockTime = std::chrono::milliseconds(2));
    ~SimulatedAudioBoxOnBus();
    SimulatedAudioBoxOnBus(const SimulatedAudioBoxOnBus&) = delete;
    SimulatedAudioBoxOnBus& operator=(const SimulatedAudioBoxOnBus&) = delete;

    platform::usb::SimulatedAudioBox& Box() { return *m_box; }

private:
    ApplicationState& m_app;
    std::shared_ptr<platform::usb::SimulatedAudioBox> m_box = std::make_shared<platform::usb::SimulatedAudioBox>();
    std::shared_ptr<platform::usb::SimulatedUsbBus> m_bus = std::make_shared<platform::usb::SimulatedUsbBus>();
    platform::usb::ScopedUsbBus m_scope{m_bus};
};

}  // namespace vocomet::test
