// The analysis windows on a recording whose audio channel is not its first
// and is hidden: each window names the channel it analyses in its title,
// and the pitch and spectrogram windows show that channel's labels beside
// those of the shown channels.

#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "core/NativeReaders.h"
#include "platform/WinTypes.h"
#include "support/NativeFixtureWriter.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"
#include "ui/analysis/CFFTLPCFrame.h"
#include "ui/analysis/CPitchFrame.h"
#include "ui/analysis/CPitchPane.h"
#include "ui/analysis/CSpectrogramFrame.h"
#include "ui/analysis/CSpectrogramPane.h"
#include "ui/analysis/CSpectrogramView.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/COrielView.h"
#include "ui/shell/PitchWindow.h"
#include "ui/shell/SpectrogramWindow.h"
#include "ui/shell/ViewAnalysisOpeners.h"

namespace vocomet {
namespace {

// The labels' colours: the hidden Vowel's green, the shown Noise's blue.
constexpr std::uint32_t kVowelLabelColour = 0x00B000;
// The colours keep red in the low byte and blue in the high byte, as PixelsOf decodes them.
constexpr std::uint32_t kNoiseLabelColour = 0xB00000;

// Builds one three-channel recording for each test and opens it in a document window of a shown
// main frame. It also registers the pitch and spectrogram window types, which the test then opens
// from the view.
class AnalysedChannel : public ::testing::Test {
protected:
    void SetUp() override {
        folder = test::FreshTempDir();
        app.tempFolder = folder;
        // Noise 2 s at 8000 Hz, Vowel (the audio channel) and EGG 1 s at
        // 16000 Hz: a 150 Hz buzz, a square wave.
        test::FixtureFile file;
        file.layout = test::FixtureLayout::KovPcFloat;
        file.channels.push_back(test::RampChannel("Noise", 8000.0, 16000, -0.5f, 1.0f / 16000.0f));
        file.channels.push_back(test::RampChannel("Vowel", 16000.0, 16000, 0.0f, 0.0f));
        // A pulse 10 samples high in every 107: 16000 / 107 gives about 149.5 pulses a second, the
        // buzz.
        for (std::size_t k = 0; k < file.channels[1].floats.size(); ++k)
            file.channels[1].floats[k] = (k % 107 < 10) ? 0.8f : -0.05f;
        // Marks Vowel, the second channel, as the audio channel, so the analysed channel is
        // neither the first nor, once hidden below, a shown one.
        file.channels[1].audioFlag = 1;
        file.channels.push_back(test::RampChannel("EGG", 16000.0, 16000, 0.0f, 0.0f));
        // The sign flips every 53 samples, a 106-sample period, about 151 Hz at 16000 Hz.
        for (std::size_t k = 0; k < file.channels[2].floats.size(); ++k)
            file.channels[2].floats[k] = (k / 53) % 2 ? 0.5f : -0.5f;
        const std::string path = folder + "/three.vcm";
        test::WriteNativeFixture(path, file);

        auto document = std::make_unique<COrielDoc>(app, prompts);
        RegisterNativeReaders(document->Formats());
        // A failed open stops SetUp here and gtest then skips the test body; the last message
        // shown gives the reason.
        ASSERT_TRUE(document->OnOpenDocument(path)) << prompts.LastMessage();
        // The raw pointer stays valid after the unique_ptr is moved into the child frame, which
        // then owns the document.
        doc = document.get();
        // Checks that the audio flag came back through the write and the read.
        ASSERT_EQ(1, doc->Channel(1).audioFlag);
        // Labels at 300 ms and 600 ms fall inside both channels (Noise lasts 2 s, Vowel 1 s).
        doc->Channel(0).AppendLabel(Label("noise", 300.0, kNoiseLabelColour));
        doc->Channel(1).AppendLabel(Label("ah", 600.0, kVowelLabelColour));
        doc->Channel(1).show = 0;  // Options > Display: Vowel not shown
        doc->settings.fftLpc.topFrequencyHz = 5000;
        doc->settings.spectrogram.drawLabels = 1;
        doc->settings.spectrogram.trackFormants = 0;
        // Sample 8000 of the 16000 Hz Vowel is its midpoint, 0.5 s; the marker is made visible on
        // the view below.
        doc->Channel(1).markerSample = 8000.0;

        child = new CChildFrame(std::move(document));
        frame.MdiArea()->addSubWindow(child);
        frame.resize(1100, 900);
        frame.show();
        child->show();
        view = child->GetView();
        view->markerShown = true;
        // Registered once the frame is shown and before the test opens any window; TearDown
        // empties them again.
        RegisterPitchWindow(frame);
        RegisterSpectrogramWindow(frame);
    }

    // The registrations were made on this fixture's frame, which goes with the fixture, so they
    // are emptied before the next test registers its own.
    void TearDown() override {
        AnalysisTemplates().pitch = {};
        AnalysisTemplates().spectrogram = {};
    }

    // The large bold font gives each label's text enough coloured pixels to pass the count of more
    // than 20 in the test.
    static LABEL Label(const char* text, double timeMs, std::uint32_t colour) {
        LABEL label;
        label.SetText(text);
        label.font = platform::DefaultGuiFont();
        label.font.height = -20;
        label.font.weight = 700;
        label.colour = colour;
        label.anchoring = LABEL::kAnchorCentre;
        label.time = timeMs;
        return label;
    }

    // Returns the first MDI subwindow of the given type, or nullptr when none is open.
    template <typename Frame>
    Frame* Find() {
        for (QMdiSubWindow* w : frame.MdiArea()->subWindowList())
            if (auto* f = qobject_cast<Frame*>(w))
                return f;
        return nullptr;
    }

    // Pixels of a label's colour in strip of picture (its text is drawn
    // smoothed: near the colour counts).
    static int PixelsOf(const QImage& picture, const QRect& strip, std::uint32_t colour) {
        // For example 0xB00000 gives red 0, green 0, blue 176, and 0x00B000 gives green 176 alone.
        const QColor want(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                          static_cast<int>((colour >> 16) & 0xFF));
        int n = 0;
        // QRect's right() and bottom() are inclusive, so the loops visit exactly the strip's
        // pixels; the strip has to lie inside the picture.
        for (int y = strip.top(); y <= strip.bottom(); ++y)
            for (int x = strip.left(); x <= strip.right(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // A pixel counts when each of its channels differs by under 40, so the smoothed
                // edges of the text count too.
                n += std::abs(c.red() - want.red()) < 40 && std::abs(c.green() - want.green()) < 40 &&
                     std::abs(c.blue() - want.blue()) < 40;
            }
        return n;
    }

    // Declared before frame, app and prompts outlive the main frame, which takes the child frame
    // and its document with it first.
    std::string folder;
    ApplicationState app;
    test::ScriptedPrompts prompts;
    CMainFrame frame;
    // Non-owning pointers into the frame's children, set in SetUp.
    COrielDoc* doc = nullptr;
    CChildFrame* child = nullptr;
    COrielView* view = nullptr;
};

TEST_F(AnalysedChannel, EachWindowNamesItsChannelAndShowsItsLabels) {
    view->OpenFFTLPCWindow();
    view->OpenPitchWindow();
    view->OnAnalysisSpectrogramAll();
    auto* fft = Find<CFFTLPCFrame>();
    auto* pitch = Find<CPitchFrame>();
    auto* spectrogram = Find<CSpectrogramFrame>();
    // All three windows must be open before their titles or panes are read.
    ASSERT_TRUE(fft && pitch && spectrogram) << prompts.LastMessage();

    // Each title names the file and Channel 2, the hidden audio Vowel, and not the first or a
    // shown channel; the strings are compared whole, spacing included.
    const struct {
        QMdiSubWindow* window;
        const char* title;
    } titles[] = {
        {fft, "three.vcm ::FFT/LPC - Channel 2 (Vowel)"},
        {pitch, "three.vcm::Pitch - Channel 2 (Vowel)"},
        {spectrogram, "three.vcm::Spectrogram - Channel 2 (Vowel)"},
    };
    for (const auto& t : titles)
        EXPECT_EQ(t.title, t.window->windowTitle().toStdString());

    // The label strips show the hidden Vowel's label and the shown Noise's.
    CPitchPane* pitchPane = pitch->Pane();
    // Waits up to 30 s until the pitch pane reports a valid track, so the grab below does not
    // catch it unfinished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pitchPane->IsTrackValid(); }, 30000));
    CSpectrogramPane* spectrogramPane = spectrogram->GetView()->Pane();
    ASSERT_TRUE(QTest::qWaitFor([&] { return spectrogramPane->IsSpectrogramValid(); }, 30000));
    // A further 50 ms lets pending events run before the panes are grabbed.
    QTest::qWait(50);
    // The spectrogram keeps its strip as edges; the QRect built from them is right - left wide and
    // bottom - top tall.
    const auto& s = spectrogramPane->Layout().labelStrip;
    const struct {
        const char* window;
        QImage picture;
        QRect strip;
    } strips[] = {
        {"pitch", pitchPane->grab().toImage(), pitchPane->LabelStrip()},
        {"spectrogram", spectrogramPane->grab().toImage(), QRect(s.left, s.top, s.right - s.left, s.bottom - s.top)},
    };
    for (const auto& w : strips) {
        SCOPED_TRACE(w.window);
        // With fewer than 12 rows the strip could not hold the label text, and the pixel counts
        // below would mean nothing.
        ASSERT_GE(w.strip.height(), 12);
        EXPECT_GT(PixelsOf(w.picture, w.strip, kVowelLabelColour), 20);
        EXPECT_GT(PixelsOf(w.picture, w.strip, kNoiseLabelColour), 20);
    }
    // No prompt may have shown at any point in the test.
    EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
}

}  // namespace
}  // namespace vocomet
