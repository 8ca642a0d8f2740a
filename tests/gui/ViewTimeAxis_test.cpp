// The main view on a recording whose channels end at different times or run
// at different rates: one time axis, to the end of the longest channel, for
// the marker, the selection, every zoom, the scroll bar and undo.

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/CSoundOut.h"
#include "app/CommandEnabling.h"
#include "app/PlayRoute.h"
#include "app/StatusTable.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "core/NativeReaders.h"
#include "ui/shell/CFormControl.h"
#include "ui/shell/CommandRouting.h"
#include "ui/shell/COrielView.h"
#include "ui/shell/CStatusWindow.h"
#include "gui/GuiTestSupport.h"
#include "platform/FakeAudio.h"
#include "support/NativeFixtureWriter.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"

namespace vocomet {
namespace {

void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A recording: its channels' sample counts at 8 kHz and which channel
// carries the time-reference flag (-1: none does).
struct Recording {
    const char* name;
    std::vector<int> counts;
    int reference;
};

// The first channel shorter than the longest, with and without the flag;
// the first channel the longest; channels of one length, which behave as
// they always did.
const Recording kRecordings[] = {
    {"FirstShortFlagged", {2400, 4800, 800}, 0},
    {"FirstShortNoFlag", {2400, 4800, 800}, -1},
    {"FirstLongest", {4800, 2400, 800}, 0},
    {"OneLength", {4800, 4800, 4800}, 0},
};

void PrintTo(const Recording& r, std::ostream* os) { *os << r.name; }

class ViewTimeAxis : public ::testing::TestWithParam<Recording> {
protected:
    void SetUp() override {
        const Recording& r = GetParam();
        test::FixtureFile file;
        file.layout = test::FixtureLayout::KovMac;
        for (std::size_t i = 0; i < r.counts.size(); ++i) {
            const int n = r.counts[i];
            test::FixtureChannel c = test::ShortsChannel("Ch" + std::to_string(i + 1), 8000.0, n, [](int k) {
                return static_cast<std::int16_t>((k % 80) * 400 - 16000);
            });
            c.timeReference = static_cast<int>(i) == r.reference ? 1 : 0;
            file.channels.push_back(c);
        }
        const std::string path = folder + "/lengths.vcm";
        test::WriteNativeFixture(path, file);
        RegisterNativeReaders(doc.Formats());
        ASSERT_TRUE(doc.OnOpenDocument(path));
        doc.settings.zoomDuration = 100.0;
        view = std::make_unique<COrielView>(doc);
        view->resize(800, 480);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        ASSERT_TRUE(test::AttachStatusWindow(status, *view, doc));
        view->viewport()->grab();
    }

    // Client x of time t (ms) on the axis the view shows, and back.
    int XAt(double t) const {
        const platform::Rect& r = doc.Channel(0).strip;
        const double s = view->Scroll().visibleStartTime, e = view->Scroll().visibleEndTime;
        return r.left + static_cast<int>((t - s) / (e - s) * r.Width() + 0.5);
    }
    double TimeAt(int x) const {
        const platform::Rect& r = doc.Channel(0).strip;
        const double s = view->Scroll().visibleStartTime, e = view->Scroll().visibleEndTime;
        return s + (x - r.left) * (e - s) / r.Width();
    }
    int Y() const { return doc.Channel(1).strip.top + 30; }
    void Send(QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons) {
        SendMouse(view->viewport(), type, {x, Y()}, button, buttons);
    }
    void Click(double t) {
        Send(QEvent::MouseButtonPress, XAt(t), Qt::LeftButton, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, XAt(t), Qt::LeftButton, Qt::NoButton);
    }
    void Drag(double from, double to) {
        const int a = XAt(from), b = XAt(to);
        Send(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
        Send(QEvent::MouseMove, (a + b) / 2, Qt::NoButton, Qt::LeftButton);
        Send(QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
    }
    bool Enabled(ViewCommand command) const { return UpdateViewCommand(command, CommandStateOf(*view)).enabled; }
    QString CursorText() { return status.Form()->CursorText()->text().trimmed(); }

    // Every channel shows from..to ms, and so does the view's axis.
    void ExpectWindow(double from, double to, double tolerance) {
        EXPECT_NEAR(view->Scroll().visibleStartTime, from, tolerance);
        EXPECT_NEAR(view->Scroll().visibleEndTime, to, tolerance);
        for (int c = 0; c < doc.GetChannelCount(); ++c) {
            SCOPED_TRACE(c);
            CChannels& ch = doc.Channel(c);
            double s = 0.0, e = 0.0;
            ch.GetVisibleTimeRange(s, e);
            EXPECT_NEAR(s, from, tolerance);
            EXPECT_NEAR(e, to, tolerance);
        }
    }
    // The hover three quarters across reads that time in the status window.
    void ExpectHoverAtThreeQuarters() {
        const platform::Rect& r = doc.Channel(0).strip;
        const int x = r.left + r.Width() * 3 / 4;
        Send(QEvent::MouseMove, x, Qt::NoButton, Qt::NoButton);
        EXPECT_NEAR(CursorText().toDouble(), TimeAt(x), 0.6) << CursorText().toStdString();
        for (int c = 0; c < doc.GetChannelCount(); ++c) {
            const CChannels& ch = doc.Channel(c);
            EXPECT_NEAR(ch.AxisTimeAtPixel(x - ch.strip.left), TimeAt(x), 0.6) << c;
        }
    }
    // The marker's column on the composite: the one black column between
    // the first two strips where the clean picture is not black.
    std::vector<int> MarkerColumns() {
        view->viewport()->grab();
        const QImage& composite = view->SurfaceImage(COrielView::kComposite);
        const QImage& clean = view->SurfaceImage(COrielView::kClean);
        const int gap = doc.Channel(0).strip.bottom + 2;
        std::vector<int> xs;
        for (int x = 0; x < composite.width(); ++x)
            if (composite.pixel(x, gap) != clean.pixel(x, gap))
                xs.push_back(x);
        return xs;
    }

    ApplicationState app;
    // Settled before the document is made: the document reads its settings
    // file from the temp folder, and writes the defaults there, at once.
    std::string folder = app.tempFolder = test::FreshTempDir();
    test::ScriptedPrompts prompts;
    COrielDoc doc{app, prompts};
    std::unique_ptr<COrielView> view;
    CStatusWindow status;
};

TEST_P(ViewTimeAxis, TheMarkerStandsWhereTheClickWas) {
    for (double t : {450.0, 532.0, 50.0}) {
        SCOPED_TRACE(t);
        Click(t);  // a click after the marker moves it
        ASSERT_TRUE(view->markerShown);
        const double at = TimeAt(XAt(t));
        for (int c = 0; c < doc.GetChannelCount(); ++c)
            EXPECT_NEAR(doc.Channel(c).markerTime, at, 0.01) << c;
        EXPECT_EQ(MarkerColumns(), std::vector<int>{XAt(t)});
    }
}

TEST_P(ViewTimeAxis, ZoomSelectionShowsTheSelectedTimeInEveryStrip) {
    const struct {
        double from, to;
    } cases[] = {{400.0, 500.0}, {250.0, 350.0}, {20.0, 80.0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.from);
        view->OnZoomHome();
        const double from = TimeAt(XAt(k.from)), to = TimeAt(XAt(k.to));
        Drag(k.from, k.to);
        ASSERT_TRUE(view->selectionShown);
        view->OnZoomSelection();
        ExpectWindow(from, to, 0.01);
        EXPECT_TRUE(Enabled(ViewCommand::ZoomOut));
        ExpectHoverAtThreeQuarters();

        // A drag in the zoomed view selects, shows its band and its length.
        const double a = from + (to - from) * 0.2, b = from + (to - from) * 0.6;
        Drag(a, b);
        EXPECT_TRUE(view->selectionShown);
        EXPECT_NEAR(status.Form()->DurationText()->text().toDouble(), b - a, 0.6);
        const std::vector<int> band = MarkerColumns();
        ASSERT_FALSE(band.empty());
        EXPECT_NEAR(band.front(), XAt(a), 1);
        EXPECT_NEAR(band.back() + 1, XAt(b), 1);
    }
}

TEST_P(ViewTimeAxis, ZoomFromCursorStartsAtTheMarkerInEveryStrip) {
    for (double t : {450.0, 250.0, 40.0}) {
        SCOPED_TRACE(t);
        view->OnZoomHome();
        Click(t);
        const double at = TimeAt(XAt(t));
        view->OnZoomFromCursorForDuration();
        ExpectWindow(at, at + 100.0, 0.01);
        ExpectHoverAtThreeQuarters();
    }
}

TEST_P(ViewTimeAxis, ZoomInScrollsToTheEndOfTheLongestChannel) {
    // The window UnZoom goes back to in a fresh view is the whole axis.
    view->OnZoomUnzoom();
    ExpectWindow(0.0, 600.0, 0.01);
    Click(255);
    view->OnZoomIn();
    view->OnZoomIn();
    ExpectWindow(225.0, 375.0, 0.01);
    EXPECT_TRUE(Enabled(ViewCommand::ZoomOut));
    QScrollBar* bar = view->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->pageStep(), 7500);
    EXPECT_EQ(bar->value(), 11250);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    view->OnHScroll(ScrollCode::ThumbTrack, bar->maximum());
    ExpectWindow(450.0, 600.0, 0.05);
    ExpectHoverAtThreeQuarters();
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    ExpectWindow(435.0, 585.0, 0.05);

    // Zoom Out stops at the end of the longest channel; Home shows it all.
    view->OnZoomOut();
    ExpectWindow(360.0, 600.0, 0.05);
    view->OnZoomHome();
    ExpectWindow(0.0, 600.0, 0.01);
    EXPECT_FALSE(Enabled(ViewCommand::ZoomOut));
    EXPECT_EQ(bar->maximum(), 0);
}

TEST_P(ViewTimeAxis, UndoKeepsAWindowPastAShortChannelsEnd) {
    // Copy a stretch every channel holds, zoom to 400-500 ms and paste at
    // the marker there; Undo gives back the recording and that window.
    Drag(20.0, 60.0);
    view->OnEditCopy();
    Drag(400.0, 500.0);
    const double from = TimeAt(XAt(400.0)), to = TimeAt(XAt(500.0));
    view->OnZoomSelection();
    Click(450.0);
    view->OnEditPaste();
    ASSERT_TRUE(prompts.messages.empty()) << prompts.messages[0].text;
    view->OnEditUndo();
    ASSERT_TRUE(prompts.messages.empty()) << prompts.messages[0].text;
    for (int c = 0; c < doc.GetChannelCount(); ++c)
        EXPECT_EQ(doc.Channel(c).sampleCount, GetParam().counts[static_cast<std::size_t>(c)]) << c;
    ExpectWindow(from, to, 0.01);
    ExpectHoverAtThreeQuarters();
    view->OnZoomUnzoom();
    ExpectWindow(0.0, 600.0, 0.01);
}

TEST_P(ViewTimeAxis, SelectAllAndSelectWindowShowTheirBandOverEveryTimeTheySelect) {
    // Select All: the band runs the whole axis, whichever channel is the
    // longest.
    const platform::Rect& strip = doc.Channel(0).strip;
    view->OnEditSelectAll();
    std::vector<int> band = MarkerColumns();
    ASSERT_FALSE(band.empty());
    EXPECT_NEAR(band.front(), strip.left, 1);
    EXPECT_NEAR(band.back() + 1, strip.right, 1);

    // Select Window of a window past the first channel's end: the band
    // covers the window wherever a channel holds samples in it.
    Drag(400.0, 500.0);
    view->OnZoomSelection();
    view->OnEditSelectWindow();
    band = MarkerColumns();
    ASSERT_FALSE(band.empty());
    EXPECT_NEAR(band.front(), strip.left, 1);
    EXPECT_NEAR(band.back() + 1, strip.right, 1);
}

TEST_P(ViewTimeAxis, PlayingPastTheFirstChannelsEndPlaysNothingAndSaysSo) {
    // Playback plays channel 1. Where it ends before the selection or the
    // window shown (at 300 ms, in a recording of 600 ms), nothing plays and
    // the user hears why; where it holds them, its samples play.
    auto backend = std::make_shared<platform::FakeAudioBackend>();
    app.acquisition.audioBackend = backend;
    const CChannels& first = doc.Channel(0);
    const bool ended = first.duration < 350.0;
    const struct {
        const char* what;
        bool zoomed;
        void (COrielView::*command)();
        PlayMode mode;
        const char* told;
    } cases[] = {
        {"selection", false, &COrielView::OnRecordPlayPlaySelection, PlayMode::Selection,
         "Channel 1 (Ch1) ends at 300 ms and holds nothing of the selection."},
        {"window", true, &COrielView::OnRecordPlayPlayWindow, PlayMode::Window,
         "Channel 1 (Ch1) ends at 300 ms and holds nothing of the window."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view->OnZoomHome();
        Drag(350.0, 450.0);
        if (c.zoomed)
            view->OnZoomSelection();
        prompts = test::ScriptedPrompts();
        const int opened = backend->OpenCount();
        (view.get()->*c.command)();
        if (ended) {
            ASSERT_EQ(prompts.messages.size(), 1u);
            EXPECT_EQ(prompts.messages[0].text, c.told);
            EXPECT_EQ(backend->OpenCount(), opened);
            EXPECT_FALSE(view->IsPlayCursorRunning());
            continue;
        }
        EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
        platform::FakeAudioStream* stream = backend->LastStream();
        ASSERT_NE(stream, nullptr);
        ASSERT_TRUE(stream->RunToEnd(512));
        const std::vector<std::int16_t> rendered = stream->Rendered();
        const PlayRange range = PlayRangeOf(first, c.mode);
        const std::int64_t from = range.first, count = range.Count();
        ASSERT_GT(count, 700);
        ASSERT_GE(rendered.size(), static_cast<std::size_t>(count));
        for (std::int64_t k = 0; k < count; ++k) {
            float x = 0.0f;
            ASSERT_TRUE(first.ReadSample(from + k, x));
            ASSERT_EQ(CSoundOut::ToPcm16(x), rendered[static_cast<std::size_t>(k)]) << k;
        }
    }
}

TEST_P(ViewTimeAxis, SaveSelectionAsKeepsWhatEachChannelHoldsOfTheSelection) {
    // Selections as the view makes them: drags partly and wholly past a
    // shorter channel's end (the channel keeps its positions past its last
    // sample), Select Window of a window past it (kept to its samples) and
    // Select All. A native file keeps each channel's part; a WAV's frames
    // run as long as the longest part, the others padded with silence.
    const struct {
        const char* what;
        double from, to;  // ms: the drag
        bool selectWindow, selectAll;
    } ways[] = {
        {"drag 250-450 ms", 250.0, 450.0, false, false},
        {"drag 400-550 ms", 400.0, 550.0, false, false},
        {"drag 50-590 ms", 50.0, 590.0, false, false},
        {"Select Window of 350-500 ms", 350.0, 500.0, true, false},
        {"Select All", 0.0, 0.0, false, true},
    };
    const int channels = doc.GetChannelCount();
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        view->OnZoomHome();
        double from = 0.0, to = 600.0;
        if (way.selectAll) {
            view->OnEditSelectAll();
        } else {
            from = TimeAt(XAt(way.from));
            to = TimeAt(XAt(way.to));
            Drag(way.from, way.to);
            ASSERT_TRUE(view->selectionShown);
            if (way.selectWindow) {
                view->OnZoomSelection();
                view->OnEditSelectWindow();
            }
        }
        // Each channel's selected samples: from its first whole selected
        // sample, as many as the selection's length holds, up to its end.
        std::vector<std::size_t> first(static_cast<std::size_t>(channels)), count(first.size());
        std::size_t frames = 0, longest = 0;
        for (int c = 0; c < channels; ++c) {
            const CChannels& ch = doc.Channel(c);
            const auto have = static_cast<std::size_t>(ch.sampleCount);
            const auto k = static_cast<std::size_t>(c);
            first[k] = std::min(static_cast<std::size_t>(ch.selStartSample), have);
            count[k] = std::min(static_cast<std::size_t>(ch.selEndSample - ch.selStartSample), have - first[k]);
            frames = std::max(frames, count[k]);
            longest = std::max(longest, have);
        }
        // A channel that lasts the whole selection gives all of it.
        ASSERT_NEAR(static_cast<double>(frames), (std::min(to, longest / 8.0) - from) * 8.0, 1.0);

        for (const char* name : {"sel.vcm", "sel.wav"}) {
            SCOPED_TRACE(name);
            const bool wave = std::string(name) == "sel.wav";
            const std::string path = folder + "/" + name;
            prompts.paths.push_back(path);
            prompts.saveFilters.push_back(wave ? kWaveFilterIndex : kNativeFilter);
            doc.OnFileSaveSelectionAs();
            ASSERT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
            ASSERT_EQ(prompts.beeps, 0);
            COrielDoc back{app, prompts};
            ASSERT_TRUE(back.OnOpenDocument(path));
            ASSERT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
            ASSERT_EQ(back.GetChannelCount(), channels);
            for (int c = 0; c < channels; ++c) {
                SCOPED_TRACE(c);
                const auto k = static_cast<std::size_t>(c);
                const CChannels& was = doc.Channel(c);
                const CChannels& is = back.Channel(c);
                const std::size_t written = wave ? frames : count[k];
                ASSERT_EQ(is.sampleCount, static_cast<double>(written));
                EXPECT_NEAR(is.duration, written * 1000.0 / 8000.0, 1e-9);
                EXPECT_EQ(is.rate, 8000.0);
                for (std::size_t i = 0; i < written; ++i) {
                    float saved = 1.0f, selected = 0.0f;
                    ASSERT_TRUE(is.ReadSample(static_cast<std::int64_t>(i), saved)) << i;
                    if (i < count[k]) {
                        ASSERT_TRUE(was.ReadSample(static_cast<std::int64_t>(first[k] + i), selected)) << i;
                    }
                    ASSERT_EQ(saved, selected) << i;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Recordings, ViewTimeAxis, ::testing::ValuesIn(kRecordings),
                         [](const ::testing::TestParamInfo<Recording>& info) { return std::string(info.param.name); });

// Channels of three rates, drawn over one time axis. Each holds the same
// triangle wave, its corners on samples of every rate, so that the line
// through any channel's samples is the same line: every strip shows it in
// the same pixels, across its whole width, wherever the wave is gentle
// enough on the screen for a pixel to tell.
struct RatesRecording {
    const char* name;
    std::vector<double> rates;  // Hz, channel by channel
    std::vector<double> seconds;
    double cornerMs;  // from one corner of the wave to the next
    int reference;    // the flagged channel; -1 none
    bool onDisk;      // interleaved and long enough to stay in its file
};

void PrintTo(const RatesRecording& r, std::ostream* os) { *os << r.name; }

class ViewRates : public ::testing::TestWithParam<RatesRecording> {
protected:
    void SetUp() override {
        const RatesRecording& r = GetParam();
        test::FixtureFile file;
        // Frames of every channel side by side (one rate and length) when
        // the recording stays in its file, a channel's samples after
        // another's otherwise.
        file.layout = r.onDisk ? test::FixtureLayout::KovPcFloat24 : test::FixtureLayout::KovPcFloat;
        for (std::size_t i = 0; i < r.rates.size(); ++i) {
            test::FixtureChannel c;
            c.name = "Ch" + std::to_string(i + 1);
            c.rate = r.rates[i];
            c.scaleMode = 3;
            c.stripHeight = 120;
            c.timeReference = static_cast<int>(i) == r.reference ? 1 : 0;
            c.floats.resize(static_cast<std::size_t>(r.rates[i] * r.seconds[i]));
            for (std::size_t k = 0; k < c.floats.size(); ++k) {
                const double phase = std::fmod(static_cast<double>(k) * 1000.0 / r.rates[i] / r.cornerMs, 2.0);
                c.floats[k] = static_cast<float>(0.8 * (phase < 1.0 ? 2.0 * phase - 1.0 : 3.0 - 2.0 * phase));
            }
            file.channels.push_back(c);
        }
        const std::string path = folder + "/rates.vcm";
        test::WriteNativeFixture(path, file);
        RegisterNativeReaders(doc.Formats());
        ASSERT_TRUE(doc.OnOpenDocument(path));
        ASSERT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
        for (int c = 0; c < doc.GetChannelCount(); ++c)
            ASSERT_EQ(doc.Channel(c).HasSamples(), !r.onDisk) << c;
        view = std::make_unique<COrielView>(doc);
        view->resize(800, 480);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    // The topmost and bottommost black row of every column of a strip (from
    // the strip's top), right of its name to column `last`; -1 where the
    // column has none.
    static std::vector<std::pair<int, int>> TraceRows(const QImage& img, const platform::Rect& r, int last) {
        std::vector<std::pair<int, int>> rows;
        for (int x = r.left + 60; x <= last; ++x) {
            std::pair<int, int> run{-1, -1};
            for (int y = r.top + 1; y < r.bottom - 1; ++y)
                if (img.pixel(x, y) == qRgb(0, 0, 0)) {
                    if (run.first < 0)
                        run.first = y - r.top;
                    run.second = y - r.top;
                }
            rows.push_back(run);
        }
        return rows;
    }

    // Every channel shows the times of the view's axis. Where the wave
    // rises less than a pixel or two from column to column (a window of at
    // most eight corners), every strip draws it in the pixels of the
    // fastest channel's strip, from its name to the last column inside its
    // frame, or to the last sample of the shortest channel.
    void ExpectOneTimeAxis(const std::string& step) {
        SCOPED_TRACE(step);
        const double s = view->Scroll().visibleStartTime, e = view->Scroll().visibleEndTime;
        for (int c = 0; c < doc.GetChannelCount(); ++c) {
            double cs = 0.0, ce = 0.0;
            doc.Channel(c).GetVisibleTimeRange(cs, ce);
            EXPECT_NEAR(cs, s, 1e-6) << c;
            EXPECT_NEAR(ce, e, 1e-6) << c;
        }
        if (e - s > 8.0 * GetParam().cornerMs)
            return;
        ++pictures;
        view->viewport()->grab();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->Painter().IsIncomplete(); }, 30000));
        const QImage& clean = view->SurfaceImage(COrielView::kClean);
        const auto& rates = GetParam().rates;
        const int fastest = static_cast<int>(std::max_element(rates.begin(), rates.end()) - rates.begin());
        const platform::Rect& strip = doc.Channel(0).strip;
        int last = strip.right - 2;
        for (int c = 0; c < doc.GetChannelCount(); ++c) {
            const CChannels& ch = doc.Channel(c);
            const double end = ch.duration * (ch.sampleCount - 1.0) / ch.sampleCount;  // its last sample
            if (end < e)
                last = std::min(last, strip.left + static_cast<int>((end - s) / (e - s) * strip.Width()) - 2);
        }
        const auto want = TraceRows(clean, doc.Channel(fastest).strip, last);
        for (int c = 0; c < doc.GetChannelCount(); ++c) {
            const auto got = TraceRows(clean, doc.Channel(c).strip, last);
            ASSERT_EQ(got.size(), want.size());
            int bad = 0, first = -1;
            for (std::size_t i = 0; i < got.size(); ++i) {
                const bool same = got[i].first >= 0 && want[i].first >= 0 &&
                                  std::abs(got[i].first - want[i].first) <= 2 &&
                                  std::abs(got[i].second - want[i].second) <= 2;
                if (!same && bad++ == 0)
                    first = static_cast<int>(i);
            }
            EXPECT_EQ(bad, 0) << "channel " << c << " differs in " << bad << " columns from column " << first
                              << " of " << got.size();
        }
    }

    ApplicationState app;
    std::string folder = app.tempFolder = test::FreshTempDir();
    test::ScriptedPrompts prompts;
    COrielDoc doc{app, prompts};
    std::unique_ptr<COrielView> view;
    int pictures = 0;  // compared by ExpectOneTimeAxis
};

TEST_P(ViewRates, EveryStripShowsTheSameTimesToItsRightEdgeAtEveryZoomAndScroll) {
    view->OnZoomHome();
    // In until the fastest channel's window is 100 samples or fewer; the
    // slowest then shows a few samples across its whole strip.
    int ins = 0;
    for (double before = -1.0; ins < 20 && view->Scroll().visibleEndTime - view->Scroll().visibleStartTime != before;
         ++ins) {
        before = view->Scroll().visibleEndTime - view->Scroll().visibleStartTime;
        view->OnZoomIn();
        ExpectOneTimeAxis("in " + std::to_string(ins + 1));
    }
    const auto& rates = GetParam().rates;
    const double fastest = *std::max_element(rates.begin(), rates.end());
    const double slowest = *std::min_element(rates.begin(), rates.end());
    const double windowMs = view->Scroll().visibleEndTime - view->Scroll().visibleStartTime;
    EXPECT_LE(windowMs * fastest / 1000.0, 100.0 + 1e-6);
    if (slowest < fastest / 4.0) {
        EXPECT_LT(windowMs * slowest / 1000.0, 25.0);
    }
    test::KeepScreenshot(*view, (std::string("rates-smallest-") + GetParam().name + ".png").c_str());

    for (int i = 0; i < 3; ++i) {
        view->OnZoomOut();
        ExpectOneTimeAxis("out " + std::to_string(i + 1));
    }
    QScrollBar* bar = view->horizontalScrollBar();
    for (int i = 0; i < 15; ++i)
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ExpectOneTimeAxis("15 lines on");
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    ExpectOneTimeAxis("a page on");
    view->OnZoomUnzoom();
    ExpectOneTimeAxis("unzoom");
    EXPECT_GE(pictures, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, ViewRates,
    ::testing::Values(RatesRecording{"SlowLast", {48000.0, 16000.0, 2000.0}, {1.0, 1.0, 1.0}, 10.0, 0, false},
                      RatesRecording{"SlowFirst", {2000.0, 48000.0, 16000.0}, {1.0, 1.0, 1.0}, 10.0, 1, false},
                      RatesRecording{"SlowFirstLongest", {250.0, 4000.0, 2000.0}, {1.2, 1.0, 0.8}, 20.0, -1, false},
                      RatesRecording{"OneRateOnDisk", {1000.0, 1000.0, 1000.0}, {301.0, 301.0, 301.0}, 50.0, 0, true}),
    [](const ::testing::TestParamInfo<RatesRecording>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vocomet
