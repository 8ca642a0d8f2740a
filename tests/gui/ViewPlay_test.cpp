// Playing from the main view: a selection of a real file goes to the sound
// card (the fake one, played at its real pace) and the play cursor runs
// over the strips with the stream's clock until the selection's end.

#include <QApplication>
#include <QPointer>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <type_traits>
#include <vector>

#include "acquisition/CSoundOut.h"
#include "acquisition/CUSB2Thread.h"
#include "acquisition/CUSBThread.h"
#include "ui/analysis/CPitchPane.h"
#include "ui/analysis/CSpectrogramPane.h"
#include "app/PlayRoute.h"
#include "ui/shell/COrielView.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "platform/FakeAudio.h"
#include "platform/Progress.h"
#include "platform/usb/SimulatedAudioBox.h"
#include "platform/usb/SimulatedRendal.h"
#include "platform/usb/UsbTransport.h"
#include "gui/GuiTestSupport.h"
#include "core/NativeReaders.h"
#include "support/NativeFixtureWriter.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"

namespace vocomet {
namespace {

class ViewPlay : public ::testing::Test {
protected:
    void SetUp() override {
        app.tempFolder = test::FreshTempDir();
        app.acquisition.audioBackend = backend;
    }

    // One second of a 440 Hz tone at 11025 Hz, made by sox.
    bool OpenTone(COrielDoc& doc) {
        const std::string path = app.tempFolder + "/tone.wav";
        if (test::RunCommand("sox -n -r 11025 -c 1 -b 16 '" + path + "' synth 1.0 sine 440 vol 0.5") != 0)
            return false;
        return doc.OnOpenDocument(path);
    }

    // The view of the tone shown, with samples 2206 to 6615 selected.
    static void Show(COrielView& view) {
        view.resize(700, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Play All, then a press in the view once it has played a while: once
    // the device plays (devicePlays) and the cursor has moved on from the
    // start, while it still runs. A cursor that runs on the clock moves
    // before the device has been asked to play when the worker is slow.
    static void PressWhilePlayingAll(COrielView& view, const std::function<bool()>& devicePlays) {
        view.OnRecordPlayPlayAll();
        ASSERT_TRUE(QTest::qWaitFor(devicePlays, 5000));
        const int start = view.LastPlayCursorX();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !view.IsPlayCursorRunning() || view.LastPlayCursorX() != start; }, 5000));
        ASSERT_TRUE(view.IsPlayCursorRunning());
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 100));
        EXPECT_FALSE(view.IsPlayCursorRunning());
    }

    static void SelectPart(COrielDoc& doc, COrielView& view) {
        Show(view);
        CChannels& ch = doc.Channel(0);
        ch.selStartSample = 2206;
        ch.selEndSample = 6615;
        ch.selStartTime = 2206 / 11.025;
        ch.selEndTime = 6615 / 11.025;
        view.selectionShown = true;
        doc.selectionPresent = 1;
    }

    // Where the cursor stood until it stopped; the view is saved as shot
    // after shotAt turns (null: no shot).
    static std::vector<int> FollowCursor(COrielView& view, int shotAt, const char* shot) {
        std::vector<int> seen;
        for (int i = 0; i < 1000 && view.IsPlayCursorRunning(); ++i) {
            QTest::qWait(5);
            seen.push_back(view.LastPlayCursorX());
            if (i == shotAt && shot)
                test::KeepScreenshot(view, shot);
        }
        return seen;
    }

    struct PlayCase {
        const char* name;
        void (COrielView::*command)();
        PlayRange range;
    };

    // A pitch pane over the tone with its track, a fifth to three fifths of
    // it selected by a drag, then zoomed in once.
    // Selects a fifth to three fifths of the pane's plot by a drag.
    static void SelectInPane(QWidget& pane, const QRect& plot) {
        const int y = plot.center().y();
        const auto send = [&](QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent e(type, QPointF(x, y), QPointF(pane.mapToGlobal(QPoint(x, y))), button, buttons,
                          Qt::NoModifier);
            QApplication::sendEvent(&pane, &e);
        };
        send(QEvent::MouseButtonPress, plot.left() + plot.width() / 5, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, plot.left() + plot.width() * 3 / 5, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, plot.left() + plot.width() * 3 / 5, Qt::LeftButton, Qt::NoButton);
    }

    static QRect PlotOf(const CPitchPane& pane) { return pane.PlotRect(); }
    static QRect PlotOf(const CSpectrogramPane& pane) {
        const auto& p = pane.Layout().plot;
        return QRect(p.left, p.top, p.right - p.left, p.bottom - p.top);
    }

    // The play cursor shows as a line in the pane while it runs and is gone
    // once a press in the pane has stopped it.
    template <typename Pane>
    static void PressStopsTheShownCursor(Pane& pane) {
        const int x = pane.LastPlayCursorX();
        const int y = PlotOf(pane).top() + 2;
        ASSERT_GE(x, 0);
        const QRgb playing = pane.grab().toImage().pixel(x, y);
        QTest::mouseClick(&pane, Qt::LeftButton, Qt::NoModifier, QPoint(300, 150));
        EXPECT_FALSE(pane.IsPlaying());
        EXPECT_NE(playing, pane.grab().toImage().pixel(x, y)) << "the cursor line left the picture";
    }

    static std::unique_ptr<CPitchPane> ShowPitchPane(COrielDoc& doc) {
        auto pane = std::make_unique<CPitchPane>(doc);
        pane->hooks.makeProgress = [] { return std::make_unique<platform::NullProgress>(); };
        pane->resize(700, 400);
        pane->show();
        pane->SetChannel(0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pane->IsTrackValid(); }, 10000));
        SelectInPane(*pane, pane->PlotRect());
        EXPECT_TRUE(pane->Selection().SelectionExists());
        pane->Zoom(static_cast<int>(PaneZoomMode::In));
        EXPECT_TRUE(pane->Selection().Zoomed());
        return pane;
    }

    // A spectrogram pane over samples 2000 to 9000 of the tone, a part of
    // it selected by a drag.
    static std::unique_ptr<CSpectrogramPane> ShowSpectrogramPane(COrielDoc& doc) {
        auto pane = std::make_unique<CSpectrogramPane>(doc);
        pane->hooks.makeProgress = [] { return std::make_unique<platform::NullProgress>(); };
        pane->resize(700, 400);
        pane->show();
        pane->SetAnalysisSettings(0, nullptr, 11025, 11025, 2000, 9000, 2000 / 11.025, 9000 / 11.025,
                                  doc.settings.spectrogram);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pane->IsSpectrogramValid(); }, 10000));
        SelectInPane(*pane, PlotOf(*pane));
        EXPECT_TRUE(pane->Selection().SelectionExists());
        return pane;
    }

    // Runs check on a pitch pane, then on a spectrogram pane, of the tone.
    template <typename Check>
    static void ForBothPanes(COrielDoc& doc, Check check) {
        {
            SCOPED_TRACE("pitch");
            check(ShowPitchPane(doc));
        }
        {
            SCOPED_TRACE("spectrogram");
            check(ShowSpectrogramPane(doc));
        }
    }

    template <typename Pane>
    struct PaneCase {
        const char* name;
        void (Pane::*command)();
        PlayRange range;
    };

    // All, the selection and the window of the pane; lowered: whole groups
    // of four for the selection and the window.
    template <typename Pane>
    static std::vector<PaneCase<Pane>> Cases(Pane& pane, bool lowered) {
        const auto whole = [lowered](double v) {
            const auto s = static_cast<std::int64_t>(v);
            return lowered ? s & ~std::int64_t{3} : s;
        };
        const AnalysisPaneSelection& sel = pane.Selection();
        std::vector<PaneCase<Pane>> cases = {
            {"selection", &Pane::PlaySelection, {whole(sel.SelectionStartSample()), whole(sel.SelectionEndSample())}},
            {"window", &Pane::PlayWindow, {whole(sel.Shown().startSample), whole(sel.Shown().endSample)}}};
        if constexpr (std::is_same_v<Pane, CPitchPane>)
            cases.push_back({"all", &CPitchPane::PlayAll, {0, 11025}});
        return cases;
    }

    // Plays each case from the pane: the cursor runs to the range's end in
    // the pane's plot; decoded(k) is the device's k-th played sample of the
    // range, encode the device's form of a document sample.
    template <typename Pane, typename Played, typename Encode>
    static void PlayFromPane(Pane& pane, COrielDoc& doc, const std::vector<PaneCase<Pane>>& cases,
                             const std::function<bool()>& settled, Played played, Encode encode) {
        CChannels& ch = doc.Channel(0);
        for (const PaneCase<Pane>& c : cases) {
            SCOPED_TRACE(c.name);
            const std::size_t before = played().size();
            QElapsedTimer starting;
            starting.start();
            (pane.*c.command)();
            const auto startingMs = static_cast<double>(starting.elapsed());
            EXPECT_TRUE(pane.IsPlaying());
            // It starts at the range's start (or as far past it as the sound
            // got while the command ran) and runs, never back, to its end.
            const int start = pane.LastPlayCursorX();
            const double firstMs = static_cast<double>(c.range.first) * 1000.0 / 11025.0;
            EXPECT_LE(pane.Selection().TimeToPoint(firstMs), start);
            EXPECT_GE(pane.Selection().TimeToPoint(firstMs + startingMs), start);
            std::vector<int> seen{start};
            for (int i = 0; i < 1000 && pane.IsPlaying(); ++i) {
                QTest::qWait(5);
                seen.push_back(pane.LastPlayCursorX());
            }
            EXPECT_FALSE(pane.IsPlaying());
            EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
            EXPECT_LT(start, pane.LastPlayCursorX());
            EXPECT_EQ(pane.Selection().TimeToPoint(static_cast<double>(c.range.end) * 1000.0 / 11025.0),
                      pane.LastPlayCursorX());
            ASSERT_TRUE(settled());
            const auto words = played();
            ASSERT_GE(words.size(), before + static_cast<std::size_t>(c.range.Count()));
            for (std::int64_t k = 0; k < c.range.Count(); ++k) {
                float x = 0.0f;
                ASSERT_TRUE(ch.ReadSample(c.range.first + k, x));
                ASSERT_EQ(encode(x), words[before + static_cast<std::size_t>(k)]) << k;
            }
        }
    }

    // Native recordings of three channels whose audio channel is not the
    // first: "Noise", "Vowel" (the audio channel) and "EGG", each a pattern
    // of its own. In memory the channels have two rates: Noise 2 s at 8000
    // Hz, Vowel and EGG 1 s at 16000 Hz. A recording that stays in its file
    // has one rate for every channel (its frames hold a sample of each):
    // 301 s at 2000 Hz.
    static constexpr int kVowel = 1;

    static test::FixtureChannel Patterned(const std::string& name, double rate, int count, int seed) {
        test::FixtureChannel c;
        c.name = name;
        c.rate = rate;
        c.floats.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            c.floats[static_cast<std::size_t>(i)] =
                static_cast<float>((i * (31 + 10 * seed) + 97 * seed) % 2003 - 1001) / 2048.0f;
        return c;
    }

    void OpenThreeChannels(COrielDoc& doc, bool onDisk) {
        test::FixtureFile file;
        file.layout = onDisk ? test::FixtureLayout::KovPcFloat24 : test::FixtureLayout::KovPcFloat;
        const double rate = onDisk ? 2000.0 : 16000.0;
        const int count = onDisk ? 602000 : 16000;
        file.channels.push_back(Patterned("Noise", onDisk ? rate : 8000.0, onDisk ? count : 16000, 0));
        file.channels.push_back(Patterned("Vowel", rate, count, 1));
        file.channels.back().audioFlag = 1;
        file.channels.push_back(Patterned("EGG", rate, count, 2));
        const std::string path = app.tempFolder + "/three.vcm";
        test::WriteNativeFixture(path, file);
        RegisterNativeReaders(doc.Formats());
        ASSERT_TRUE(doc.OnOpenDocument(path)) << prompts.LastMessage();
        ASSERT_EQ(3, doc.GetChannelCount());
        ASSERT_EQ(onDisk, doc.Channel(kVowel).IsFileBacked());
    }

    // A pitch pane on Vowel showing a second from a fifth of it (or to its
    // end), a part of that selected.
    static std::unique_ptr<CPitchPane> PitchPaneOnVowel(COrielDoc& doc) {
        auto pane = std::make_unique<CPitchPane>(doc);
        pane->hooks.makeProgress = [] { return std::make_unique<platform::NullProgress>(); };
        pane->resize(700, 400);
        pane->show();
        pane->SetChannel(kVowel);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pane->IsTrackValid(); }, 10000));
        const QRect plot = pane->PlotRect();
        QTest::mouseClick(pane.get(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(plot.left() + plot.width() / 5, plot.center().y()));
        pane->Zoom(static_cast<int>(PaneZoomMode::FromCursor));
        EXPECT_TRUE(pane->Selection().Zoomed());
        SelectInPane(*pane, plot);
        return pane;
    }

    // A spectrogram pane on Vowel over firstMs .. endMs, a part of it
    // selected.
    static std::unique_ptr<CSpectrogramPane> SpectrogramPaneOnVowel(COrielDoc& doc, double firstMs, double endMs) {
        auto pane = std::make_unique<CSpectrogramPane>(doc);
        pane->hooks.makeProgress = [] { return std::make_unique<platform::NullProgress>(); };
        pane->resize(700, 400);
        pane->show();
        const CChannels& vowel = doc.Channel(kVowel);
        SpectrogramSettings settings = doc.settings.spectrogram;
        settings.topFrequencyHz = static_cast<int>(vowel.rate / 2.0);
        settings.trackFormants = 0;
        pane->SetAnalysisSettings(kVowel, doc.GetDataFile(), vowel.sampleCount, vowel.rate,
                                  firstMs * vowel.rate / 1000.0, endMs * vowel.rate / 1000.0, firstMs, endMs, settings);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pane->IsSpectrogramValid(); }, 10000));
        SelectInPane(*pane, PlotOf(*pane));
        return pane;
    }

    std::shared_ptr<platform::FakeAudioBackend> backend = std::make_shared<platform::FakeAudioBackend>();
    ApplicationState app;
    test::ScriptedPrompts prompts;
};

TEST_F(ViewPlay, SelectionPlaysAndTheCursorRunsToItsEnd) {
    if (!test::HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    COrielDoc doc(app, prompts);
    ASSERT_TRUE(OpenTone(doc));
    COrielView view(doc);
    view.resize(700, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    CChannels& ch = doc.Channel(0);
    ASSERT_EQ(11025, static_cast<int>(ch.rate));

    // The selection from 200 ms to 600 ms.
    ch.selStartSample = 2205;
    ch.selEndSample = 6615;
    ch.selStartTime = 200.0;
    ch.selEndTime = 600.0;
    view.selectionShown = true;
    doc.selectionPresent = 1;

    view.OnRecordPlayPlaySelection();
    ASSERT_TRUE(app.acquisition.soundOut);
    ASSERT_TRUE(app.acquisition.soundOut->IsPlaying());
    EXPECT_TRUE(view.IsPlayCursorRunning());
    platform::FakeAudioStream* stream = backend->LastStream();
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(PlayCursorX(view.Axis(), 200.0), view.LastPlayCursorX());

    // The device takes 10 ms of sound every 10 ms.
    QTimer device;
    QObject::connect(&device, &QTimer::timeout, [stream] { stream->Pump(110); });
    device.start(10);
    std::vector<int> seen;
    bool shot = false;
    for (int i = 0; i < 600 && view.IsPlayCursorRunning(); ++i) {
        QTest::qWait(5);
        seen.push_back(view.LastPlayCursorX());
        if (!shot && seen.back() > PlayCursorX(view.Axis(), 400.0)) {
            shot = true;
            test::KeepScreenshot(view, "view_play_cursor.png");
            // The cursor column shows in the second display colour.
            const QImage picture = view.viewport()->grab().toImage();
            EXPECT_EQ(QColor(Qt::red).rgb() & 0xFFFFFF,
                      picture.pixel(seen.back(), 10) & 0xFFFFFF)
                << "cursor at " << seen.back();
        }
    }
    device.stop();
    EXPECT_FALSE(view.IsPlayCursorRunning());
    EXPECT_TRUE(app.acquisition.soundOut->HasEnded());
    EXPECT_FALSE(app.acquisition.soundOut->IsPlaying());
    // It went forward only and stopped at the selection's end.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.size(), 20u);
    EXPECT_EQ(PlayCursorX(view.Axis(), 600.0), view.LastPlayCursorX());

    // What the device got is the selection's samples.
    const std::vector<std::int16_t> rendered = stream->Rendered();
    ASSERT_GE(rendered.size(), 4410u);
    for (std::size_t i = 0; i < 4410; ++i) {
        float x = 0.0f;
        ASSERT_TRUE(ch.ReadSample(static_cast<std::int64_t>(2205 + i), x));
        ASSERT_EQ(CSoundOut::ToPcm16(x), rendered[i]) << i;
    }
    EXPECT_TRUE(prompts.messages.empty());
}

// The pane's window on the sound card: the device renders its samples and
// the pane's cursor follows the stream's clock to the window's end.
template <typename Pane>
void PlayPaneWindowOnSoundCard(Pane& pane, COrielDoc& doc, platform::FakeAudioBackend& backend) {
    const PaneRange& shown = pane.Selection().Shown();
    const PlayRange range{static_cast<std::int64_t>(shown.startSample), static_cast<std::int64_t>(shown.endSample)};
    pane.PlayWindow();
    ASSERT_TRUE(pane.IsPlaying());
    platform::FakeAudioStream* stream = backend.LastStream();
    ASSERT_NE(nullptr, stream);
    const int start = pane.LastPlayCursorX();
    QTimer device;
    QObject::connect(&device, &QTimer::timeout, [stream] { stream->Pump(110); });
    device.start(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.IsPlaying(); }, 10000));
    device.stop();
    EXPECT_LT(start, pane.LastPlayCursorX());
    EXPECT_EQ(pane.Selection().TimeToPoint(static_cast<double>(range.end) * 1000.0 / 11025.0), pane.LastPlayCursorX());
    const std::vector<std::int16_t> rendered = stream->Rendered();
    ASSERT_GE(rendered.size(), static_cast<std::size_t>(range.Count()));
    for (std::int64_t k = 0; k < range.Count(); ++k) {
        float x = 0.0f;
        ASSERT_TRUE(doc.Channel(0).ReadSample(range.first + k, x));
        ASSERT_EQ(CSoundOut::ToPcm16(x), rendered[static_cast<std::size_t>(k)]) << k;
    }
}

TEST_F(ViewPlay, AnalysisPanesPlayTheirWindowWithTheirOwnCursor) {
    if (!test::HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    COrielDoc doc(app, prompts);
    ASSERT_TRUE(OpenTone(doc));
    ForBothPanes(doc, [&](auto pane) { PlayPaneWindowOnSoundCard(*pane, doc, *backend); });
    EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
}

TEST_F(ViewPlay, StoppingOrHavingNoDeviceLeavesNoCursorRunning) {
    if (!test::HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    COrielDoc doc(app, prompts);
    ASSERT_TRUE(OpenTone(doc));
    COrielView view(doc);
    view.resize(700, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    view.OnRecordPlayPlayAll();
    ASSERT_TRUE(view.IsPlayCursorRunning());
    backend->LastStream()->Pump(2000);
    // What a press does: the cursor and this view's output stop.
    EXPECT_TRUE(view.StopPlayCursor());
    EXPECT_FALSE(view.IsPlayCursorRunning());
    EXPECT_EQ(nullptr, app.acquisition.soundOut);
    EXPECT_FALSE(view.StopPlayCursor());

    // An output stopped from elsewhere takes the cursor with it.
    view.OnRecordPlayPlayWindow();
    ASSERT_TRUE(view.IsPlayCursorRunning());
    app.acquisition.StopSoundOutput();
    view.AdvancePlayCursor();
    EXPECT_FALSE(view.IsPlayCursorRunning());

    // No device: nothing reports playing.
    backend->outputPresent = false;
    view.OnRecordPlayPlayAll();
    EXPECT_FALSE(view.IsPlayCursorRunning());
    EXPECT_EQ(kNoSoundOutputDevice, prompts.LastMessage());
}

// Passes the news of played blocks on to the window that plays, and tells
// when some has gone by; the window's thread does not run meanwhile, so the
// news stays queued to it.
class NotingClient final : public SoundOutClient {
public:
    explicit NotingClient(SoundOutClient& window) : m_window(window) {}
    void OnBlockPlayed(std::int64_t position) override {
        m_window.OnBlockPlayed(position);
        std::lock_guard lock(m_mutex);
        m_passed = true;
        m_changed.notify_all();
    }
    void OnPlayEnded() override { m_window.OnPlayEnded(); }

    // True once a block's news has been passed on (false after 5 s).
    bool WaitForABlock() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_passed; });
    }

private:
    SoundOutClient& m_window;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_passed = false;
};

TEST_F(ViewPlay, AViewThatGoesWhilePlayingStopsItsSoundFirst) {
    if (!test::HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    COrielDoc doc(app, prompts);
    ASSERT_TRUE(OpenTone(doc));
    auto view = std::make_unique<COrielView>(doc);
    view->resize(700, 300);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->OnRecordPlayPlayAll();
    ASSERT_TRUE(app.acquisition.soundOut);
    platform::FakeAudioStream* stream = backend->LastStream();
    // Blocks played are queued to the view...
    SoundOutClient* window = app.acquisition.soundOut->GetClient();
    ASSERT_NE(nullptr, window);
    NotingClient noting(*window);
    app.acquisition.soundOut->SetClient(&noting);
    for (int i = 0; i < 20; ++i)
        stream->Pump(512);
    ASSERT_TRUE(noting.WaitForABlock());
    app.acquisition.soundOut->SetClient(window);
    // ...and it goes before they are handled: nothing may reach it.
    view.reset();
    EXPECT_EQ(nullptr, app.acquisition.soundOut);
    EXPECT_EQ(nullptr, backend->LastStream());
    test::ProcessPendingEvents();
}

// The pitch and spectrogram panes on the recording's audio channel, which
// is not its first: they play that channel at the times they show.
class PlayAnalysedChannel : public ViewPlay, public ::testing::WithParamInterface<bool> {
protected:
    // The selection and the window of the pane play Vowel's samples of
    // those times at its rate, and the cursor runs to the range's end.
    template <typename Pane>
    void PlaysVowel(Pane& pane, const COrielDoc& doc) {
        ASSERT_TRUE(pane.Selection().SelectionExists());
        const AnalysisPaneSelection& sel = pane.Selection();
        const auto whole = [](double v) { return static_cast<std::int64_t>(v); };
        const PaneCase<Pane> cases[] = {
            {"selection", &Pane::PlaySelection, {whole(sel.SelectionStartSample()), whole(sel.SelectionEndSample())}},
            {"window", &Pane::PlayWindow, {whole(sel.Shown().startSample), whole(sel.Shown().endSample)}}};
        const CChannels& vowel = doc.Channel(kVowel);
        for (const PaneCase<Pane>& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_GT(c.range.Count(), 200);
            (pane.*c.command)();
            ASSERT_TRUE(pane.IsPlaying());
            platform::FakeAudioStream* stream = backend->LastStream();
            ASSERT_NE(nullptr, stream);
            EXPECT_EQ(static_cast<int>(vowel.rate), stream->Format().rate);
            // Paced, so that the feeding thread keeps ahead of a file.
            while (stream->Pump(256))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.IsPlaying(); }, 5000));
            EXPECT_EQ(pane.Selection().TimeToPoint(static_cast<double>(c.range.end) * 1000.0 / vowel.rate),
                      pane.LastPlayCursorX());
            std::vector<std::int16_t> expected;
            for (std::int64_t k = c.range.first; k < c.range.end; ++k) {
                float x = 0.0f;
                ASSERT_TRUE(vowel.ReadSample(k, x));
                expected.push_back(CSoundOut::ToPcm16(x));
            }
            const std::vector<std::int16_t> rendered = stream->Rendered();
            ASSERT_GE(rendered.size(), expected.size());
            const auto differs = std::mismatch(expected.begin(), expected.end(), rendered.begin()).first;
            EXPECT_EQ(expected.end(), differs) << "the played samples differ from " << c.range.first
                                               << " + " << (differs - expected.begin());
        }
    }
};

TEST_P(PlayAnalysedChannel, SelectionAndWindowPlayTheAnalysedChannelAtTheTimesChosen) {
    COrielDoc doc(app, prompts);
    ASSERT_NO_FATAL_FAILURE(OpenThreeChannels(doc, GetParam()));
    {
        SCOPED_TRACE("pitch");
        PlaysVowel(*PitchPaneOnVowel(doc), doc);
    }
    {
        SCOPED_TRACE("spectrogram");
        PlaysVowel(*SpectrogramPaneOnVowel(doc, 100.0, 900.0), doc);
    }
    EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
}

INSTANTIATE_TEST_SUITE_P(InMemoryAndOnDisk, PlayAnalysedChannel, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "OnDisk" : "InMemory");
                         });

// The main view's window past Vowel's end (Noise runs on to 2 s): the
// spectrogram of it says so and plays nothing.
TEST_F(PlayAnalysedChannel, ARangePastTheAnalysedChannelsEndSaysSoAndPlaysNothing) {
    COrielDoc doc(app, prompts);
    ASSERT_NO_FATAL_FAILURE(OpenThreeChannels(doc, false));
    auto pane = SpectrogramPaneOnVowel(doc, 1200.0, 1800.0);
    ASSERT_TRUE(pane->Selection().SelectionExists());
    const struct {
        void (CSpectrogramPane::*command)();
        const char* message;
    } cases[] = {
        {&CSpectrogramPane::PlayWindow, "Channel 2 (Vowel) ends at 1000 ms and holds nothing of the window."},
        {&CSpectrogramPane::PlaySelection, "Channel 2 (Vowel) ends at 1000 ms and holds nothing of the selection."},
    };
    for (const auto& c : cases) {
        prompts.messages.clear();
        ((*pane).*c.command)();
        EXPECT_FALSE(pane->IsPlaying());
        EXPECT_EQ(0, backend->OpenCount());
        EXPECT_EQ(c.message, prompts.LastMessage());
    }
}

// The sixteen-channel system's road, on the simulated system.
class ViewPlayRendal : public ViewPlay {
protected:
    void SetUp() override {
        ViewPlay::SetUp();
        app.acquisition.rendalPresent = 1;
        app.acquisition.hardwareChannelCount = 5;
        app.acquisition.playRoute = 1;
        bus->Add(platform::usb::kRendalDeviceKind, device);
    }
    void TearDown() override { device->StopClock(); }

    // Each range of the pane plays on the system, a press stops it, and the
    // pane going takes its worker and transfers with it.
    template <typename Pane>
    void PlayThroughPane(COrielDoc& doc, std::unique_ptr<Pane> pane) {
        device->StartClock(std::chrono::milliseconds(2), 1);
        PlayFromPane(
            *pane, doc, Cases(*pane, false), [&] { return Settled(); }, [&] { return device->PlayedWords(); },
            [](float x) { return EncodeUsb2PlaySample(x); });

        device->StartClock(std::chrono::milliseconds(100), 1);
        pane->PlayWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return device->IsPlaying(); }, 5000));
        ASSERT_TRUE(pane->IsPlaying());
        PressStopsTheShownCursor(*pane);
        ASSERT_TRUE(Settled());
        const std::size_t played = device->PlayedWords().size();
        QTest::qWait(250);
        EXPECT_EQ(played, device->PlayedWords().size()) << "played after the press";

        pane->PlayWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return device->IsPlaying(); }, 5000));
        pane.reset();
        EXPECT_EQ(0u, device->Outstanding());
    }

    // True once the device has nothing queued and plays no more.
    bool Settled() {
        return QTest::qWaitFor([&] { return device->Outstanding() == 0 && !device->IsPlaying(); }, 5000);
    }

    std::shared_ptr<platform::usb::SimulatedRendal> device =
        std::make_shared<platform::usb::SimulatedRendal>(0x05);
    std::shared_ptr<platform::usb::SimulatedUsbBus> bus = std::make_shared<platform::usb::SimulatedUsbBus>();
    platform::usb::ScopedUsbBus scope{bus};
};

TEST_F(ViewPlayRendal, EachCommandPlaysItsRangeAndTheCursorRunsToItsEnd) {
    if (!test::HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    COrielDoc doc(app, prompts);
    ASSERT_TRUE(OpenTone(doc));
    COrielView view(doc);
    SelectPart(doc, view);
    CChannels& ch = doc.Channel(0);
    device->StartClock(std::chrono::milliseconds(2), 1);

    // Only the selection goes to whole groups of four; the rest plays every
    // sample, the last one (11024) included.
    const PlayCase cases[] = {
        {"all", &COrielView::OnRecordPlayPlayAll, {0, 11025}},
        {"selection", &COrielView::OnRecordPlayPlaySelection, {2204, 6612}},
        {"window", &COrielView::OnRecordPlayPlayWindow,
         {static_cast<std::int64_t>(ch.shownStart), static_cast<std::int64_t>(ch.shownEnd)}},
    };
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = device->PlayedWords().size();
        QElapsedTimer running;
        running.start();
        (view.*c.command)();
        EXPECT_TRUE(view.IsPlayCursorRunning());
        const std::vector<int> seen =
            FollowCursor(view, 60, c.command == &COrielView::OnRecordPlayPlayAll ? "view_play_rendal.png" : nullptr);
        EXPECT_FALSE(view.IsPlayCursorRunning());
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        // The system reports nothing played: the cursor runs for as long as
        // the range lasts, however seldom this thread got to look at it.
        EXPECT_GE(running.elapsed(), c.range.Count() * 1000 / 11025);
        // On its way it stood at places between the range's ends, not only
        // at its start and then at its end.
        const int startX = PlayCursorX(view.Axis(), static_cast<double>(c.range.first) * 1000.0 / 11025.0);
        const int endX = PlayCursorX(view.Axis(), static_cast<double>(c.range.end) * 1000.0 / 11025.0);
        std::set<int> between;
        for (const int x : seen)
            if (x > startX && x < endX)
                between.insert(x);
        EXPECT_GE(between.size(), 2u) << "the cursor did not move while the range played";
        EXPECT_EQ(endX, view.LastPlayCursorX());
        // Stopped once played: nothing is left queued.
        ASSERT_TRUE(Settled());
        const std::vector<std::uint16_t> words = device->PlayedWords();
        ASSERT_GE(words.size(), before + static_cast<std::size_t>(c.range.Count()));
        for (std::int64_t k = 0; k < c.range.Count(); ++k) {
            float x = 0.0f;
            ASSERT_TRUE(ch.ReadSample(c.range.first + k, x));
            ASSERT_EQ(EncodeUsb2PlaySample(x), words[before + static_cast<std::size_t>(k)]) << k;
        }
        if (words.size() > before + static_cast<std::size_t>(c.range.Count())) {
            EXPECT_EQ(0xFFFE, words[before + static_cast<std::size_t>(c.range.Count())]) << "silence after the range";
        }
    }
    EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
}

TEST_F(ViewPlayRendal, AnalysisPanesPlayEachRangeWithTheirOwnCursorAndTheirWorkerGoesWithThem) {
    if (!test::HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    COrielDoc doc(app, prompts);
    ASSERT_TRUE(OpenTone(doc));
    ForBothPanes(doc, [&](auto pane) { PlayThroughPane(doc, std::move(pane)); });
    EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
}

TEST_F(ViewPlayRendal, APressStopsItAndNoWorkerOutlivesItsView) {
    if (!test::HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    COrielDoc doc(app, prompts);
    ASSERT_TRUE(OpenTone(doc));
    auto view = std::make_unique<COrielView>(doc);
    Show(*view);
    // A device that takes one block of 2048 words every 100 ms.
    device->StartClock(std::chrono::milliseconds(100), 1);
    PressWhilePlayingAll(*view, [&] { return device->IsPlaying(); });
    ASSERT_TRUE(Settled());
    const std::size_t played = device->PlayedWords().size();
    EXPECT_LT(played, 11025u);
    bool stopSent = false;
    for (const auto& r : device->RequestLog())
        stopSent |= r.setup.bRequest == platform::usb::SimulatedRendal::kStop;
    EXPECT_TRUE(stopSent);
    QTest::qWait(250);
    EXPECT_EQ(played, device->PlayedWords().size()) << "played after the press";

    // The view goes while its device plays: its worker and transfers go first.
    view->OnRecordPlayPlayAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return device->IsPlaying(); }, 5000));
    view.reset();
    EXPECT_EQ(0u, device->Outstanding());
    test::ProcessPendingEvents();
}

// A simulated audio box whose answer to the play request can be held back
// (a device stalled past any stop's wait), and that takes each transfer as
// soon as it is queued once its clock is off.
class HoldingAudioBox : public platform::usb::SimulatedAudioBox {
public:
    platform::usb::UsbStatus Control(const platform::usb::SetupPacket& setup, std::uint8_t* data,
                                     std::size_t& transferred, std::chrono::milliseconds timeout) override {
        if (setup.bRequest == kPlay) {
            std::unique_lock<std::mutex> lock(m_gate);
            m_held = m_holding;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return !m_holding; });
            m_held = false;
        }
        return SimulatedAudioBox::Control(setup, data, transferred, timeout);
    }
    platform::usb::UsbStatus Submit(const std::shared_ptr<platform::usb::UsbTransfer>& transfer) override {
        const platform::usb::UsbStatus status = SimulatedAudioBox::Submit(transfer);
        if (m_instant.load())
            Pump();
        return status;
    }

    // From now on the play request waits until Release.
    void Hold() {
        std::lock_guard<std::mutex> lock(m_gate);
        m_holding = true;
    }
    bool WaitHeld(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(m_gate);
        return m_changed.wait_for(lock, timeout, [this] { return m_held; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_gate);
        m_holding = false;
        m_changed.notify_all();
    }
    void SetInstant(bool instant) { m_instant.store(instant); }

private:
    std::mutex m_gate;
    std::condition_variable m_changed;
    bool m_holding = false;
    bool m_held = false;
    std::atomic<bool> m_instant{false};
};

// The audio box's road, on the simulated box and the application's worker.
class ViewPlayAudioBox : public ViewPlay {
protected:
    void SetUp() override {
        ViewPlay::SetUp();
        app.acquisition.audioBoxPresent = 1;
        app.acquisition.playRoute = 1;
        bus->Add(platform::usb::kAudioBoxDeviceKind, box);
        app.acquisition.usbThread = std::make_unique<CUSBThread>();
        app.acquisition.usbThread->Start();
    }
    void TearDown() override {
        app.acquisition.usbThread.reset();
        box->StopClock();
    }

    // Each range of the pane plays on the box, a press stops it, and the
    // pane going stops the worker first.
    template <typename Pane>
    void PlayThroughPane(COrielDoc& doc, std::unique_ptr<Pane> pane) {
        box->StartClock(std::chrono::milliseconds(5));
        const auto settled = [&] {
            return QTest::qWaitFor([&] { return box->Outstanding() == 0 && !box->IsPlaying(); }, 5000);
        };
        PlayFromPane(
            *pane, doc, Cases(*pane, true), settled, [&] { return box->PlayedChannel(0); },
            [](float x) { return Decoded(x); });

        box->StartClock(std::chrono::milliseconds(40), 1);
        pane->PlayWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->IsPlaying(); }, 5000));
        ASSERT_TRUE(pane->IsPlaying());
        PressStopsTheShownCursor(*pane);
        EXPECT_FALSE(app.acquisition.usbThread->IsBusy());
        ASSERT_TRUE(settled());
        const std::size_t played = box->PlayedChannel(0).size();
        QTest::qWait(200);
        EXPECT_EQ(played, box->PlayedChannel(0).size()) << "played after the press";

        pane->PlayWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->IsPlaying(); }, 5000));
        ASSERT_TRUE(app.acquisition.usbThread->IsBusy());
        pane.reset();
        EXPECT_FALSE(app.acquisition.usbThread->IsBusy());
        EXPECT_EQ(0u, box->Outstanding());
    }

    // The box's decoding of a played sample.
    static float Decoded(float x) {
        return static_cast<float>(std::trunc(static_cast<double>(x) * 8388608.0) / 8388608.0);
    }

    std::shared_ptr<HoldingAudioBox> box = std::make_shared<HoldingAudioBox>();
    std::shared_ptr<platform::usb::SimulatedUsbBus> bus = std::make_shared<platform::usb::SimulatedUsbBus>();
    platform::usb::ScopedUsbBus scope{bus};
};

TEST_F(ViewPlayAudioBox, EachCommandPlaysItsRangeAndTheCursorFollowsThePlayedBlocks) {
    if (!test::HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    COrielDoc doc(app, prompts);
    ASSERT_TRUE(OpenTone(doc));
    COrielView view(doc);
    SelectPart(doc, view);
    CChannels& ch = doc.Channel(0);
    box->StartClock(std::chrono::milliseconds(5));

    // Play All plays every sample, the last one (11024) included; the
    // selection and the window go to whole groups of four.
    const PlayCase cases[] = {
        {"all", &COrielView::OnRecordPlayPlayAll, {0, 11025}},
        {"selection", &COrielView::OnRecordPlayPlaySelection, {2204, 6612}},
        {"window", &COrielView::OnRecordPlayPlayWindow, {0, 11024}},
    };
    // The view shows the whole tone (samples 0 to 11025): its window plays
    // from 0 to the last whole group of four.
    ASSERT_EQ(0.0, ch.shownStart);
    ASSERT_EQ(11025.0, ch.shownEnd);
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = box->PlayedChannel(0).size();
        // The box takes one block at a time, when the test has seen where
        // the last one put the cursor: on a busy machine a box on its own
        // clock plays several blocks before this thread looks again.
        box->StopClock();
        (view.*c.command)();
        EXPECT_TRUE(view.IsPlayCursorRunning());
        std::vector<int> seen;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (view.IsPlayCursorRunning() && std::chrono::steady_clock::now() < until) {
            if (!QTest::qWaitFor([&] { return box->Outstanding() > 0 || !view.IsPlayCursorRunning(); }, 1000))
                continue;  // the next block is not queued yet
            const int last = view.LastPlayCursorX();
            box->Pump(1);
            if (!QTest::qWaitFor([&] { return view.LastPlayCursorX() != last || !view.IsPlayCursorRunning(); }, 1000))
                continue;  // its report has not come yet
            seen.push_back(view.LastPlayCursorX());
            if (seen.size() == 4 && c.command == &COrielView::OnRecordPlayPlayAll)
                test::KeepScreenshot(view, "view_play_audio_box.png");
        }
        box->StartClock(std::chrono::milliseconds(5));
        EXPECT_FALSE(view.IsPlayCursorRunning());
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_GT(std::set<int>(seen.begin(), seen.end()).size(), 2u) << "the cursor moved with the blocks";
        EXPECT_EQ(PlayCursorX(view.Axis(), static_cast<double>(c.range.end) * 1000.0 / 11025.0), view.LastPlayCursorX());
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->Outstanding() == 0 && !box->IsPlaying(); }, 5000));
        const std::vector<float> played = box->PlayedChannel(0);
        ASSERT_GE(played.size(), before + static_cast<std::size_t>(c.range.Count()));
        for (std::int64_t k = 0; k < c.range.Count(); ++k) {
            float x = 0.0f;
            ASSERT_TRUE(ch.ReadSample(c.range.first + k, x));
            ASSERT_EQ(Decoded(x), played[before + static_cast<std::size_t>(k)]) << k;
        }
        EXPECT_EQ(0.0f, played[before + static_cast<std::size_t>(c.range.Count())]) << "silence after the range";
    }
    bool setupSent = false;
    for (const auto& r : box->RequestLog())
        setupSent |= r.setup.bRequest == platform::usb::SimulatedAudioBox::kDspSetup;
    EXPECT_TRUE(setupSent);
    EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
}

// A pane on the second channel of the two-rate recording: the box plays
// the recording's first channel as it is (of three channels it plays that
// one alone), at its rate, over the times selected.
TEST_F(ViewPlayAudioBox, APaneOnAnotherChannelPlaysTheFirstChannelAtTheTimesChosen) {
    COrielDoc doc(app, prompts);
    ASSERT_NO_FATAL_FAILURE(OpenThreeChannels(doc, false));
    const CChannels& noise = doc.Channel(0);
    auto pane = PitchPaneOnVowel(doc);
    const AnalysisPaneSelection& sel = pane->Selection();
    ASSERT_TRUE(sel.SelectionExists());
    // The selection in Vowel's samples, then in Noise's at half its rate,
    // lowered to whole groups of four.
    const auto first = static_cast<std::int64_t>(sel.SelectionStartSample());
    const auto end = static_cast<std::int64_t>(sel.SelectionEndSample());
    const PlayRange range{(first / 2) & ~std::int64_t{3}, (end / 2) & ~std::int64_t{3}};
    ASSERT_GT(range.Count(), 1000);

    box->StartClock(std::chrono::milliseconds(5));
    const std::size_t before = box->PlayedChannel(0).size();
    pane->PlaySelection();
    ASSERT_TRUE(pane->IsPlaying());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane->IsPlaying(); }, 10000));
    EXPECT_EQ(sel.TimeToPoint(static_cast<double>(range.end) * 1000.0 / noise.rate), pane->LastPlayCursorX());
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->Outstanding() == 0 && !box->IsPlaying(); }, 5000));
    const std::vector<float> played = box->PlayedChannel(0);
    ASSERT_GE(played.size(), before + static_cast<std::size_t>(range.Count()));
    for (std::int64_t k = 0; k < range.Count(); ++k) {
        float x = 0.0f;
        ASSERT_TRUE(noise.ReadSample(range.first + k, x));
        ASSERT_EQ(Decoded(x), played[before + static_cast<std::size_t>(k)]) << k;
    }
    EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
}

TEST_F(ViewPlayAudioBox, AnalysisPanesPlayEachRangeWithTheirOwnCursorAndStopWithThem) {
    if (!test::HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    COrielDoc doc(app, prompts);
    ASSERT_TRUE(OpenTone(doc));
    ForBothPanes(doc, [&](auto pane) { PlayThroughPane(doc, std::move(pane)); });
    EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
}

TEST_F(ViewPlayAudioBox, APressStopsItAndAViewThatGoesLeavesNothingPlaying) {
    if (!test::HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    COrielDoc doc(app, prompts);
    ASSERT_TRUE(OpenTone(doc));
    auto view = std::make_unique<COrielView>(doc);
    Show(*view);
    // A box that takes one transfer every 40 ms.
    box->StartClock(std::chrono::milliseconds(40), 1);
    PressWhilePlayingAll(*view, [&] { return box->IsPlaying(); });
    EXPECT_FALSE(app.acquisition.usbThread->IsBusy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->Outstanding() == 0 && !box->IsPlaying(); }, 5000));
    const std::size_t played = box->PlayedChannel(0).size();
    EXPECT_LT(played, 11025u);
    EXPECT_EQ(box->RequestLog().back().setup.bRequest, platform::usb::SimulatedAudioBox::kStop);
    QTest::qWait(200);
    EXPECT_EQ(played, box->PlayedChannel(0).size()) << "played after the press";

    // The view goes while the box plays its samples: the worker stops first.
    view->OnRecordPlayPlayAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->IsPlaying(); }, 5000));
    ASSERT_TRUE(app.acquisition.usbThread->IsBusy());
    view.reset();
    EXPECT_FALSE(app.acquisition.usbThread->IsBusy());
    EXPECT_EQ(0u, box->Outstanding());
}

TEST_F(ViewPlayAudioBox, AStallThatOutlastsTheStopStillPlaysTheSamplesItWasGiven) {
    if (!test::HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    COrielDoc doc(app, prompts);
    ASSERT_TRUE(OpenTone(doc));
    const CChannels& ch = doc.Channel(0);
    ASSERT_TRUE(ch.HasSamples());
    std::vector<float> tone(platform::usb::SimulatedAudioBox::kFramesPerBlock);
    for (std::size_t k = 0; k < tone.size(); ++k)
        ASSERT_TRUE(ch.ReadSample(static_cast<std::int64_t>(k), tone[k]));
    auto view = std::make_unique<COrielView>(doc);
    Show(*view);

    // The box holds back its answer to the play request; meanwhile the view
    // goes, and its wait for the worker's run gives up.
    box->SetInstant(true);
    box->Hold();
    view->OnRecordPlayPlayAll();
    ASSERT_TRUE(box->WaitHeld(std::chrono::seconds(5)));
    const std::size_t before = box->PlayedChannel(0).size();
    view.reset();
    ASSERT_TRUE(app.acquisition.usbThread->IsBusy()) << "the run ended within the stop's wait";

    // The box answers at last: what goes out is still the view's samples.
    box->Release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.acquisition.usbThread->IsBusy(); }, 5000));
    const std::vector<float> played = box->PlayedChannel(0);
    ASSERT_EQ(played.size(), before + 2 * tone.size()) << "one block, then the silence after a stop";
    for (std::size_t k = 0; k < tone.size(); ++k)
        ASSERT_EQ(Decoded(tone[k]), played[before + k]) << k;
    EXPECT_EQ(box->RequestLog().back().setup.bRequest, platform::usb::SimulatedAudioBox::kStop);
}

}  // namespace
}  // namespace vocomet
